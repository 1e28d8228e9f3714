#pragma once
// Hooks for the two-station test, off unless their environment variables are
// set. They let a test drive and watch a station that runs as its own
// process:
//
//   TALVO_TEST_STATE=FILE     the window's reception and RX-OK state, written
//                             to FILE (atomically) whenever it changes: one
//                             "name<TAB>value" line per item (see
//                             describeWindowState).
//   TALVO_TEST_MAP=1          once the RX-OK list holds a row, open the RX-OK
//                             map as the list's menu does; the state file then
//                             also describes the map (see describeMap).
//   TALVO_TEST_SEND=PICTURE   once the file TALVO_TEST_SEND_TRIGGER names
//   TALVO_TEST_SEND_TRIGGER=FILE  appears, load PICTURE as the item to send
//                             and press Tx, once.
//   TALVO_TEST_COMMANDS=FILE  a file the test appends commands to, one a
//                             line, each run once, in order, as the
//                             operator's presses would run them:
//                               send PATH   load PATH as the item to send,
//                                           then press Tx
//                               text TEXT   type TEXT on the Text page and
//                                           press its Transmit
//                               cq          press the CQ half of CQ/73
//                               page N      choose tab N
//
// Nothing else in the program reads these variables.

#include <QString>
#include <functional>

class MainWindow;
namespace maps {
class MapWindow;
}

namespace testhooks {

// The lines of the state file: "mode" (the mode label), "call", "rxde", "rxname", "rxok" (the RX-OK
// list's label), one "rxokrow" per RX-OK list row, one "onair" per on-air row.
QString describeWindowState(const MainWindow &w);

// The map's lines: "mapname" (the chosen map) and one "maplabel" per shown
// station label: its text, then its left, top, width and height in the map
// picture's pixels, separated by TABs. Nothing without a map.
QString describeMap(const maps::MapWindow *map);

struct MapHooks {
    // Opens the map when the RX-OK list holds a row; true once it did.
    std::function<bool()> open;
    // The map window, or null.
    std::function<const maps::MapWindow *()> window;
};

// Installs the hooks the environment asks for. `loadItem` makes a file the
// item to send, as the operator's load does.
void install(MainWindow &w, const std::function<void(const QString &path)> &loadItem, const MapHooks &map = {});

} // namespace testhooks
