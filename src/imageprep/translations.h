#pragma once
// The overlay editor's twenty saved texts in six languages and their file
// Translations.txt: UTF-16LE with FF FE, 120 lines each ended by CR LF, line
// 6 x n + i holding text n in language column i.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace imageprep {

constexpr int kSavedTexts = 20;
constexpr int kTextLanguages = 6;

// Language columns: English, Dutch, French, German, Japanese, Russian.
QStringList TextLanguageNames();
// The column of an interface language, -1 for any other language.
int LanguageColumn(const QString &languageName);

class TranslationTable {
public:
    TranslationTable() : m_texts(kSavedTexts * kTextLanguages) {}
    QString at(int n, int i) const;
    // Stores the text with every line break as "_".
    void set(int n, int i, const QString &text);
    const QStringList &lines() const { return m_texts; }
    bool operator==(const TranslationTable &o) const { return m_texts == o.m_texts; }
    bool operator!=(const TranslationTable &o) const { return !(*this == o); }

private:
    QStringList m_texts;
};

// A line break in any form (CR LF, CR, LF) becomes "_".
QString ToStoredText(const QString &text);
// "_" becomes a line break ("\n").
QString FromStoredText(const QString &text);

// The table from the file's bytes: a missing or empty file gives 120 empty
// texts, a shorter one fills what it holds, a longer one gives its first 120.
TranslationTable ReadTranslations(const QByteArray &bytes);
// The file's text without the byte-order mark: every text followed by CR LF.
QString TranslationsText(const TranslationTable &table);

// Reads Translations.txt (missing: all empty).
TranslationTable LoadTranslationsFile(const QString &path);
// Writes the file atomically; false when it could not be written.
bool WriteTranslationsFile(const QString &path, const QString &text);

} // namespace imageprep
