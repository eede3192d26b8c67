#pragma once

#include <QString>

namespace platform {
class Database;
}

// What the simulated device and modem hold: the data of a device after a sound write, made in a
// fresh working database the way the editors store it. PB dial-in with dial-in destinations and
// standby numbers; selection pattern 1 on weekdays 9:00-18:00 and on one specific day, pattern 2
// on holidays 10:00-16:00, answer-only the rest of the time. False with the reason when a store failed.
bool fillSimulatorData(platform::Database &db, QString *error);
