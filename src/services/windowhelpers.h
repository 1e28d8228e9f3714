#pragma once
// Small window services shared by several windows: the monitor table, keeping
// a window above the others, the system's menu font, and counting open
// windows by name.
#include <QRect>
#include <QString>
#include <QVector>

class AppState;
class QWidget;

// Adds one monitor's full rectangle (not its work area) to AppState::Monitors;
// returns 1 so that an enumeration goes on.
int CollectMonitor(AppState &app, const QRect &monitor);
// Empties the monitor table and fills it with every screen, in the window
// system's order.
void EnumerateMonitors(AppState &app);

// Puts the window into the top-most band, or back to the top of the normal
// band, without moving or resizing it; the window is activated.
void SetTopmost(QWidget *window, bool topmost);

// Face name, bold, italic and point size of the system's menu font. When the
// font cannot be read the four values stay as the caller set them and a blank
// popup is shown.
void GetMessageFont(QString &faceName, bool &bold, bool &italic, float &size);
// Point size of a font given by its (negative) pixel height: height x -0.75,
// rounded to the nearest whole number, ties to even.
float FontPointsFromHeight(int height);
// A message box holding 200 blanks (the report of GetMessageFont's failure).
void ShowBlankPopup();

// Where a window of rect's size goes so that it covers none of `others`: its
// own place when that is clear, else the first clear place right of, below,
// left of or above one of them, kept inside `screen`; its own place when
// nowhere is clear.
QPoint clearOf(const QRect &rect, const QVector<QRect> &others, const QRect &screen);

// After a language change: every label, button, group box and window title of
// the open windows gets its text of the language now. A caption marked with
// its text number (MarkLanguageCaption) gets that text, a value after it (a
// count) kept; another one whose
// text is a whole text of the language before (blanks around it aside) gets
// the same text of the language now, when the texts of that wording all read
// alike now (one English wording may stand for two texts that another
// language words apart: such a caption must be marked, or captioned anew by
// its window). The blanks a window put around a caption stay. Other texts
// put together from parts are left to their windows. Returns how many were changed.
int RecaptionOpenWindows(const QStringList &before, const QStringList &now);

// Marks w's caption as text k of the language table, for RecaptionOpenWindows.
void MarkLanguageCaption(QWidget *w, int k);

// How many top-level windows named `name` (any case) are open; "" counts all.
// Looking creates nothing.
int CountOpenForms(const QString &name);
