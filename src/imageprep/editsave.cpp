/*
 * Writes an edited picture over its file while keeping the unedited bytes beside it.
 * SaveEditedPicture drives the work: it encodes in memory, switches to a copy when the file
 * belongs to the history or archive, has KeepOriginal secure the present bytes, then writes the
 * fingerprint and the picture. That fingerprint, the SHA-256 of the last result, is how
 * KeepOriginal later tells the editor's own output from a new picture of the same name. The order
 * matters: nothing may be written over the target before KeepOriginal has succeeded.
 */
#include "editsave.h"
#include "services/language.h"

#include "mainwindow/filehelpers.h"
#include "services/filesave.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace imageprep {

bool IsEditablePictureKind(const QString &kind)
{
    return kind == QLatin1String("jpg") || kind == QLatin1String("png") || kind == QLatin1String("bmp")
        || kind == QLatin1String("jp2");
}

bool EncodeInKind(const QImage &picture, const QString &kind, QByteArray *out)
{
    out->clear();
    if (picture.isNull() || !IsEditablePictureKind(kind))
        return false;
    // Gives the encoders the same 24-bit picture; an alpha channel is dropped here.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (kind == QLatin1String("jpg"))
        return EncodePicture(rgb, PicSave::Jpeg, 100, out);
    if (kind == QLatin1String("png"))
        return EncodePicture(rgb, PicSave::Png, 100, out);
    if (kind == QLatin1String("jp2")) {
        *out = EncodeJpeg2000(rgb);
        return !out->isEmpty();
    }
    // Only "bmp" is left at this point, because the kind was checked on entry.
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(rgb)) {
        out->clear();
        return false;
    }
    return !out->isEmpty();
}

namespace {

// Compares cleaned absolute paths as text. The added slash keeps a neighbour out:
// "/d/Last30Rx2/a.jpg" does not start with "/d/Last30Rx/".
bool isInside(const QString &path, const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return file.startsWith(dir + u'/');
}

// `ok` separates an empty file from one that could not be opened, as both give an empty array.
QByteArray readAll(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

QByteArray hexHash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

bool IsKeptFile(const AppState &app, const QString &path)
{
    for (const char *sub : {"Last30Rx", "Last30Tx", "Last30Msg", "DS30", "Last30DS"})
        if (isInside(path, app.dataPath(QLatin1String(sub))))
            return true;
    return isInside(path, app.settings.RxArchiveFolder);
}

QString OriginalsFolder(const QString &file)
{
    return QFileInfo(file).dir().filePath(QStringLiteral("[Originals]"));
}

// For "/p/a.jpg" this is "/p/[Originals]/a.jpg", and its fingerprint is
// "/p/[Originals]/a.jpg.sha256".
QString OriginalCopyPath(const QString &file)
{
    return QDir(OriginalsFolder(file)).filePath(QFileInfo(file).fileName());
}

QString OriginalHashPath(const QString &file)
{
    return OriginalCopyPath(file) + QStringLiteral(".sha256");
}

bool KeepOriginal(const AppState &app, const QString &file, QString *message)
{
    bool ok = false;
    const QByteArray current = readAll(file, &ok);
    if (!ok) {
        *message = LanguageText(app, kTextEditNotRead, {QFileInfo(file).fileName()});
        return false;
    }
    if (!QDir().mkpath(OriginalsFolder(file))) {
        *message = LanguageText(app, kTextFolderNotMade, {QDir::toNativeSeparators(OriginalsFolder(file))});
        return false;
    }
    const QString copy = OriginalCopyPath(file);
    if (QFileInfo::exists(copy)) {
        bool hashRead = false;
        // Trimmed because SaveEditedPicture ends the recorded hash with a line break.
        const QByteArray recorded = readAll(OriginalHashPath(file), &hashRead).trimmed();
        if (hashRead && recorded == hexHash(current))
            return true; // a result of this editor: its copy is the unedited picture
        // An unreadable copy comes back empty and would equal an empty file, so copyRead must hold
        // as well.
        bool copyRead = false;
        if (readAll(copy, &copyRead) == current && copyRead)
            return true;
        // Another picture under the same name: its copy is not this one's.
        if (!MoveToRecycleBin(copy, true, std::function<bool(const QStringList &)>())) {
            *message = LanguageText(app, kTextOldCopyNotTrashed, {QDir::toNativeSeparators(copy)});
            return false;
        }
    }
    // A fingerprint still here belongs to an earlier copy and must not vouch for the new one.
    // Having none to remove is no error.
    QFile::remove(OriginalHashPath(file));
    if (!WriteWholeFile(copy, current)) {
        *message = LanguageText(app, kTextEditNotWritten, {QDir::toNativeSeparators(copy)});
        return false;
    }
    return true;
}

EditSave SaveEditedPicture(const AppState &app, const QString &file, const QImage &edited)
{
    EditSave r;
    const QString kind = GetFileKind(file);
    if (!IsEditablePictureKind(kind)) {
        r.message = LanguageText(app, kTextNotEditable);
        return r;
    }
    // Encoded before the disk is touched, so a failed encoding leaves the files as they were.
    QByteArray bytes;
    if (!EncodeInKind(edited, kind, &bytes)) {
        r.message = LanguageText(app, kTextNotEncoded);
        return r;
    }
    QString target = file;
    if (IsKeptFile(app, file)) {
        // History and archive files stay as they are: edit a copy.
        target = app.dataPath(QStringLiteral("Edited.") + kind);
        // The source's bytes go into the target first, so KeepOriginal sees the unedited picture
        // there. Editing the same history item again finds an equal copy and keeps it; another
        // item of that kind replaces the copy.
        bool ok = false;
        const QByteArray source = readAll(file, &ok);
        if (!ok || !WriteWholeFile(target, source)) {
            r.message = LanguageText(app, kTextEditNotWritten, {QDir::toNativeSeparators(target)});
            return r;
        }
    }
    if (!KeepOriginal(app, target, &r.message))
        return r;
    // The fingerprint first: should the picture then fail to be written, the
    // file still equals its copy and keeps it.
    if (!WriteWholeFile(OriginalHashPath(target), hexHash(bytes) + "\r\n")
        || !WriteWholeFile(target, bytes)) {
        r.message = LanguageText(app, kTextEditNotWritten, {QDir::toNativeSeparators(target)});
        return r;
    }
    r.ok = true;
    // This differs from `file` when a kept file was edited through its copy, so the caller must go
    // on with this path.
    r.path = target;
    return r;
}

} // namespace imageprep
