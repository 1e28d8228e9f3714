/*
 * Starts a wave file in a sound effect object that deletes itself once playback stops.
 */
#include "sound.h"

#include "appstate.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

void PlaySound(const AppState &state, const QString &fileName, QObject *parent)
{
    const QString wav = state.assetPath(fileName);
    if (!QFile::exists(wav))
        return;
    auto *sound = new QSoundEffect(parent);
    sound->setSource(QUrl::fromLocalFile(wav));
    // The signal also fires when playback begins, hence the check.
    QObject::connect(sound, &QSoundEffect::playingChanged, sound, [sound] {
        if (!sound->isPlaying())
            sound->deleteLater();
    });
    sound->play();
}
