#pragma once
// The test run's sound server (scripts/test-env.sh start): its address from
// TALVO_PULSE_SERVER, else from the file the script writes under TMPDIR.
// Empty when none runs; a test that needs it fails saying so.

#include <QFile>
#include <QString>
#include <QtGlobal>

inline QString testPulseServer()
{
    if (qEnvironmentVariableIsSet("TALVO_PULSE_SERVER"))
        return qEnvironmentVariable("TALVO_PULSE_SERVER");
    const QString dir = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    QFile f(dir + QStringLiteral("/talvo-test-env/pulse-server"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}
