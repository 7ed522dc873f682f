#pragma once
// Which pages the print dialog prints: the current page, all of them, a range of page
// numbers or those picked on their thumbnails, and whether "Print" can be pressed.
#include <QString>

#include <vector>

namespace korva {

// Modes as the radio buttons' tags number them.
enum TPrintMode : int { kPrintCurrent = 0, kPrintAll = 1, kPrintRange = 2, kPrintPicked = 3 };

class TPrintChoice {
public:
    explicit TPrintChoice(int pageCount = 0);

    int PageCount() const { return static_cast<int>(chosen_.size()); }
    bool Chosen(int page) const;
    // The number of chosen pages; "Print" is enabled exactly when it is above 0.
    int NeedPrint() const;
    bool CanPrint() const { return NeedPrint() > 0; }

    // Applies a mode. activePage is the current page's index (-1 none); from and to are the
    // range's texts (page numbers from 1, clamped to the pages there are). A range with an
    // empty or unreadable end chooses nothing.
    void ApplyMode(int mode, int activePage, const QString& from, const QString& to);
    // Drops a chosen page, chooses one that is not.
    void Toggle(int page);
    void Set(int page, bool chosen);

    // The chosen pages among the complete ones, in page order.
    std::vector<int> PagesToPrint(const std::vector<bool>& complete) const;

private:
    std::vector<bool> chosen_;
};

// A page number typed into a range field, clamped to 1..pageCount; false when the text holds
// no digits or anything besides them.
bool RangePageNumber(const QString& text, int pageCount, int& number);

} // namespace korva
