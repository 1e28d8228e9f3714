#pragma once
// The Text page (tab 4): the received message with its sender, the message to
// send with its font, and their buttons and lists.

#include "paneparts.h"

#include <QFont>
#include <QVector>

class QLabel;
class QPlainTextEdit;
class QRadioButton;
class UniLabel;

class TextPage : public QWidget {
    Q_OBJECT
public:
    explicit TextPage(QWidget *parent);

    // Places the controls in the page's 685 x 514 units at GUI scale s; the
    // outgoing text takes its font from txTextFont ("face_size_bold_italic").
    void layoutPage(double s, const QString &txTextFont, bool useSenderFont);
    // Captions from the language's main texts.
    void setTexts(const QStringList &mainTexts);
    // A received message: its sender line, the font it is shown in
    // ("face_size_bold_italic"; a field that does not read keeps the box's
    // own), the text.
    void showMessage(const QString &senderLine, const QString &fontSpec, const QString &message);
    void applyRxFont(const QString &fontSpec);
    // The message to send and its font.
    QFont messageFont() const;
    QString messageText() const;
    // The outgoing text's Transmit (disabled while an upload runs).
    void setTransmitEnabled(bool on);
    // The saved-messages list's hover: one row lit.
    void lblMenu_MouseEnter(int index);

    QPlainTextEdit *txtRxText = nullptr, *txtTxText = nullptr;
    QLabel *lblRxText = nullptr, *lblTxText = nullptr, *lblDe = nullptr;
    QRadioButton *optFont[2] = {nullptr, nullptr};
    SkinButton rxClearButton, txClearButton, speakButton, txSpeakButton, txFontButton, txTextButton,
        saveMsgButton;
    UniLabel *lblMsg30 = nullptr, *lblSavedMsg = nullptr, *lblArrow = nullptr, *lblCboArrow = nullptr;
    QWidget *picMenu = nullptr;
    QVector<UniLabel *> lblMenu;
    QWidget *frSelMsg = nullptr;
    UniLabel *lblSelMsg = nullptr;

signals:
    void transmitClicked();
};
