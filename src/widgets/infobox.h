#pragma once
// The information box: a modeless, always-on-top message window with an icon,
// up to three buttons and a line that counts 15 seconds down before the box
// closes itself. ShowUniMsgBox returns at once. When another language is
// loaded while it is open, what it shows goes over into that language.

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

class AppState;
class QLabel;
class QTimer;
class UniButton;
class UniLabel;

struct InfoBoxLayout {
    QRect prompt;           // lblPrompt, client pixels
    QRect timeOut;          // lblTimeOut
    QSize outer;            // window size, frame included
    int stripHeight = 70;   // the button strip along the bottom
    QRect buttons[3];       // cmd1, cmd2, cmd3 inside the strip; empty when hidden
    QRect icon;             // empty when no icon
    int iconKind = 0;       // 16, 32, 48, 64 or 0
};

// Lays the box out. textWidth is the widest prompt line in the box's font,
// lineHeight one line of the prompt's font, pointSize that font's size.
// stripWidth is the button strip's width (the window's client width).
// maxPromptWidth (when > 0) caps the prompt's width, so that the box fits the
// screen; the prompt's lines are then wrapped to it (wrapToWidth).
InfoBoxLayout infoBoxLayout(int textWidth, int lines, int lineHeight, bool cjk, double pointSize,
                            int buttons, int stripWidth, int maxPromptWidth = 0);
// Width of the client area the layout asks for, given the frame's extra width.
int infoBoxClientWidth(const InfoBoxLayout &l, int frameExtraWidth);

// Number of prompt lines: CR LF pairs + 1.
int promptLines(const QString &prompt);

// The lines of `text` ("\n" between them), each broken further so that none
// is wider than `width` pixels in `font`: at a blank or another break the
// script allows, and inside a run that has none (a long path, a word without
// blanks) at any character. Every character but the blanks at a break stays.
QStringList wrapToWidth(const QString &text, const QFont &font, int width);

// Where a child of childSize centred over parent lands inside the virtual
// screen: never left of / above 0, pushed back from the right and bottom.
QPoint centerOn(QSize childSize, const QRect &parent, QSize virtualScreen);

class UniMsgBox : public QWidget {
    Q_OBJECT
public:
    explicit UniMsgBox(AppState &state);

    // Shows (or replaces) the message and returns the code of the button that
    // last closed a box (7 cmd1, 6 cmd2, 2 cmd3, 0 none yet). X and Y are the
    // top-left corner in screen pixels, used only when both are non-zero.
    int ShowUniMsgBox(QWidget *frm, const QString &Prompt, int Buttons, const QString &Title,
                      const QString &Button1Cap, const QString &Button2Cap, const QString &Button3Cap,
                      const QString &Button4Cap, int X, int Y);

    // The usual call: information icon, "Ok", title "Talvo", the standard corner.
    void info(const QString &prompt, QWidget *frm = nullptr);
    // 250 px left of and 100 px above the centre of the primary screen.
    static QPoint standardCorner();

    int Answer() const { return m_answer; }
    int TimerTicks() const { return m_ticks; }
    bool isLoaded() const { return m_loaded; }
    // The message as given (CR LF as "\n"), whatever lines the box broke it into.
    QString promptText() const;
    // The prompt as shown, broken into lines that fit the box.
    UniLabel *promptLabel() const { return m_prompt; }
    QString timeOutText() const;
    UniButton *button(int i) const;   // 1..3
    QLabel *iconLabel() const { return m_icon; }
    const InfoBoxLayout &lastLayout() const { return m_layout; }

    // The count-down's tick; tests drive it by hand after setTickInterval(0).
    void Timer1_Timer();
    // Milliseconds between ticks (1000); 0 stops the automatic ticks.
    void setTickInterval(int ms);

protected:
    void closeEvent(QCloseEvent *e) override;
    // A window manager frames the box some time after it is shown: the box
    // is then laid out again for that frame, where it stands.
    bool event(QEvent *e) override;

private:
    void Form_Load();
    void Unload();
    void press(int code);
    // Lays the box out for what it shows now; `place` moves it to its place.
    void arrange(bool place);
    void languageLoaded();

    AppState &m_state;
    // The texts of the language the box's texts are in.
    QStringList m_texts;
    // The last message's arguments, for laying it out anew.
    struct Shown {
        QPointer<QWidget> frm;
        QString prompt, title, captions[3];
        int buttons = 0, x = 0, y = 0;
    } m_shown;
    bool m_loaded = false;
    int m_answer = 0;
    int m_ticks = 0;
    int m_interval = 1000;
    InfoBoxLayout m_layout;
    QSize m_frameUsed;   // the window system's frame the layout was made for
    UniLabel *m_prompt;
    UniLabel *m_timeOut;
    QWidget *m_strip;
    UniButton *m_cmd[3];
    QLabel *m_icon;
    QTimer *m_timer;
};
