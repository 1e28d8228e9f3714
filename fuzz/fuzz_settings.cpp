// The settings file, read and written back.
#include "fuzzinput.h"
#include "mainwindow/settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SettingsRecord rec;
    settingsfile::load(fuzz::bytes(data, size), rec, nullptr);
    settingsfile::toBytes(rec, nullptr);
    settingsfile::dialSetting(rec);
    settingsfile::soundDeviceText(rec);
    return 0;
}
