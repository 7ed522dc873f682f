#pragma once
// Scale, colour and number helpers shared by every plotter. Stateless and safe to call from
// several page-building threads at once.
#include "plots/RFrameSetting.h"

#include <QString>

namespace korva {

// Chooses an axis scale with steps of 1, 2 or 5 times a power of ten that covers min..max in
// about `divisions` major intervals (log non-zero: the numbers are decimal exponents). A
// reversed range is put in order first. Input that gives no finite scale (a non-finite bound,
// no positive value on a logarithmic axis, divisions below 1) is refused: the result is false
// and out holds a plain 0..1 scale (one decade on a logarithmic axis), so a caller that ignores
// the result still draws sane ticks.
bool AutoScaling(double min, double max, int log, int divisions, RScaleData* out);

// Colour of a fraction 0..1: grey scale when |mode| is 1, else blue-cyan-green-yellow-red.
void FloatToColor(int mode, double v, double& r, double& g, double& b);

// Short label text of a number ("%.8g", magnitudes below 1e-35 as 0).
QString GeneralFormat(double v);

} // namespace korva
