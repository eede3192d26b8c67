#pragma once

#include "model/mdlReaders.h"

// The check every print button makes first: False, after "登録がないので印刷できません。", when the
// kind (a PrintCheckKind) has nothing registered to print.
bool gfnfCheckPrintData(int kind);
