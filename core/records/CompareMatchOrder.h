#pragma once

#include "CompareMatchInfo.h"

// The order of a comparison result, in which the comparison hands it over and
// the connection tree takes it: parent MAC byte-wise unsigned (a shorter MAC
// first when it is the other's beginning), then port as an unsigned 32-bit
// number, so -1 comes last.
bool TreeOrder(const CompareMatchInfo &a, const CompareMatchInfo &b);
