#pragma once
// Notification sounds: a wave file of the program's assets (the user's copy in
// the data folder wins), played without waiting. A missing file plays nothing.
#include <QString>

class AppState;
class QObject;

void PlaySound(const AppState &state, const QString &fileName, QObject *parent);
