/*
 * Compacts in place: each highlighted row is copied to the next front slot, then the vector is cut
 * to the kept count.
 */
#include "dialogs/VariablePicker.h"

namespace korva {

void KeepHighlightedRows(std::vector<SSelectedScalar>& rows, const std::vector<bool>& highlighted)
{
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i < highlighted.size() && highlighted[i]) {
            if (kept != i)
                rows[kept] = rows[i];
            ++kept;
        }
    }
    rows.resize(kept);
}

} // namespace korva
