/*
 * Shows one item in a closed box and opens it by growing the widget downwards over a column of row
 * labels. Create must come first, because it stores the items, font and closed rectangle that
 * OpenList works from. A click on the arrow or the shown text runs OpenList; a click on a row
 * shrinks the widget again and emits Selected.
 */
#include "combobox.h"

#include "unicontrols.h"

frmComboBox::frmComboBox(QWidget *parent) : QWidget(parent)
{
    setWindowFlag(Qt::FramelessWindowHint); // borderless also when it stands alone
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    m_closed = new QWidget(this);
    m_closed->setAutoFillBackground(true);
    QPalette cp = m_closed->palette();
    cp.setColor(QPalette::Window, Qt::white);
    cp.setColor(QPalette::WindowText, Qt::black);
    m_closed->setPalette(cp);
    m_shown = new UniLabel(m_closed);
    m_arrow = new UniButton(QStringLiteral("\u25BE"), m_closed);
    m_arrow->setFocusPolicy(Qt::NoFocus);
    connect(m_arrow, &QPushButton::clicked, this, &frmComboBox::OpenList);
    connect(m_shown, &UniLabel::Click, this, &frmComboBox::OpenList);
}

void frmComboBox::Create(const QStringList &items, QWidget *cboParent, int defaultItem, int left, int top,
                         int width, int height, double guiScale)
{
    // Changing the parent hides the widget and resets its position, so this must come before
    // setGeometry and the final show().
    if (cboParent && parentWidget() != cboParent)
        setParent(cboParent);
    m_box = QRect(left, top, width, height);
    setGeometry(m_box);
    m_items = items;
    if (defaultItem >= 0 && defaultItem < items.size())
        m_shown->setText(items.at(defaultItem));
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setBold(true);
    m_font.setPointSizeF(10.0 * guiScale);
    m_shown->setFont(m_font);
    m_closed->setGeometry(0, 0, width, height);
    m_shown->setGeometry(2, 2, width, height);
    m_arrow->setGeometry(width - height + 2, 0, height + 2, height - 3);
    m_arrow->raise();
    show();
}

QString frmComboBox::shownText() const { return m_shown->text(); }

void frmComboBox::OpenList()
{
    // Runs from the end so the remaining indexes stay valid; row 0 is kept and reused.
    for (int i = int(m_rows.size()) - 1; i >= 1; --i)
        delete m_rows.takeAt(i);
    int y = m_closed->height() + 1;
    for (int i = 0; i < m_items.size(); ++i) {
        UniLabel *r = m_rows.value(i);
        if (!r) {
            r = new UniLabel(this);
            r->setFont(m_font);
            r->setAutoFillBackground(true);
            // A new row is appended at position i, so the captured i is its index in m_rows.
            connect(r, &UniLabel::Click, this, [this, i] { lblCombo_Click(i); });
            connect(r, &UniLabel::MouseEnter, this, [this, i] { lblCombo_MouseEnter(i); });
            m_rows << r;
        }
        r->setText(QLatin1Char(' ') + m_items.at(i));
        QPalette pal = r->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        r->setPalette(pal);
        r->setGeometry(1, y, width() - 2, m_box.height());
        r->show();
        r->raise();
        y += m_box.height();
    }
    // With a box 20 high and 3 items, the rows start at 21, 41 and 61, y ends at 81 and the widget
    // becomes 82 high.
    setGeometry(m_box.left(), m_box.top(), m_box.width(), y + 1);
    raise();
    show();
    m_open = true;
}

void frmComboBox::lblCombo_Click(int index)
{
    // The rows are not hidden, only clipped by the smaller widget. Selected goes out last, so its
    // handler finds the box closed.
    setGeometry(m_box);
    m_open = false;
    if (UniLabel *r = m_rows.value(index))
        m_shown->setText(r->text());
    emit Selected(index);
}

void frmComboBox::lblCombo_MouseEnter(int index)
{
    // Recolours every row, so the one entered before loses its highlight.
    for (int i = 0; i < m_rows.size(); ++i) {
        QPalette pal = m_rows[i]->palette();
        const bool hot = i == index;
        pal.setColor(QPalette::Window, hot ? QColor(51, 153, 255) : QColor(Qt::white));
        pal.setColor(QPalette::WindowText, hot ? QColor(Qt::white) : QColor(Qt::black));
        m_rows[i]->setPalette(pal);
    }
}
