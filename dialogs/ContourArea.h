#pragma once
// What "OK" of the contour area dialog stores: the element filter of a contour frame.
#include "plots/RFrameSetting.h"

#include <QString>

#include <vector>

namespace korva {

struct SContourAreaInput {
    bool allElements = true;
    int chosenEntry = -1; // entry of the variable list, -1 none
    QString lower;
    QString upper;
    bool scaleOnly = false;
};

// Writes the four filter fields: the variable -1 for all elements, else the element variable
// of the chosen entry; with no entry chosen the stored variable stays. Bounds that do not
// parse fall back to the open ends -1e35 and 1e35; they are not compared.
void StoreContourArea(const SContourAreaInput& input, const std::vector<int>& elementScalars, SContourSetting& frame);

// The entry of the stored variable in the list of element variables: 0 while the frame has
// no filter, -1 when the variable is not among them.
int ContourAreaEntry(int areaVariable, const std::vector<int>& elementScalars);

} // namespace korva
