#pragma once
// Chooses the multimedia backend before anything of Qt Multimedia starts:
// GStreamer, which plays the program's mp4, mpg and avi items with Debian's
// gstreamer1.0-libav and -plugins-good. A backend chosen in QT_MEDIA_BACKEND
// by the user is kept. Call it at the top of main().
void selectMediaBackend();
