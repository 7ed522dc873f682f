#pragma once
// Page images: one page as a BMP, JPEG or GIF file, a range of pages as the frames of one GIF.
// Each writer shows its own message and answers 0 for success, else a small failure code.
#include "output/ExportTypes.h"

#include <QImage>

namespace korva {

// One page (SaveBMP, SaveJPG, SaveGIF): 0 written; 1 "Invalid resolution", "lack of memory"
// (through TExportUser::TellNoImage), "Error occurred (Drawing)" or the file could not be written
// ("Unable to write " + path, then ": " and why, as the output file tells it).
// The caller has asked the overwrite question.
int SavePageBMP(const std::vector<ROrvanePage*>& pages, const TOutputName& name, int pageIndex,
    const TExportOptions& options, TExportUser& user);
int SavePageJPG(const std::vector<ROrvanePage*>& pages, const TOutputName& name, int pageIndex,
    const TExportOptions& options, TExportUser& user);
int SavePageGIF(const std::vector<ROrvanePage*>& pages, const TOutputName& name, int pageIndex,
    const TExportOptions& options, TExportUser& user);

// Every complete page of the range as one frame of one GIF file, streamed frame by frame:
// 0 written; 1 empty range or a failure as above; 4 the user declined to overwrite.
int SaveGIFAnimation(const std::vector<ROrvanePage*>& pages, const TOutputName& name, const TPageRange& range,
    const TExportOptions& options, TExportUser& user);

// What the image writers say of a file they cannot write: "Unable to write PATH: why."
QString ImageOpenFailure(const QString& path, const QString& why);

// The quality the JPEG encoder gets for a track bar position: below 2 gives 1, at most 100.
int JpegQuality(int position);

} // namespace korva
