/*
 * Opens a tile's file in the video player or picture viewer, and saves a copy of it where the user
 * chooses. The viewer callback gets no arguments, so file and title are placed in AppState before
 * it is called.
 */
#include "tileactions.h"
#include "services/language.h"

#include "boardhost.h"
#include "boardlogic.h"
#include "services/filesave.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace digisites {

void openTileFile(AppState &state, const BoardHost &host, const QString &file, const QString &title)
{
    const QString kind = GetFileKind(file);
    if (IsVideoKind(kind)) {
        if (host.startVideo)
            host.startVideo(file, 2);
        return;
    }
    state.SelectedFile = file;
    if (kind == QLatin1String("jp2")) {
        // A copy of this tile's own, so two tiles never share a working file.
        const QString copy = file + QStringLiteral(".jpg");
        // If the conversion fails, SelectedFile keeps the jp2 path set above.
        if (ConvertPictureFile(file, copy, 100))
            state.SelectedFile = copy;
    }
    state.ViewerTitle = title;
    if (host.openViewer)
        host.openViewer();
}

bool saveTileCopy(AppState &state, const BoardHost &host, const QString &source, const QString &summary,
                  QWidget *owner)
{
    if (!QFileInfo(source).isFile() || !host.saveDialog)
        return false;
    // The kind comes from the source, and the bytes are copied unchanged whatever extension the
    // user types.
    const QString kind = GetFileKind(source);
    const QString chosen =
        host.saveDialog(SaveFilterForKind(state, kind), proposedSaveName(summary, kind), state.settings.LastPictureFolder, owner);
    if (chosen.isEmpty())
        return false;
    const QString folder = QFileInfo(chosen).absolutePath() + u'/';
    // Remembered before writing, so the next dialog starts in this folder even if the save fails.
    state.settings.LastPictureFolder = folder;
    state.settings.LastSaveFolder = folder;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || !WriteWholeFile(chosen, in.readAll())) {
        state.info(LanguageText(state, kTextPictureNotSavedAs, {QDir::toNativeSeparators(chosen)}));
        return false;
    }
    return true;
}

} // namespace digisites
