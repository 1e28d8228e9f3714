#pragma once
// What the operator reads, taken from the screen rather than from the code:
// while a Recorder lives, every window that is shown is recorded as it is
// shown (its title and the texts of its labels, buttons and group boxes:
// Qt's message boxes and input dialogs however they were built, the
// information box, the status panel, plain widget windows and dialogs), and
// a label or button whose text changes while its window stays up is
// recorded again as it is painted. Qt's message boxes and every dialog are
// answered at once (a box by its Escape button, else its default one; any
// other dialog is cancelled), so a window's failure path runs through.
//
// With TALVO_SHOTS naming a folder, each window is also saved there as a
// picture when it comes up and when a text in it changes, numbered in the
// order they were shown, for looking at them.
//
// notLanguageTexts() then names each recorded text that the language table
// cannot have made: what is left of it once every text of the language
// (with its "***" standing for any value) is taken out still holds words
// that make a sentence.

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QInputDialog>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace shownmessages {

struct Shown {
    QString where;   // "box", "info", "status" or "window"
    QString text;
};

class Recorder : public QObject {
public:
    Recorder() : m_shots(qEnvironmentVariable("TALVO_SHOTS")) { qApp->installEventFilter(this); }
    ~Recorder() override { qApp->removeEventFilter(this); }

    QList<Shown> shown;
    // The standard buttons' texts of Qt's boxes: Qt's own translations.
    QStringList standardButtons;
    // The next message box is answered with its Yes (or Ok) button instead.
    bool acceptNextBox = false;

    int count(const QString &where) const
    {
        return int(std::count_if(shown.begin(), shown.end(), [&](const Shown &s) { return s.where == where; }));
    }

    // The window's picture into TALVO_SHOTS (nothing without it).
    void shoot(QWidget *window, const QString &where)
    {
        if (m_shots.isEmpty())
            return;
        QDir().mkpath(m_shots);
        const QString name = QStringLiteral("%1-%2-%3.png")
                                 .arg(++m_shot, 3, 10, QLatin1Char('0'))
                                 .arg(where, window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                                            : window->objectName());
        m_shooting = true;   // the picture's own painting is no change
        window->grab().save(QDir(m_shots).filePath(name));
        m_shooting = false;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!o->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (e->type() == QEvent::Show && w->isWindow()) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                takeBox(box);
            else
                takeWindow(w);
        } else if (e->type() == QEvent::Paint && !w->isWindow() && !m_shooting) {
            // Texts change while their windows stay up (the information
            // box's count-down, the status panel): what is painted is what
            // was shown.
            const QString where = placeOf(w);
            const QString text = textOf(w);
            if (!where.isEmpty() && !text.trimmed().isEmpty() && m_painted.value(w) != text) {
                m_painted.insert(w, text);
                add(where, text);
                // not from inside its paint: once the event is over
                QPointer<QWidget> window = w->window();
                QTimer::singleShot(0, this, [this, window, where] {
                    if (window && window->isVisible())
                        shoot(window, where);
                });
            }
        }
        return false;
    }

private:
    static QString textOf(const QWidget *w)
    {
        if (auto *l = qobject_cast<const QLabel *>(w))
            return l->text();
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            return b->text();
        if (auto *g = qobject_cast<const QGroupBox *>(w))
            return g->title();
        return QString();
    }

    // "info" in the information box, "status" on the status panel, "box" in
    // Qt's message boxes, "window" in any other window; nothing inside Qt's
    // file dialog.
    static QString placeOf(const QWidget *w)
    {
        for (const QWidget *p = w; p; p = p->parentWidget()) {
            if (p != w && p->inherits("QFileDialog"))
                return QString();   // Qt's own labels, in Qt's translation
            if (p->inherits("UniMsgBox"))
                return QStringLiteral("info");
            if (p->inherits("StatusPanel"))
                return QStringLiteral("status");
            if (qobject_cast<const QMessageBox *>(p))
                return QStringLiteral("box");
            if (p->isWindow())
                return QStringLiteral("window");
        }
        return QString();
    }

    void add(const QString &where, const QString &text)
    {
        if (!text.trimmed().isEmpty())
            shown << Shown{where, text};
    }

    // A window as it comes up: its title and every text in it. Of Qt's file
    // dialog only the title and the kinds of files are the program's; its
    // own labels are Qt's translations.
    void takeWindow(QWidget *window)
    {
        const QString where = placeOf(window);
        shoot(window, where);
        add(where, window->windowTitle());
        add(where, textOf(window));
        const bool qtDialog = window->inherits("QFileDialog");
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (qtDialog)
                break;
            if (!w->isVisibleTo(window) || w->window() != window)
                continue;
            const QString text = textOf(w);
            if (!text.trimmed().isEmpty()) {
                m_painted.insert(w, text);
                add(placeOf(w), text);
            }
        }
        if (auto *input = qobject_cast<QInputDialog *>(window)) {
            add(where, input->labelText());
            add(where, input->okButtonText());
            add(where, input->cancelButtonText());
        }
        if (auto *dialog = qobject_cast<QDialog *>(window)) {
            // A dialog's choices (the kinds of files a file dialog offers).
            for (const QComboBox *c : dialog->findChildren<QComboBox *>())
                for (int i = 0; i < c->count(); ++i)
                    add(where, c->itemText(i));
            QPointer<QDialog> guard(dialog);
            QTimer::singleShot(0, dialog, [guard] {
                if (guard)
                    guard->reject();
            });
        }
    }

    void takeBox(QMessageBox *box)
    {
        shoot(box, QStringLiteral("box"));
        add(QStringLiteral("box"), box->windowTitle());
        add(QStringLiteral("box"), box->text());
        add(QStringLiteral("box"), box->informativeText());
        for (QAbstractButton *b : box->buttons()) {
            if (box->standardButton(b) != QMessageBox::NoButton)
                standardButtons << b->text();
            else
                add(QStringLiteral("box"), b->text());
        }
        QPointer<QMessageBox> guard(box);
        const bool accept = std::exchange(acceptNextBox, false);
        QTimer::singleShot(0, box, [guard, accept] {
            if (!guard)
                return;
            QAbstractButton *yes = guard->button(QMessageBox::Yes) ? guard->button(QMessageBox::Yes)
                                                                   : guard->button(QMessageBox::Ok);
            if (accept && yes)
                yes->click();
            else if (QAbstractButton *b = guard->escapeButton())
                b->click();
            else if (QAbstractButton *d = guard->defaultButton())
                d->click();
            else
                guard->done(0);
        });
    }

    QHash<const QWidget *, QString> m_painted;
    QString m_shots;
    int m_shot = 0;
    bool m_shooting = false;
};

// The recorded texts that are no texts of the language `texts` (one per
// line, with where it was shown); `fixed` are the few texts the program
// shows in the same words in every language.
inline QStringList notLanguageTexts(const QList<Shown> &shown, const QStringList &texts, const QStringList &fixed)
{
    // Longest first, so that a text is never cut up by a shorter one it holds.
    QStringList sorted;
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    for (const QString &t : texts)
        if (t.trimmed().size() > 1 && QString(t).remove(QStringLiteral("***")).contains(letter))
            sorted << t.trimmed();
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    sorted.removeDuplicates();
    QList<QRegularExpression> patterns;
    for (const QString &t : sorted) {
        QStringList parts;
        for (const QString &p : t.split(QStringLiteral("***")))
            parts << QRegularExpression::escape(p.simplified()).replace(QStringLiteral("\\ "), QStringLiteral("\\s+"));
        QString pattern = parts.join(QStringLiteral("(.*?)"));
        // a whole text, not the middle of a word
        if (t.front().isLetter())
            pattern.prepend(QStringLiteral("(?<!\\p{L})"));
        if (t.back().isLetter())
            pattern.append(QStringLiteral("(?!\\p{L})"));
        patterns << QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
    }
    // two words of letters only (a callsign or a path is no word)
    static const QRegularExpression sentence(
        QStringLiteral("(?<![\\p{L}\\d/._-])\\p{L}{2,}[,;:.!?]?\\s+\\p{L}{2,}(?![\\p{L}\\d/._-])"));
    QStringList out;
    for (const Shown &s : shown) {
        QString rest = s.text.simplified();
        if (std::any_of(fixed.begin(), fixed.end(), [&](const QString &f) { return f.simplified() == rest; }))
            continue;
        for (const QRegularExpression &re : patterns) {
            // each match goes; what its "***" stood for (a file, a device)
            // stays, as a value of its own
            QString next;
            qsizetype from = 0;
            for (auto it = re.globalMatch(rest); it.hasNext();) {
                const auto m = it.next();
                next += rest.mid(from, m.capturedStart() - from) + QLatin1Char('\x01');
                for (int i = 1; i <= m.lastCapturedIndex(); ++i)
                    next += m.captured(i) + QLatin1Char('\x01');
                from = m.capturedEnd();
            }
            rest = next + rest.mid(from);
        }
        for (const QString &piece : rest.split(QLatin1Char('\x01')))
            if (piece.contains(sentence)) {
                out << QStringLiteral("%1: \"%2\"").arg(s.where, s.text);
                break;
            }
    }
    return out;
}

} // namespace shownmessages
