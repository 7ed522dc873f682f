/*
 * Keeps one chosen flag per page and derives the print set from it. ApplyMode resets the flags for
 * the current, all and range modes and leaves them as they are for picked pages. Set and Toggle
 * change single pages, and PagesToPrint filters the chosen pages by completeness. Every method
 * here ignores a page index outside the page count.
 */
#include "output/PrintChoice.h"

#include <algorithm>

namespace korva {

// A negative count gives a choice with no pages.
TPrintChoice::TPrintChoice(int pageCount)
    : chosen_(static_cast<size_t>(std::max(pageCount, 0)), false)
{
}

bool TPrintChoice::Chosen(int page) const
{
    return page >= 0 && page < PageCount() && chosen_[static_cast<size_t>(page)];
}

int TPrintChoice::NeedPrint() const { return static_cast<int>(std::count(chosen_.begin(), chosen_.end(), true)); }

void TPrintChoice::Set(int page, bool chosen)
{
    if (page >= 0 && page < PageCount())
        chosen_[static_cast<size_t>(page)] = chosen;
}

void TPrintChoice::Toggle(int page) { Set(page, !Chosen(page)); }

void TPrintChoice::ApplyMode(int mode, int activePage, const QString& from, const QString& to)
{
    const int n = PageCount();
    switch (mode) {
    case kPrintCurrent:
        std::fill(chosen_.begin(), chosen_.end(), false);
        Set(activePage, true);
        break;
    case kPrintAll:
        std::fill(chosen_.begin(), chosen_.end(), true);
        break;
    // A range whose start lies after its end chooses nothing; with 5 pages, "2" to "9" clamps to
    // 2..5 and chooses indexes 1 to 4.
    case kPrintRange: {
        std::fill(chosen_.begin(), chosen_.end(), false);
        int a = 0;
        int b = 0;
        if (RangePageNumber(from, n, a) && RangePageNumber(to, n, b))
            for (int page = a; page <= b; ++page)
                Set(page - 1, true);
        break;
    }
    default: // picked on the thumbnails: the choice stays
        break;
    }
}

// Pages past the end of complete count as not complete.
std::vector<int> TPrintChoice::PagesToPrint(const std::vector<bool>& complete) const
{
    std::vector<int> pages;
    for (int i = 0; i < PageCount(); ++i)
        if (chosen_[static_cast<size_t>(i)] && static_cast<size_t>(i) < complete.size()
            && complete[static_cast<size_t>(i)])
            pages.push_back(i);
    return pages;
}

// "0" clamps up to 1, and "007" reads as 7.
bool RangePageNumber(const QString& text, int pageCount, int& number)
{
    if (text.isEmpty() || pageCount < 1)
        return false;
    long long value = 0;
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
        // Anything past the page count clamps to it, however many digits follow.
        value = std::min<long long>(value * 10 + (ch.unicode() - u'0'), 1000000000LL);
    }
    number = static_cast<int>(std::clamp<long long>(value, 1, pageCount));
    return true;
}

} // namespace korva
