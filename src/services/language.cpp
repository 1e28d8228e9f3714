/*
 * Turns a language file, or the built-in English table, into the texts the interface shows, and
 * puts text already on screen into another language. LoadLanguage drives the loading: loadFile
 * splits the bytes into lines, StoreLanguageTexts takes them by position, and storeText writes
 * each one to LangText and to the menus built from it. Once a set of texts stands,
 * applyToMainWindow swaps Qt's translator and informs the main window. The loaded texts live in
 * AppState and must be stored in ascending order, because some menus are copied from items filled
 * earlier. LanguageText reads them back, while TranslateShownText works only on the lists handed
 * to it.
 */
#include "language.h"

#include "appstate.h"
#include "unicodefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <algorithm>

namespace {

struct LanguageEntry {
    const char *name;
    const char *wrongVersion;
    const char *notFound;
    const char *qtCode;   // Qt's translations of its own texts: qtbase_<code>.qm
};

// The loader's own two messages exist in English, French and Dutch; the other
// languages use the English ones.
const LanguageEntry kLanguages[] = {
    {"English", "Wrong language file version.", "Language file not found or corrupt", "en"},
    {"Spanish", "Wrong language file version.", "Language file not found or corrupt", "es"},
    {"German", "Wrong language file version.", "Language file not found or corrupt", "de"},
    {"French", "Mauvaise version de fichier langage.", "Fichier langage non trouv\u00e9 ou corrompu.", "fr"},
    {"Dutch", "Foute taalbestand versie.", "Taalbestand ontbreekt of corrupt.", "nl"},
    {"Polish", "Wrong language file version.", "Language file not found or corrupt", "pl"},
    {"Japanese", "Wrong language file version.", "Language file not found or corrupt", "ja"},
    {"Russian", "Wrong language file version.", "Language file not found or corrupt", "ru"},
};

// The match is exact and case-sensitive. Null means an unknown name, which the callers turn into
// an English default or an empty file name.
const LanguageEntry *findLanguage(const QString &name)
{
    for (const auto &l : kLanguages)
        if (name == QLatin1String(l.name))
            return &l;
    return nullptr;
}

// MenuItems must already reach up to id; StoreLanguageTexts sizes it before it stores anything.
QStringList &menu(AppState &app, MenuId id)
{
    return app.MenuItems[id];
}

// Pads the list with empty items up to index, so an item can be set before its predecessors exist
// and a reload overwrites in place instead of appending.
void setItem(QStringList &list, int index, const QString &text)
{
    while (list.size() <= index)
        list << QString();
    list[index] = text;
}

// Stores text k where it belongs, and makes the copies that follow line k.
void storeText(AppState &app, int k, const QString &text)
{
    // These texts carry one blank on each side in LangText. None of the numbers reaches a menu
    // branch below, so no menu item gets the padding.
    static const int padded[] = {23, 26, 32, 37, 42};
    QString t = text;
    for (int p : padded)
        if (k == p)
            t = QLatin1Char(' ') + text + QLatin1Char(' ');
    app.LangText[k] = t;

    // The first number of each range becomes item 0, so text 48 lands in SettingsMenu at 48 - 46 =
    // 2. The ">=" and "=" endings of texts 53 and 64 go into the menu item only; LangText keeps
    // them bare.
    if (k >= 46 && k <= 50)
        setItem(menu(app, SettingsMenu), k - 46, t);
    else if (k >= 51 && k <= 57)
        setItem(menu(app, RxMenu), k - 51, k == 53 ? t + QStringLiteral(">=") : t);
    else if (k >= 60 && k <= 61)
        setItem(menu(app, Menu4), k - 60, t);
    else if (k >= 62 && k <= 66)
        setItem(menu(app, Rx30Menu), k - 62, k == 64 ? t + QStringLiteral("=") : t);
    else if (k == 67)
        setItem(menu(app, DS30Menu), 0, t);
    else if (k == 68)
        setItem(menu(app, SortMenu), 0, t);
    else if (k == 79)
        setItem(menu(app, MapsMenu), 0, t);
    else if (k == 98)
        setItem(menu(app, SortMenu), 1, t);
    else if (k >= 114 && k <= 120)
        setItem(menu(app, OverlaysMenu), k - 114, t);
    else if (k >= 122 && k <= 126)
        setItem(menu(app, UndoMenu), k - 122, t);
    else if (k >= 127 && k <= 130) {
        // One list serves the text box, saved-text and language-row menus.
        setItem(menu(app, TextOptionsMenu), k - 127, t);
        setItem(menu(app, TranslateOptionsMenu), k - 127, t);
        setItem(menu(app, SubTranslateOptionsMenu), k - 127, t);
    } else if (k >= 144 && k <= 150)
        setItem(app.LogTexts, k - 144, t);
    else if (k == 151)
        setItem(menu(app, LogMenu), 5, t);
    else if (k == 152)
        setItem(menu(app, SortMenu), 2, t);
    else if (k >= 155 && k <= 173)
        setItem(app.MainTexts, k - 155, t);
    else if (k >= 177 && k <= 178)
        setItem(app.TextPageTexts, k - 177, t);

    // The menus below repeat items of Rx30Menu, whose items 0 to 4 are texts 62 to 66. Each copy
    // waits for a k at which its sources have been stored, which is why ascending order matters; a
    // source not there yet would give an empty item.
    const QStringList &rx30 = app.MenuItems[Rx30Menu];
    if (k == 63)
        setItem(menu(app, DS30Menu), 1, rx30.value(1));
    else if (k == 66) {
        setItem(menu(app, Tx30Menu), 0, rx30.value(0));
        setItem(menu(app, Tx30Menu), 1, rx30.value(3));
        setItem(menu(app, Tx30Menu), 2, rx30.value(4));
    } else if (k == 67)
        setItem(menu(app, DSlast30Menu), 0, rx30.value(1));
    else if (k == 150) {
        // LogMenu takes the items with the last two swapped: texts 62, 63, 64 (with its "="), 66,
        // 65. Text 151 then adds item 5.
        static const int from[] = {0, 1, 2, 4, 3};
        for (int i = 0; i < 5; ++i)
            setItem(menu(app, LogMenu), i, rx30.value(from[i]));
    }
}

// Reads and stores one file; false (after storing what it could) when the
// file is missing, unreadable or damaged.
bool loadFile(AppState &app, const QString &path, const QString &wrongVersion)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = LanguageFileLines(f.readAll());
    f.close();
    // An empty file is only reported as missing.
    if (!lines.value(0).isEmpty() && !CheckLanguageVersion(lines, app.ProgramVersion))
        app.info(wrongVersion);
    return StoreLanguageTexts(app, lines) >= kFixedLanguageTexts;
}

// Goes through storeText rather than filling LangText directly, so the padding and the menu copies
// are made as for a file.
void storeBuiltIn(AppState &app)
{
    for (int k = 1; k <= kLanguageTexts; ++k)
        storeText(app, k, QString::fromUtf8(kEnglishLines[k - 1].text));
}

// Qt's own texts follow the language: the translator of the language before
// goes, the new one's is installed (Qt tells every window of the change).
void loadQtTexts(AppState &app)
{
    // Reads the name from the settings, so LoadLanguage must have settled LanguageName, including
    // a fall back to English, before this runs.
    const LanguageEntry *lang = findLanguage(app.settings.LanguageName);
    const QString code = QString::fromLatin1(lang ? lang->qtCode : "en");
    // The translator's object name holds its language code. Loading the same language again keeps
    // the installed one and spares the windows a change event.
    if (app.QtTexts && app.QtTexts->objectName() == code)
        return;
    if (app.QtTexts) {
        QCoreApplication::removeTranslator(app.QtTexts.get());
        app.QtTexts.reset();
    }
    // Qt's source texts are English already, so English needs no translator; without an
    // application object there is nothing to install one into.
    if (code == QLatin1String("en") || !QCoreApplication::instance())
        return;
    auto texts = std::make_unique<QTranslator>();
    if (!texts->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;   // Qt's translations are not installed: its buttons stay English
    texts->setObjectName(code);
    QCoreApplication::installTranslator(texts.get());
    // Qt does not take ownership of an installed translator, so AppState keeps it alive until the
    // next change of language.
    app.QtTexts = std::move(texts);
}

// The texts must be complete before this is called, since the languageLoaded signal and the
// captions below make them visible. A missing view skips only the captions and the tabs.
void applyToMainWindow(AppState &app)
{
    loadQtTexts(app);
    emit app.languageLoaded();
    LanguageView *view = app.LanguageCaptions;
    if (!view)
        return;
    QStringList tabs;
    for (int k = 69; k <= 75; ++k)
        tabs << app.LangText.value(k);
    view->setLanguageCaptions(app.LangText.value(1), app.LangText.value(2), tabs, app.LangText.value(78));
    view->MoveTabs(1);
}

} // namespace

// Only names from the table are put into a file name, so an arbitrary LanguageName never becomes
// part of a path. "German" gives "Talvo_German.Language".
QString LanguageFileName(const QString &languageName)
{
    if (!findLanguage(languageName))
        return QString();
    return QStringLiteral("Talvo_") + languageName + QStringLiteral(".Language");
}

QStringList LanguageFileLines(const QByteArray &bytes)
{
    return FromUtf16LeBytes(bytes).split(QLatin1Char('\r'));
}

bool CheckLanguageVersion(const QStringList &fileLines, const QString &version)
{
    const QString header = fileLines.value(0);
    const int at = header.lastIndexOf(QStringLiteral("Talvo"));
    if (at < 0)
        return false;
    // Skips the five letters of "Talvo" and one separator. In "Language file of Talvo 1.2" the
    // name starts at 17, so the version is read from 23 to the end; a trailing blank there would
    // already make it differ.
    return header.mid(at + 5 + 1) == version;
}

// The key before the first "=" is not checked; position alone decides the number. "046
// menu=Open=note" yields "Open", so a text cannot itself hold "=". An empty text is valid, and
// *text stays untouched when the result is false.
bool LanguageLineText(const QString &line, QString *text)
{
    const int first = line.indexOf(QLatin1Char('='));
    if (first < 0)
        return false;
    const int second = line.indexOf(QLatin1Char('='), first + 1);
    QString t = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
    // Blanks around the text go; a trailing LF of a last line without CR too.
    while (!t.isEmpty() && (t.endsWith(QLatin1Char(' ')) || t.endsWith(QLatin1Char('\n'))))
        t.chop(1);
    while (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    *text = t;
    return true;
}

int StoreLanguageTexts(AppState &app, const QStringList &fileLines)
{
    // Index 0 stays unused because texts count from 1. Likewise 18 menu lists cover MenuId values
    // up to 17.
    if (app.LangText.size() < kLanguageTexts + 1)
        app.LangText.resize(kLanguageTexts + 1);
    if (app.MenuItems.size() < 18)
        app.MenuItems.resize(18);
    for (int k = 1; k <= kLanguageTexts; ++k) {
        QString text;
        if (k >= fileLines.size() || !LanguageLineText(fileLines.at(k), &text)) {
            // A file made before the later texts existed still serves.
            for (int later = std::max(k, kFixedLanguageTexts + 1); later <= kLanguageTexts; ++later)
                storeText(app, later, QString::fromUtf8(kEnglishLines[later - 1].text));
            return k - 1;
        }
        storeText(app, k, text);
    }
    return kLanguageTexts;
}

QByteArray EnglishLanguageFileBytes(const QString &version)
{
    QString text = QStringLiteral("Language file of Talvo ") + version + QStringLiteral("\r\n");
    // Each line must stand at the position of its number, as the loader counts lines. Role and
    // text go in through one two-argument arg call, so a percent mark inside the role is not taken
    // for a placeholder of the text.
    for (int k = 1; k <= kLanguageTexts; ++k)
        text += QStringLiteral("%1 %2=%3\r\n")
                    .arg(k, 3, 10, QLatin1Char('0'))
                    .arg(QString::fromUtf8(kEnglishLines[k - 1].role), QString::fromUtf8(kEnglishLines[k - 1].text));
    return Utf16LeWithBom(text);
}

void LoadLanguage(AppState &app)
{
    // A new station has chosen no language yet: it starts in English, and
    // there is nothing wrong to report.
    if (app.settings.LanguageName.isEmpty())
        app.settings.LanguageName = QStringLiteral("English");
    // A copy, because LanguageName is overwritten below while the name first asked for still
    // decides whether the English file is worth trying.
    const QString name = app.settings.LanguageName;
    const LanguageEntry *lang = findLanguage(name);
    // Relies on English being the first row of kLanguages.
    const LanguageEntry &english = kLanguages[0];
    const QString fileName = LanguageFileName(name);
    const QString path = fileName.isEmpty() ? QString() : app.assetPath(QStringLiteral("Languages/") + fileName);
    if (loadFile(app, path, QString::fromUtf8(lang ? lang->wrongVersion : english.wrongVersion))) {
        applyToMainWindow(app);
        return;
    }
    // A name outside the eight languages has no message of its own: the
    // English one tells the operator what happened.
    app.info(QString::fromUtf8(lang ? lang->notFound : english.notFound));
    // Set before any fallback is applied, since loadQtTexts picks Qt's translation by this name.
    // If English itself was the file that failed, it is not read again and the built-in texts
    // follow directly.
    app.settings.LanguageName = QStringLiteral("English");
    if (name != QLatin1String("English")) {
        const QString enPath = app.assetPath(QStringLiteral("Languages/") + LanguageFileName(QStringLiteral("English")));
        if (loadFile(app, enPath, QString::fromUtf8(english.wrongVersion))) {
            applyToMainWindow(app);
            return;
        }
        app.info(QString::fromUtf8(english.notFound));
    }
    // The English file failed too: the built-in English texts, never another
    // round of loading.
    storeBuiltIn(app);
    applyToMainWindow(app);
}

// An empty stored text also falls back to English, and a number out of range gives an empty
// string. With fewer values than marks the remaining "***" stay visible; surplus values are
// dropped.
QString LanguageText(const AppState &app, int k, const QStringList &values)
{
    QString text = app.LangText.value(k);
    if (text.isEmpty() && k >= 1 && k <= kLanguageTexts)
        text = QString::fromUtf8(kEnglishLines[k - 1].text);
    // Each value goes where its mark stands; a value is never searched for
    // marks itself.
    QString out;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("***"), from);
        if (at < 0)
            break;
        out += text.mid(from, at - from) + value;
        from = at + 3;
    }
    return out + text.mid(from);
}

// Only exactly 1 takes the singular text; 0 and larger numbers go through the one with the mark.
QString CountDownText(const AppState &app, int secondsLeft)
{
    if (secondsLeft == 1)
        return LanguageText(app, kTextClosingInOneSecond);
    return LanguageText(app, kTextClosingIn, {QString::number(secondsLeft)});
}

QString TimedBoxCountDownText(const AppState &app, int secondsLeft)
{
    if (secondsLeft == 1)
        return LanguageText(app, kTextTimedBoxClosingInOneSecond);
    return LanguageText(app, kTextTimedBoxClosingIn, {QString::number(secondsLeft)});
}

QLocale LanguageLocale(const QString &languageName)
{
    const LanguageEntry *lang = findLanguage(languageName);
    return QLocale(QString::fromLatin1(lang ? lang->qtCode : "en"));
}

namespace {

// Tests one UTF-16 unit against blocks of mostly East Asian characters. Surrogates lie outside
// these ranges, so a character made of a pair counts one column for each half, two together.
bool wideChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF)
           || (u >= 0xFF00 && u <= 0xFFEF);
}

int columnsOf(const QString &line)
{
    int width = 0;
    for (QChar c : line)
        width += wideChar(c) ? 2 : 1;
    return width;
}

} // namespace

QStringList WrapTextLines(const QString &text, int columns)
{
    QStringList lines;
    QString line;
    // lastBreak is the length of line up to the latest place where it may be broken, or -1 while
    // there is none.
    int width = 0, lastBreak = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        line += c;
        width += wideChar(c) ? 2 : 1;
        // Between two wide characters a break is allowed unless the next one is closing
        // punctuation, which would otherwise start a line.
        if (c == u' ' || c == u'\u3001' || c == u'\u3002' || c == u'\uFF1A' || c == u'\uFF0C'
            || (wideChar(c) && i + 1 < text.size() && wideChar(text.at(i + 1))
                && !QStringLiteral("\u3001\u3002\uFF0C\uFF1A\uFF09\u300D").contains(text.at(i + 1))))
            lastBreak = int(line.size());
        // With 10 columns, "hello world foo" overflows at the "d" (width 11) with lastBreak 6:
        // "hello" goes out and "world" stays with width 5, ending as "world foo". A word without a
        // break runs past the limit until a break comes.
        if (width > columns && lastBreak > 0) {
            lines << line.left(lastBreak).trimmed();
            line = line.mid(lastBreak);
            width = columnsOf(line);
            lastBreak = -1;
        }
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines;
}

QString TranslateShownText(const QString &shown, const QStringList &before, const QStringList &now)
{
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n"));
    QList<int> order;
    for (int k = 1; k < before.size() && k < now.size(); ++k) {
        const QString t = before.at(k).trimmed();
        // A text of one character, or one without a letter outside its marks, is left out: its
        // pattern would match almost anywhere in the shown text.
        if (t.size() > 1 && QString(t).remove(QStringLiteral("***")).contains(letter))
            order << k;
    }
    // Longest first: a text is never cut up by a shorter one it holds.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return before.at(a).trimmed().size() > before.at(b).trimmed().size(); });

    struct Piece {
        QString text;
        bool done;   // a text put into the new language, or one of its values
    };
    // The pieces, joined in order, always make up the whole text. Those marked done are never
    // searched again, so a translated text or a value such as a file name is not translated a
    // second time.
    QList<Piece> pieces{{shown, false}};
    for (int k : order) {
        const QString old = before.at(k).trimmed();
        const QStringList oldParts = old.split(QStringLiteral("***"));
        QStringList parts;
        // Every run of blanks becomes \s+, so a text is found even where wrapping put a line break
        // in place of a blank. simplified() also strips the ends of each part, which leaves the
        // blanks beside a mark inside the captured value.
        for (const QString &p : oldParts)
            parts << QRegularExpression::escape(p.simplified()).replace(QStringLiteral("\\ "), QStringLiteral("\\s+"));
        // A value at either end stays on its line (one at the end takes the
        // rest of it); one inside may span lines (a folder on a line of its
        // own).
        QString pattern;
        // Each mark becomes one capture group between its neighbouring parts: "Saved *** in ***"
        // gives Saved(.*?)in([^\r\n]*).
        for (int i = 0; i < parts.size(); ++i) {
            if (i == parts.size() - 1 && i > 0 && parts.last().isEmpty())
                pattern += QStringLiteral("([^\\r\\n]*)");
            else if (i == 1 && parts.first().isEmpty())
                pattern += QStringLiteral("([^\\r\\n]*?)");
            else if (i > 0)
                pattern += QStringLiteral("(.*?)");
            pattern += parts.at(i);
        }
        // Keeps a text from matching inside a longer word, such as "Log" in "Login". A text that
        // begins or ends with a mark or punctuation gets no such guard on that side.
        if (old.front().isLetter())
            pattern.prepend(QStringLiteral("(?<!\\p{L})"));
        if (old.back().isLetter())
            pattern.append(QStringLiteral("(?!\\p{L})"));
        const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
        const QStringList newParts = now.at(k).trimmed().split(QStringLiteral("***"));
        QList<Piece> next;
        for (const Piece &piece : pieces) {
            if (piece.done) {
                next << piece;
                continue;
            }
            qsizetype from = 0;
            for (auto it = re.globalMatch(piece.text); it.hasNext();) {
                const auto m = it.next();
                if (m.capturedLength() == 0)
                    continue;
                // What lies before the match stays open, so the shorter texts that follow in the
                // order can still be found in it.
                next << Piece{piece.text.mid(from, m.capturedStart() - from), false};
                // A text wrapped over lines is wrapped again to its width.
                int width = 0;
                const QString matched = m.captured(0);
                if (matched.contains(u'\n'))
                    for (const QString &line : matched.split(lineBreak))
                        width = std::max(width, columnsOf(line));
                const QString breakWith = matched.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n")
                                                                                    : QStringLiteral("\n");
                for (int i = 0; i < newParts.size(); ++i) {
                    if (i > 0) {
                        // the blanks the old text had around its value are
                        // the text's, not the value's
                        QString value = m.captured(i);
                        // For "in *** seconds" the capture is " 5 "; both blanks are removed here
                        // because the new parts bring their own.
                        if (oldParts.at(i - 1).endsWith(u' '))
                            while (value.startsWith(u' '))
                                value.remove(0, 1);
                        if (oldParts.at(i).startsWith(u' '))
                            while (value.endsWith(u' '))
                                value.chop(1);
                        next << Piece{value, true};
                    }
                    const QString part = newParts.at(i);
                    // width is nonzero only when the match spanned lines, and then it is the
                    // widest of them. WrapTextLines trims its lines, so the blanks that separate
                    // this part from a neighbouring value are put back afterwards.
                    if (width > 0 && columnsOf(part) > width) {
                        QString wrapped = WrapTextLines(part, width).join(breakWith);
                        if (part.startsWith(u' '))
                            wrapped.prepend(u' ');
                        if (part.endsWith(u' '))
                            wrapped.append(u' ');
                        next << Piece{wrapped, true};
                    } else {
                        next << Piece{part, true};
                    }
                }
                // values the new text has no mark for go after it
                for (int i = int(newParts.size()); i <= m.lastCapturedIndex(); ++i)
                    next << Piece{QLatin1Char(' ') + m.captured(i), true};
                from = m.capturedEnd();
            }
            next << Piece{piece.text.mid(from), false};
        }
        pieces = next;
    }
    QString out;
    for (const Piece &p : pieces)
        out += p.text;
    // Returning early leaves an untranslated text exactly as it was, including any blanks at its
    // line breaks, which the step below would remove.
    if (out == shown)
        return out;
    // A line broken where the new text had a blank keeps no blank at the break.
    static const QRegularExpression blanksAtBreak(QStringLiteral(" +(?=\r?\n)|(?<=\n) +"));
    return out.remove(blanksAtBreak);
}
