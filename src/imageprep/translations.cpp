/*
 * Keeps the saved texts as one flat table, a block of languages for each text, and converts it to
 * and from a file of CRLF-ended lines. Reading decodes UTF-16LE bytes and fills the table line by
 * line; writing joins the table's lines and passes the text to WriteUnicodeFile. A stored text is
 * a single line with underscores for its breaks, a rule that set applies to whatever it is given.
 */
#include "translations.h"

#include "mainwindow/filehelpers.h"
#include "services/unicodefile.h"

#include <QFile>
#include <QRegularExpression>

namespace imageprep {

QStringList TextLanguageNames()
{
    return {QStringLiteral("English"), QStringLiteral("Dutch"),    QStringLiteral("French"),
            QStringLiteral("German"),  QStringLiteral("Japanese"), QStringLiteral("Russian")};
}

int LanguageColumn(const QString &languageName)
{
    // An unknown name gives -1, which at answers with an empty text and set ignores.
    return int(TextLanguageNames().indexOf(languageName));
}

QString TranslationTable::at(int n, int i) const
{
    if (n < 0 || n >= kSavedTexts || i < 0 || i >= kTextLanguages)
        return {};
    return m_texts.at(n * kTextLanguages + i);
}

void TranslationTable::set(int n, int i, const QString &text)
{
    if (n < 0 || n >= kSavedTexts || i < 0 || i >= kTextLanguages)
        return;
    m_texts[n * kTextLanguages + i] = ToStoredText(text);
}

QString ToStoredText(const QString &text)
{
    // The pair comes first in the pattern, so CRLF turns into one underscore and not two.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n|\\x{2028}|\\x{2029}"));
    QString t = text;
    return t.replace(breaks, QStringLiteral("_"));
}

QString FromStoredText(const QString &text)
{
    QString t = text;
    return t.replace(u'_', u'\n');
}

TranslationTable ReadTranslations(const QByteArray &bytes)
{
    TranslationTable table;
    const QString text = FromUtf16LeBytes(bytes);
    if (text.isEmpty())
        return table;
    QStringList pieces = text.split(QStringLiteral("\r\n"));
    // "a", CRLF, "b", CRLF splits into three pieces, the last of them empty.
    if (text.endsWith(QStringLiteral("\r\n")))
        pieces.removeLast(); // nothing follows the last line's end
    // With six languages, piece 8 goes to text 1, language 2. Surplus lines are ignored, and a
    // short file leaves the remaining entries as they were.
    for (int k = 0; k < pieces.size() && k < kSavedTexts * kTextLanguages; ++k)
        table.set(k / kTextLanguages, k % kTextLanguages, pieces.at(k));
    return table;
}

QString TranslationsText(const TranslationTable &table)
{
    QString text;
    for (const QString &t : table.lines())
        text += t + QStringLiteral("\r\n");
    return text;
}

TranslationTable LoadTranslationsFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives a default table and no error.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ReadTranslations(f.readAll());
}

bool WriteTranslationsFile(const QString &path, const QString &text)
{
    return WriteUnicodeFile(path, text);
}

} // namespace imageprep
