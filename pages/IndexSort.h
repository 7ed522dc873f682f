#pragma once
#include "platform/DynamicArray.h"

namespace korva {

// Heap sort of a shared index array so that keys[index[0]] * sign <= keys[index[1]] * sign <= ...
void hsort(DynamicArray<int> index, const double* keys, double sign);

} // namespace korva
