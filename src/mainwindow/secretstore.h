#pragma once
// Protection of the two FTP passwords in the settings file. The key lives
// outside that file: in the desktop's secret service when one runs (and no
// key file exists from an earlier run), else in a key file of mode 0600 in
// the data folder. A protected line is Base64 of nonce + sealed text. The
// nonce is derived from the key and the text, so the same password always
// gives the same line and a settings file reads and writes back unchanged.
// A protected line that cannot be opened (its key is not at hand) is kept:
// protecting that same text again gives the line back as it was.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

class SecretStore {
public:
    explicit SecretStore(const QString &dataFolder);

    // The protected form of a password; "" stays "". Empty when no key can be
    // made or stored (the caller then writes an empty line, never the text).
    QString protect(const QString &plain);
    // The password of a protected line, or nothing when the line is not one
    // of ours (for instance a plain password of an older file).
    std::optional<QString> unprotect(const QString &line);

    QString keyFilePath() const { return m_keyPath; }

    // Where the key came from: "file", "secret service" or "" (none yet).
    QString keySource() const { return m_source; }

private:
    bool loadKey(bool create);
    QString m_keyPath;
    QByteArray m_key;
    QString m_source;
    QSet<QString> m_unreadable;
};
