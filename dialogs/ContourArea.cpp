/*
 * Turns the contour area dialog's fields into a frame's element filter, and finds the list entry a
 * stored filter shows. Both functions rely on elementScalars holding the element variables in the
 * list's entry order.
 */
#include "dialogs/ContourArea.h"

#include "platform/NumberText.h"

#include <algorithm>

namespace korva {

void StoreContourArea(const SContourAreaInput& input, const std::vector<int>& elementScalars, SContourSetting& frame)
{
    if (input.allElements)
        frame.areaVariable = -1;
    else if (input.chosenEntry >= 0 && input.chosenEntry < static_cast<int>(elementScalars.size()))
        frame.areaVariable = elementScalars[static_cast<size_t>(input.chosenEntry)];
    // StrToFloatDef returns the default when the text does not parse, so an empty bound leaves
    // that side open.
    frame.areaMin = StrToFloatDef(input.lower, kOpenRangeMin);
    frame.areaMax = StrToFloatDef(input.upper, kOpenRangeMax);
    frame.areaScaleOnly = input.scaleOnly ? 1 : 0;
}

int ContourAreaEntry(int areaVariable, const std::vector<int>& elementScalars)
{
    if (areaVariable < 0)
        return 0;
    const auto it = std::find(elementScalars.begin(), elementScalars.end(), areaVariable);
    return it == elementScalars.end() ? -1 : static_cast<int>(it - elementScalars.begin());
}

} // namespace korva
