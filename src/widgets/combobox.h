#pragma once
// The program's drop-down list for item texts in any script: a closed box
// showing one item with an arrow button, and, when opened, a column of rows
// below it. It sits as a child of its user's window at given pixel
// coordinates. Only a click on a row closes it again.

#include <QStringList>
#include <QVector>
#include <QWidget>

class UniButton;
class UniLabel;

class frmComboBox : public QWidget {
    Q_OBJECT
public:
    explicit frmComboBox(QWidget *parent = nullptr);

    // items: the list; defaultItem: the item shown first; the closed box at
    // (left, top, width, height) in the parent's client area. guiScale sizes
    // the text. A defaultItem outside the list leaves the box empty.
    void Create(const QStringList &items, QWidget *cboParent, int defaultItem, int left, int top, int width,
                int height, double guiScale = 1.0);

    bool isOpen() const { return m_open; }
    QString shownText() const;
    UniLabel *row(int i) const { return m_rows.value(i); }
    UniButton *arrowButton() const { return m_arrow; }
    UniLabel *shownLabel() const { return m_shown; }

    void cmdArrow_Click() { OpenList(); }
    void lblCombo_Click(int index);
    void lblCombo_MouseEnter(int index);

signals:
    void Selected(int Index);

private:
    void OpenList();

    QStringList m_items;
    QRect m_box;
    bool m_open = false;
    QWidget *m_closed;
    UniLabel *m_shown;
    UniButton *m_arrow;
    QVector<UniLabel *> m_rows;
    QFont m_font;
};
