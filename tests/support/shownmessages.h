#pragma once
// What the operator reads in messages, taken from the screen rather than from
// the code: while a Recorder lives, every message box (Qt's, however it was
// built), information box and status notice that is shown is recorded as it
// is shown. Qt's message boxes are answered at once (their Escape button, else
// their default one), so a window's failure path runs through.
//
// notLanguageTexts() then names each recorded text that the language table
// cannot have made: what is left of it once every text of the language
// (with its "***" standing for any value) is taken out still holds words
// that make a sentence.

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace shownmessages {

struct Shown {
    QString where;   // "box", "info" or "status"
    QString text;
};

class Recorder : public QObject {
public:
    Recorder() { qApp->installEventFilter(this); }
    ~Recorder() override { qApp->removeEventFilter(this); }

    QList<Shown> shown;
    // The standard buttons' texts of Qt's boxes: Qt's own translations.
    QStringList standardButtons;

    int count(const QString &where) const
    {
        return int(std::count_if(shown.begin(), shown.end(), [&](const Shown &s) { return s.where == where; }));
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!o->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (e->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                takeBox(box);
            else if (w->inherits("UniMsgBox"))
                add(QStringLiteral("info"), w->windowTitle());
        } else if (e->type() == QEvent::Paint) {
            // The information box and the status panel change their texts
            // while they stay up: what is painted is what was shown.
            const QString where = placeOf(w);
            QString text;
            if (auto *l = qobject_cast<QLabel *>(w))
                text = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                text = b->text();
            if (!where.isEmpty() && !text.trimmed().isEmpty() && m_painted.value(w) != text) {
                m_painted.insert(w, text);
                add(where, text);
            }
        }
        return false;
    }

private:
    static QString placeOf(const QWidget *w)
    {
        for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            if (p->inherits("UniMsgBox"))
                return QStringLiteral("info");
            if (p->inherits("StatusPanel"))
                return QStringLiteral("status");
        }
        return QString();
    }

    void add(const QString &where, const QString &text)
    {
        if (!text.trimmed().isEmpty())
            shown << Shown{where, text};
    }

    void takeBox(QMessageBox *box)
    {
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
        QTimer::singleShot(0, box, [guard] {
            if (!guard)
                return;
            if (QAbstractButton *b = guard->escapeButton())
                b->click();
            else if (QAbstractButton *d = guard->defaultButton())
                d->click();
            else
                guard->done(0);
        });
    }

    QHash<const QWidget *, QString> m_painted;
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
