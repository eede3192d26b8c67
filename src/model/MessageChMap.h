#pragma once

// MessageChMap: the fixed purpose of every voice-message channel and the conversions by which a
// setting finds its channel.
constexpr int CH_GREETING = 1;
constexpr int CH_GUIDANCE = 2;
constexpr int CH_SELECT_REPEAT = 3;
constexpr int CH_END = 4;
constexpr int CH_HOLD_MUSIC = 5;
constexpr int CH_SENTAKU_FIRST = 6;
constexpr int CH_SENTAKU_LAST = 25;
constexpr int CH_DIRECT = 26;
constexpr int CH_TREE_FIRST = 27;
constexpr int CH_TREE_LAST = 208;
constexpr int CH_NO_ANSWER = 209;
constexpr int CH_BUSY = 210;
constexpr int CH_TRANS_REPEAT = 211;
constexpr int CH_TRANS_UNFIXED = 212;
constexpr int CH_TRANS_NOT_OUT = 213;
constexpr int CH_TRANSFERRING = 214;
constexpr int CH_CALL_FIRST = 215;
constexpr int CH_CALL_LAST = 225;
constexpr int CH_ARRIVAL_FIRST = 226;
constexpr int CH_ARRIVAL_LAST = 236;
constexpr int CH_CS_FIRST = 237;
constexpr int CH_CS_SECOND = 238;
constexpr int CH_SELECT_CALL = 239;
constexpr int CH_OUTOU_FIRST = 240;
constexpr int CH_OUTOU_LAST = 249;
constexpr int CH_VW_CALL = 250;
constexpr int CH_CS_VW_CALL = 251;
constexpr int CH_COUNT = 252;
constexpr int CH_NAMED_COUNT = 249;
constexpr int GUIDE_COUNT = 11;

namespace messagech {

// Channel of selection pattern n (1-20).
constexpr int sentaku(int pattern) { return pattern + 5; }
// Tree t (1-2): the first menu, first-level box g, second-level box (g, p).
constexpr int tree1(int tree) { return 27 + 91 * (tree - 1); }
constexpr int tree2(int tree, int g) { return 27 + 91 * (tree - 1) + g; }
constexpr int tree3(int tree, int g, int p) { return 37 + 91 * (tree - 1) + 9 * (g - 1) + (p - 1); }
// Call and arrival guidance index n (1-11) and their channels; 0 stands for none both ways.
constexpr int callChannel(int n) { return n ? 214 + n : 0; }
constexpr int arrivalChannel(int n) { return n ? 225 + n : 0; }
constexpr int callIndex(int channel) { return channel ? channel - 214 : 0; }
constexpr int arrivalIndex(int channel) { return channel ? channel - 225 : 0; }
constexpr bool isCallChannel(int ch) { return ch >= CH_CALL_FIRST && ch <= CH_CALL_LAST; }
constexpr bool isArrivalChannel(int ch) { return ch >= CH_ARRIVAL_FIRST && ch <= CH_ARRIVAL_LAST; }
// Answer-only message n (1-10): its channel and its operation-mode code.
constexpr int outou(int message) { return 239 + message; }
constexpr int outouMode(int message) { return 191 + message; }
constexpr int channelOfOutouMode(int mode) { return mode + 48; }
// The tab of the message channel screen that lists a channel.
int tabOfChannel(int ch);

} // namespace messagech
