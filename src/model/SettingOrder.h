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
    SET_OPEN_CODE = 2,           // unit row fldSetNo 5: remote-maintenance open code in fldData
    SET_MODEM_INPUT = 41,
    SET_ORDER50 = 50,
    SET_DIAL_KIND = 40,
    SET_DT_DETECT = 60,
    SET_DT_OFF_DELAY = 70,
    SET_BELL_ON_DETECT = 90,
    SET_BELL_OFF_DETECT = 100,
    SET_BELL_OFF_CONFIRM = 110,
    SET_STANDBY_ANSWER = 120,
    SET_HANGUP_DELAY = 130,
    SET_BUSY_METHOD = 140,
    SET_BUSY_MODE = 150,
    SET_BUSY_ON_DELAY = 160,
    SET_BUSY_OFF_DELAY_ML = 170,
    SET_BUSY_OFF_DELAY_BA = 180,
    SET_CPC_DETECT = 190,
    SET_HANGUP_POLARITY = 200,
    SET_ANSWER_DETECT = 210,
    SET_VOICE_DETECT_TIME = 211,
    SET_VOICE_OFF_DELAY = 212,
    SET_VOICE_DETECT_COUNT = 213,
    SET_OFFHOOK_IN_BELL = 220,
    SET_ONHOOK_CONFIRM = 230,
    SET_TEL_LINE_NOISE = 240,
    SET_MESSAGE_DELAY = 250,
    SET_DIGIT_INTERVAL = 260,
    SET_HOOKING_TIME = 270,
    SET_CHASE_INTERVAL = 280,
    SET_PBX_RECALL_BELL = 290,
    SET_LINE_BLOCK_TIME = 310,
    SET_VW_METHOD = 320,
    SET_CALL_RESTRICT = 332,
    SET_RESTRICT_ON_TIME = 333,
    SET_RESTRICT_OFF_TIME = 334,
    SET_HOOK_DT_BUSY = 335,
    SET_HOOK_BACK_TIME = 336,
    SET_CALL_BAN_AFTER_RELEASE = 337,
    SET_TALLY_HOUR = 340,
    SET_TALLY_DAY = 350,
    SET_TALLY_WEEK = 360,
    SET_TALLY_MONTH = 370,
    SET_TALLY_START_HOUR = 380,
    SET_TALLY_OVERWRITE = 390,
    SET_UNIT_IMMEDIATE_ANSWER = 400,
    SET_UNIT_IMMEDIATE_ABANDON = 410,
    SET_UNIT_ANSWER_AFTER = 420,
    SET_UNIT_ABANDON_AFTER = 430,
    SET_UNIT_TRAFFIC_ANSWER = 440,
    SET_UNIT_TRAFFIC_ABANDON = 441,
    SET_TIME_ADJUST = 450,
    SET_OUTPUT_TERMINAL = 460,
    SET_WAIT_DIALIN_TIME = 550,
    SET_LINE_USE = 560,
    SET_MANUAL_MODE = 570,
    SET_FAN_START_TEMP = 580,
    SET_FAN_STOP_TEMP = 590,
    SET_TEMP_ALARM_START = 600,
    SET_TEMP_ALARM_STOP = 610,
    SET_FAN_PERIODIC = 620,
    SET_FAN_FAULT_NOTICE = 630,
    SET_DISP_IVR = 640,
    SET_DISP_SENTAKU = 641,
    SET_DISP_TREE = 642,
    SET_DISP_DIRECT = 643,
    SET_DISP_MUZYOUKEN = 644,
    SET_DISP_IMMEDIATE = 645,
    SET_DISP_646 = 646,
    SET_DISP_CS_ANSWER = 647,
    SET_DISP_CS_ABANDON = 648,
    SET_DISP_OUTOU = 649,
    SET_DISP_OTHER = 650,
    SET_HOOK_CUT_TIMING = 651,
    SET_HOOK_CUT_DELAY = 652,
    SET_ONHOOK_CONFIRM_MODE = 653,
    SET_TEL_LINE_SWITCH = 654,
};

// Row families of tblSetting (fldSetType).
enum SettingType : int {
    SETTYPE_UNIT = 1,
    SETTYPE_LINE = 2,
    SETTYPE_SYSTEM = 3,
    SETTYPE_TALLY_DISPLAY = 4,
    SETTYPE_LINE_USE = 7,
    SETTYPE_MANUAL_MODE = 8,
};

enum SettingSetNo : int {
    SETNO_VW_TRANSFER = 1,
    SETNO_VW_SILENCE = 2,
    SETNO_VW_NOANSWER_DEST = 3,
    SETNO_LT_THROUGH = 4,
    SETNO_OPEN_CODE = 5,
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
