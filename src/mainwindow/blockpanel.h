#pragma once
// The block-list panel over the receive frame: the blocked callsigns, a text
// box, Add, Remove and Close.

#include "paneparts.h"

#include <QStringList>

class QLineEdit;
class QListWidget;
class UniLabel;

class BlockPanel : public QWidget {
    Q_OBJECT
public:
    // rxFrame and settingsBox: the controls whose places give the panel's.
    BlockPanel(QWidget *parent, QWidget *rxFrame, QWidget *settingsBox);

    // Lays the panel out at the GUI scale with its captions (title, callsign
    // caption, Add, Remove, Close) and shows it with the entries.
    void showPanel(double guiScale, const QStringList &captions, const QStringList &entries);
    void setEntries(const QStringList &entries);
    QString text() const;
    // The text box's text replaced, the cursor where it was.
    void replaceText(const QString &text);
    // The selected row, or -1 when no row is chosen and selected.
    int selectedRow() const;

    UniLabel *lblBlock = nullptr, *lblCallsign = nullptr, *lblBorder = nullptr;
    QLineEdit *txtBlock = nullptr;
    QListWidget *lstBlock = nullptr;
    SkinButton addButton, removeButton, closeButton; // cmdAdd, cmdRemove, cmdClose

signals:
    void textEdited(const QString &text);
    void addClicked();
    void removeClicked();
    void closeClicked();

private:
    QWidget *m_rxFrame;
    QWidget *m_settingsBox;
};
