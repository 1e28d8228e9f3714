#pragma once
// The Text page's own actions: clearing and speaking the two boxes, the own
// message font, the sender's-or-own font option, the message history and the
// saved messages with their picker and replace banner.

#include "services/flow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class AppState;
class QFont;
class QWidget;
class TextPage;

namespace panes {

class MessagePage : public QObject {
    Q_OBJECT
public:
    MessagePage(AppState &app, TextPage *page, QWidget *dialogOwner);

    // The font dialog, started from a specification; returns a new one or ""
    // when cancelled. Replaceable in tests.
    std::function<QString(const QString &spec)> pickFont;
    // Speaks a text: a step of a flow that ends when it has been spoken.
    // Replaceable in tests.
    std::function<flow::Task<bool>(QString text)> speaker;

    // Picker state: the rows' entries and their kind (1 history, 2 saved
    // messages to take, 3 saved messages to replace).
    QStringList PickerItems;
    int PickerKind = 0;

    // Speaks one text at a time; a request while one runs is ignored. Returns
    // at once, the speech going on by itself.
    void SpeakText(const QString &text);
    bool speaking() const { return m_speaking; }
    QString PickTxFont(const QString &spec);

    void cmdRxClear_Click();
    void cmdTxClear_Click();
    void cmdSpeak_Click();
    void cmdTxSpeak_Click();
    void cmdTxtFont_Click();
    void optFont_Click(int index);
    void lblMsg30_Click();
    void lblSavedMsg_Click();
    void cmdSaveMsg_Click();
    void lblMenu_Click(int index);
    void ShowMessagePicker(int kind);
    void hidePicker();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QString historyFolder() const;
    QString savedMessagesPath() const;
    flow::Task<void> speakFlow(QString text);

    AppState &m_app;
    QPointer<TextPage> m_page;
    QWidget *m_owner;
    bool m_speaking = false;
};

} // namespace panes
