#pragma once
// The video player's start and probe run to their ends, for tests.
#include "services/flowwait.h"
#include "widgets/videoplayer.h"

inline VideoPlayer *startupWaited(AppState &state, const QString &url, int mTab, const PlayerHooks &hooks = {})
{
    const VideoStart started = flow::WaitFor(VideoPlayer::start(state, url, mTab, hooks));
    return started.playing ? VideoPlayer::current() : nullptr;
}

inline QSize mediaPictureSizeWaited(const QString &path, int timeoutMs = 5000)
{
    return flow::WaitFor(VideoPlayer::probePictureSize(path, timeoutMs));
}
