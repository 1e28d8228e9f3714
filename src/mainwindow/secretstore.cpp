/*
 * Seals short texts into Base64 lines with one symmetric key and opens them again. protect() and
 * unprotect() both get the key from loadKey(), which looks in the key file, then in the secret
 * service, and makes a new key only for protect(). Once found, the key stays in memory for the
 * life of the object. Lines that fail to open are remembered, so a file should be read and written
 * back through the same object.
 */
#include "secretstore.h"

#include "services/filesave.h"
#include "services/unicodefile.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <qt6keychain/keychain.h>
#include <sodium.h>

namespace {
// These names find keys stored by earlier runs; with a changed name the lines sealed under those
// keys no longer open.
constexpr auto kKeyFileName = "Talvo.key";
const QString kKeychainService = QStringLiteral("Talvo");
const QString kKeychainKey = QStringLiteral("settings-file-key");

// Asked first, so that a desktop without a secret service never waits for
// one to be started.
bool secretServiceRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
           && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

// Makes an asynchronous keychain job blocking by running a local event loop until it finishes.
// Other events are handled meanwhile, so callers can be re-entered. Automatic deletion is off
// because the job lives on the caller's stack.
template <typename Job>
bool runJob(Job &job)
{
    QEventLoop loop;
    job.setAutoDelete(false);
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

// A missing entry and a failed read both give an empty array; loadKey() judges the result by its
// length.
QByteArray readKeychainKey()
{
    QKeychain::ReadPasswordJob job(kKeychainService);
    job.setKey(kKeychainKey);
    return runJob(job) ? job.binaryData() : QByteArray();
}

bool writeKeychainKey(const QByteArray &key)
{
    QKeychain::WritePasswordJob job(kKeychainService);
    job.setKey(kKeychainKey);
    job.setBinaryData(key);
    return runJob(job);
}
} // namespace

SecretStore::SecretStore(const QString &dataFolder)
    : m_keyPath(QDir(dataFolder).filePath(QLatin1String(kKeyFileName)))
{
}

bool SecretStore::loadKey(bool create)
{
    if (m_key.size() == crypto_secretbox_KEYBYTES)
        return true;
    // Must succeed before the other sodium calls; a positive result only means that it was
    // initialised already.
    if (sodium_init() < 0)
        return false;
    // A key file of an earlier run wins, so the lines it protected stay readable.
    QFile f(m_keyPath);
    if (f.open(QIODevice::ReadOnly)) {
        // One byte more than a key is asked for, so a file of 33 bytes is refused instead of being
        // cut to a 32-byte key.
        QByteArray k = f.read(crypto_secretbox_KEYBYTES + 1);
        if (k.size() == crypto_secretbox_KEYBYTES) {
            m_key = k;
            m_source = QStringLiteral("file");
            return true;
        }
        return false; // a damaged key file is never overwritten silently
    }
    // The file is there but cannot be opened: a second key made now would not open the lines
    // sealed with the first.
    if (QFile::exists(m_keyPath))
        return false;
    const bool service = secretServiceRunning();
    if (service) {
        const QByteArray k = readKeychainKey();
        if (k.size() == crypto_secretbox_KEYBYTES) {
            m_key = k;
            m_source = QStringLiteral("secret service");
            return true;
        }
    }
    // unprotect() stops here, as a new key could not open an existing line.
    if (!create)
        return false;
    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(k.data(), size_t(k.size()));
    if (service && writeKeychainKey(k)) {
        m_source = QStringLiteral("secret service");
    } else {
        if (!WriteWholeFile(m_keyPath, k, true))
            return false;
        m_source = QStringLiteral("file");
    }
    // Kept only once it is stored, so no line is sealed with a key that would be gone after this
    // run.
    m_key = k;
    return true;
}

QString SecretStore::protect(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    if (m_unreadable.contains(plain))
        return plain; // a line of another key, kept as it was
    if (!loadKey(true))
        return {};
    const QByteArray msg = plain.toUtf8();
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    // A keyed hash of the text serves as nonce: another password gets another nonce, which the
    // cipher needs when one key seals several texts.
    crypto_generichash(nonce, sizeof nonce, reinterpret_cast<const unsigned char *>(msg.constData()),
                       size_t(msg.size()), reinterpret_cast<const unsigned char *>(m_key.constData()),
                       size_t(m_key.size()));
    // Nonce (24 bytes), tag (16), then text: a password of 10 bytes gives 50 bytes, or 68 Base64
    // characters.
    QByteArray out(int(sizeof nonce) + crypto_secretbox_MACBYTES + msg.size(), Qt::Uninitialized);
    memcpy(out.data(), nonce, sizeof nonce);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(out.data()) + sizeof nonce,
                          reinterpret_cast<const unsigned char *>(msg.constData()),
                          size_t(msg.size()), nonce,
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    return QString::fromLatin1(out.toBase64());
}

std::optional<QString> SecretStore::unprotect(const QString &line)
{
    if (line.isEmpty())
        return QString();
    // Strict decoding, because the default skips foreign characters and could turn a plain
    // password into bytes.
    auto decoded = QByteArray::fromBase64Encoding(line.toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Anything under 40 bytes cannot hold nonce and tag. It is not remembered, so protect() will
    // seal the same text as a new password.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    if (!loadKey(false)) {
        m_unreadable.insert(line);
        return std::nullopt;
    }
    const QByteArray &d = decoded.decoded;
    QByteArray msg(d.size() - int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES), Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(d.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(msg.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(d.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0) {
        // The tag did not match: another key sealed the line, or it was altered.
        m_unreadable.insert(line);
        return std::nullopt;
    }
    return FromUtf8Exactly(msg);   // a password may begin with U+FEFF
}
