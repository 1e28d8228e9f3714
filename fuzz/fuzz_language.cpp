// A language file: its lines, the version check of its header, each line's
// text.
#include "fuzzinput.h"
#include "services/language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = LanguageFileLines(fuzz::bytes(data, size));
    CheckLanguageVersion(lines, QStringLiteral("2.44"));
    QString text;
    for (const QString &line : lines)
        LanguageLineText(line, &text);
    return 0;
}
