#pragma once

#include "model/mdlReaders.h"

#include <functional>

// The check every print button makes first: False, after "登録がないので印刷できません。", when the
// kind (a PrintCheckKind) has nothing registered to print.
bool gfnfCheckPrintData(int kind);

// The number of devices in the device list, for the device-list kind. The device list, above the
// registration, installs it; until then the list counts as empty.
void setDeviceCountSource(std::function<int()> source);
