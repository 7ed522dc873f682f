#include "pages/IndexSort.h"

namespace korva {

namespace {

// Heap sort of the index array; greater(a, b) says whether the key at index a comes after
// the key at index b.
template <class Greater> void HeapSortIndex(DynamicArray<int>& index, Greater greater)
{
    const int n = index.Length();
    if (n < 2)
        return;
    int l = n / 2 + 1;
    int ir = n;
    for (;;) {
        int r;
        if (l > 1) {
            --l;
            r = index[l - 1];
        } else {
            r = index[ir - 1];
            index[ir - 1] = index[0];
            if (--ir == 1) {
                index[0] = r;
                return;
            }
        }
        int i = l;
        int j = 2 * l;
        while (j <= ir) {
            if (j < ir && greater(index[j], index[j - 1]))
                ++j;
            if (greater(index[j - 1], r)) {
                index[i - 1] = index[j - 1];
                i = j;
                j *= 2;
            } else {
                break;
            }
        }
        index[i - 1] = r;
    }
}

} // namespace

void hsort(DynamicArray<int> index, const double* keys, double sign)
{
    HeapSortIndex(index, [&](int a, int b) { return keys[a] * sign > keys[b] * sign; });
}

} // namespace korva
