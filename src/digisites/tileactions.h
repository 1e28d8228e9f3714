#pragma once
// What both Digi-Sites boards do with a tile's file: show it (viewer or video
// player) and save a copy under a name the operator chooses.

#include <QString>

class AppState;
class QWidget;

namespace digisites {

struct BoardHost;

// Opens the tile file: a video in the player, anything else in the viewer
// (a JPEG 2000 tile through a JPEG copy of its own beside the tile file).
void openTileFile(AppState &state, const BoardHost &host, const QString &file, const QString &title);
// Proposes the trailer summary as the name and copies the file byte for byte;
// remembers the chosen folder. Returns whether a copy was written.
bool saveTileCopy(AppState &state, const BoardHost &host, const QString &source, const QString &summary,
                  QWidget *owner);

} // namespace digisites
