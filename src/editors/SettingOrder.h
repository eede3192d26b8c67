#pragma once

// Items of the settings catalogue (tblSetting) that the shared readers use: fldOrder values, and the
// fldSetNo of the unit rows that are addressed by serial number.
enum SettingOrder : int {
    SET_VW_TRANSFER = 1,         // unit row fldSetNo 1: voice-warp transfer, 0 off, 1 on
    SET_VW_NOANSWER_DEST = 1,    // unit row fldSetNo 3: voice-warp no-answer number in fldData
    SET_LINE_CONNECT = 30,       // per line: 1 一般回線, 2 ND回線
    SET_BELL_POLARITY = 80,      // per line: 0 no polarity check, 1 check
    SET_TRUNK_CONNECT = 300,     // per line, all alike: the connection type of the trunk lines
    SET_PB_DIALIN_DIGITS = 330,
    SET_MODEM_DIALIN_DIGITS = 331,
    SET_WAIT_DIALIN_DEST = 540,  // fldSetNo 1014: standby dial-in destinations, first in fldTEL1
};

enum SettingSetNo : int {
    SETNO_VW_TRANSFER = 1,
    SETNO_VW_NOANSWER_DEST = 3,
    SETNO_WAIT_DIALIN_DEST = 1014,
};

// Connection types of the trunk lines (SET_TRUNK_CONNECT).
enum TrunkConnectType : int {
    CONNECT_GENERAL = 0,
    CONNECT_NUMBER_DISPLAY = 1,
    CONNECT_PB_DIALIN = 2,
    CONNECT_MODEM_DIALIN = 3,
    CONNECT_GENERAL_HOOKING = 4,
    CONNECT_NUMBER_DISPLAY_HOOKING = 5,
};
