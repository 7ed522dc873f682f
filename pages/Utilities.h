#pragma once
// Small helpers of the drawing-page library: the program's version number, index sorts, the
// token scanner of the script editor, and two numeric helpers.
#include "platform/DynamicArray.h"

#include <QString>

namespace korva {

// The program's version as major * 1000000 + minor * 10000 + release * 100 + build.
int VersionInfo(const QString& file);

// Sorts the shared index array so that keys[index[0]] * sign <= keys[index[1]] * sign <= ...
void hsort(DynamicArray<int> index, const double* keys, double sign);
// The same with text keys compared without regard to case; ascending when sign > 0.
void hsort(DynamicArray<int> index, const QString* keys, double sign);
void bsort(DynamicArray<int> index, const double* keys, double sign);

// The token that starts at the 0-based position, its kind, and the position after it; -1
// with an empty token and kind 1000 at or beyond the end of the text.
int getToken(const QString& text, int position, QString& token, int* kind);
int getNumber(const QString& text, int position, int* kind, int afterPoint, int inExponent);

double round45(double value, int digits);
void gradient(const double* x, const double* y, const double* f, double& gx, double& gy);

} // namespace korva
