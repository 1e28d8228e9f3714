#pragma once
// The panes the main window is composed of. The main window creates them,
// places them from its layout and hands this set to the subsystems that show
// things in them (the station link); those use the panes' setters and
// signals.

#include "blockpanel.h"
#include "controlcolumn.h"
#include "cq73page.h"
#include "picturepanes.h"
#include "statuspanel.h"
#include "textpage.h"

struct Panes {
    RxFrame *rxFrame = nullptr;       // frRx
    TxFrame *txFrame = nullptr;       // frTx
    OnAirFrame *onAirFrame = nullptr; // frOnAir
    RxPane *rx = nullptr;             // picRx
    TxPane *tx = nullptr;             // picTx
    Cq73Page *cq73 = nullptr;         // picCQ
    TextPage *text = nullptr;         // picTxText
    StatusPanel *status = nullptr;    // picMsg
    BlockPanel *block = nullptr;      // picBlock
};
