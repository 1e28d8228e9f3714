#include "cq73page.h"

#include "widgets/unicontrols.h"
#include "widgets/windowstyle.h"

#include <QFrame>
#include <QLabel>
#include <QRadioButton>

Cq73Page::Cq73Page(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picCQ"));
    setBackground(this, QColor(32, 32, 32));
    picCQ73 = new QWidget(this);
    picCQ73->setObjectName(QStringLiteral("picCQ73"));
    picCQ73->hide();
    cqsButtons[0] = makeSkinButton(picCQ73, QStringLiteral("CQs0"), QStringLiteral("CQ"), true);
    cqsButtons[1] = makeSkinButton(picCQ73, QStringLiteral("CQs1"), QStringLiteral("73's"), true);
    for (int i = 0; i < 2; ++i) {
        cqsButtons[i].cmd->setFont(arial(14.25, true));
        connect(cqsButtons[i].cmd, &QPushButton::clicked, this, [this, i] { emit cqsClicked(i); });
    }
    imgCQ73.resize(2);
    shpCQ73.resize(2);
    shpCQ73[1] = new QFrame(picCQ73);
    setBackground(shpCQ73[1], QColor(128, 128, 128));
    imgCQ73[1] = new QLabel(picCQ73);
    imgCQ73[1]->setScaledContents(true);
    shpSelect = new QFrame(picCQ73);
    shpSelect->setObjectName(QStringLiteral("shpSelect"));
    shpSelect->setStyleSheet(QStringLiteral("QFrame#shpSelect { border: 5px solid white; background: transparent; }"));
    shpSelect->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpSelect->hide();
    picOptions = new QWidget(this);
    picOptions->hide();
    fontButton = makeSkinButton(picOptions, QStringLiteral("Font"), QStringLiteral("Font"), true);
    fcolorButton = makeSkinButton(picOptions, QStringLiteral("Fcolor"), QStringLiteral("Text color"), true);
    shColorButton = makeSkinButton(picOptions, QStringLiteral("ShColor"), QStringLiteral("Shadow color"), true);
    bkColorButton = makeSkinButton(picOptions, QStringLiteral("BkColor"), QStringLiteral("Bk color"), true);
    imageButton = makeSkinButton(picOptions, QStringLiteral("Image"), QStringLiteral("Image"), true);
    doneButton = makeSkinButton(picOptions, QStringLiteral("Done"), QStringLiteral("Done"), true);
    {
        static const char *const effects[] = {"Shadow", "Outline", "3d"};
        for (int i = 0; i < 3; ++i)
            optText[i] = new QRadioButton(QLatin1String(effects[i]), picOptions);
    }
    picText = new QWidget(this);
    setBackground(picText, QColor(128, 128, 128));
    picText->hide();
}

void Cq73Page::showSlots()
{
    picCQ73->setGeometry(rect());
    if (imgCQ73.size() < 17) {
        imgCQ73.resize(17);
        shpCQ73.resize(17);
        for (int i = 2; i <= 16; ++i) {
            if (!shpCQ73[i]) {
                shpCQ73[i] = new QFrame(picCQ73);
                shpCQ73[i]->setAutoFillBackground(true);
                shpCQ73[i]->setPalette(shpCQ73[1]->palette());
            }
            if (!imgCQ73[i]) {
                imgCQ73[i] = new QLabel(picCQ73);
                imgCQ73[i]->setScaledContents(true);
            }
            shpCQ73[i]->show();
            imgCQ73[i]->show();
        }
    }
}

void Cq73Page::setTextEffect(int effect)
{
    if (effect >= 0 && effect <= 2)
        optText[effect]->setChecked(true);
}
