#pragma once
// Where the own-call picture lives: "<callsign>.jpg" in the data folder, the
// callsign escaped as on the shared server so that no character of it (the
// "/" of a portable call) can make the name a path.

#include <QString>

class AppState;

// "" when the station has no callsign.
QString OwnCallPicturePath(const AppState &app);
