#pragma once
// The CQ/73 page (tab 3): the slots of the CQ or 73's pictures with the two
// buttons that choose between them, and the caption options of its editor.

#include "paneparts.h"

#include <QVector>

class QFrame;
class QLabel;
class QRadioButton;

class Cq73Page : public QWidget {
    Q_OBJECT
public:
    explicit Cq73Page(QWidget *parent);

    // Shows the slot area over the whole page, with its 16 slots.
    void showSlots();
    // The caption effect (0 shadow, 1 outline, 2 3d); others leave it.
    void setTextEffect(int effect);

    QWidget *picCQ73 = nullptr, *picOptions = nullptr, *picText = nullptr;
    QRadioButton *optText[3] = {nullptr, nullptr, nullptr}; // caption effect
    // caption options of the editor: cmdFont, cmdFcolor, cmdShColor,
    // cmdBkColor, cmdImage, cmdDone
    SkinButton fontButton, fcolorButton, shColorButton, bkColorButton, imageButton, doneButton;
    QVector<QLabel *> imgCQ73;          // index 0 unused; slot 1 from the start
    QVector<QFrame *> shpCQ73;
    SkinButton cqsButtons[2];           // cmdCQs 0 "CQ", 1 "73's"
    QFrame *shpSelect = nullptr;        // the marker of the slot chosen for transmit

signals:
    // The CQ (0) or the 73's (1) button.
    void cqsClicked(int index);
};
