#pragma once

// Items of the transfer-operation settings (tblTensouSetting.fldItemNo) read by the shared readers.
enum TensouItemNo : int {
    TS_OUTOU_CALL = 2,            // answer-only bell-time call
    TS_SENTAKU_BELL_CALL = 102,
    TS_SENTAKU_RING_TONE = 110,
    TS_DIRECT_RING_TONE = 209,
    TS_TREE_BELL_CALL = 302,
    TS_TREE_RING_TONE = 312,
    TS_CS_CALL_ACTION = 407,
    TS_CS_TRAFFIC_TALLY = 413,
};
