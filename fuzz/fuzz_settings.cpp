// The settings file, read and written back: what a load gives is saved and
// loaded again unchanged, protected passwords included.
#include "fuzzinput.h"
#include "mainwindow/secretstore.h"
#include "mainwindow/settingsfile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// A key file of fixed bytes: the same input always gives the same lines.
SecretStore &secrets()
{
    static QTemporaryDir dir;
    static SecretStore store = [] {
        SecretStore s(dir.path());
        QFile key(s.keyFilePath());
        if (key.open(QIODevice::WriteOnly))
            key.write(QByteArray(32, '\x2a'));
        return s;
    }();
    return store;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SettingsRecord rec;
    settingsfile::load(fuzz::bytes(data, size), rec, &secrets());
    // A file without line 26 leaves the language empty; start-up's language
    // loader then makes it "English" before anything is saved.
    if (rec.LanguageName.isEmpty())
        rec.LanguageName = QStringLiteral("English");
    const QByteArray saved = settingsfile::toBytes(rec, &secrets());
    SettingsRecord again;
    settingsfile::load(saved, again, &secrets());
    fuzz::require(settingsfile::toBytes(again, &secrets()) == saved, "settings: load, save, load");
    settingsfile::dialSetting(rec);
    settingsfile::soundDeviceText(rec);
    return 0;
}
