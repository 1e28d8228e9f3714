// A language file: its lines, the version check of its header, each line's
// text; and the lines written as a language file read back unchanged.
#include "fuzzinput.h"
#include "services/language.h"
#include "services/unicodefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = LanguageFileLines(fuzz::bytes(data, size));
    fuzz::require(LanguageFileLines(Utf16LeWithBom(lines.join(QLatin1Char('\r')))) == lines,
                  "language file: load, save, load");
    CheckLanguageVersion(lines, QStringLiteral("2.44"));
    QString text;
    for (const QString &line : lines)
        LanguageLineText(line, &text);
    return 0;
}
