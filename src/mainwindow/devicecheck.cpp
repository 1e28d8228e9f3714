#include "devicecheck.h"

#include "modem/modem.h"
#include "services/appstate.h"
#include "services/language.h"

bool PttPortMissing(const QString &port, bool withComPorts)
{
    const QString p = port.trimmed();
    if (p.isEmpty() || p.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0
        || p.compare(QLatin1String("VOX"), Qt::CaseInsensitive) == 0)
        return false;
    if (p.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
        return withComPorts && Modem::serialDeviceForPtt(p).isEmpty();
    return true;
}

QStringList MissingDeviceTexts(const AppState &app, qsizetype inputs, qsizetype outputs, bool withComPorts)
{
    const SettingsRecord &s = app.settings;
    QStringList texts;
    if (s.SoundInDevice >= 0 && inputs > 0 && s.SoundInDevice >= inputs)
        texts << LanguageText(app, kTextSoundInputMissing, {QString::number(s.SoundInDevice)});
    if (s.SoundOutDevice >= 0 && outputs > 0 && s.SoundOutDevice >= outputs)
        texts << LanguageText(app, kTextSoundOutputMissing, {QString::number(s.SoundOutDevice)});
    if (PttPortMissing(s.PttPort, withComPorts))
        texts << LanguageText(app, kTextPttNoDevice, {s.PttPort.trimmed()});
    return texts;
}

QStringList MissingDeviceTexts(const AppState &app, bool withComPorts)
{
    return MissingDeviceTexts(app, Modem::inputDeviceNames().size(), Modem::outputDeviceNames().size(), withComPorts);
}
