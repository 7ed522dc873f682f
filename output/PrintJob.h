#pragma once
// The print job: chosen pages replayed on the printer as one job, one sheet each at the
// printer's resolution. Printing to a file follows the rules of every file the program writes.
#include <functional>
#include <vector>

class QPrinter;

namespace korva {

class ROrvanePage;
struct TOutputName;

// The page is replayed unscaled from the corner of the sheet, so the sheet that the printer
// set-up chose is the whole canvas, its margins included.
void UseWholeSheet(QPrinter& printer);

// Replays the pages (indexes into pages) on the printer as one job titled "Orvane", one sheet
// each from the sheet's corner, skipping pages that are not complete. Returns the number of
// sheets printed; a page whose replay fails shows "Print error" and the job goes on. A job that
// cannot start or does not end well (no printer or file chosen, a file that cannot be written,
// memory that runs out) says why, returns 0 and leaves the printer's settings as they were and
// free to change.
// Printing to a file refuses what the program's other writers refuse (FIFOs, folders, links
// that are not to be followed) and replaces the file only with the whole job: the PDF is
// written into the file that was opened for it (a new file beside the old one, the waiting
// content of a file written in place or of a stream), never into a file opened again by name.
// A failed job leaves the old file as it was and nothing else; so does a killed one wherever the
// system makes the new file without a name. file, when given, holds the walk of the printer's file
// name made once by the caller, which the job writes through.
int PrintPages(QPrinter& printer, const std::vector<ROrvanePage*>& pages, const std::vector<int>& indexes,
    const TOutputName* file = nullptr);

// For tests: runs as the job begins each page, with the page's index, before the sheet is
// started, and with -1 in the first write of a file's job as it is ended; a std::bad_alloc
// thrown there stands for memory running out in the printer. An empty function removes it.
void SetPrintPageHook(std::function<void(int index)> hook);

} // namespace korva
