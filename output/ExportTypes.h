#pragma once
// What the page exports share: the formats, a page range, the options read from the export
// dialog, and the user on the other side of an export (questions, messages, progress and the
// video compressor choice), so that the writers run the same under the dialog, the headless
// renderer and the tests.
#include "platform/OutputTarget.h"
#include "platform/UiServices.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korva {

class ROrvanePage;

// The messages of the page writers (and of the clipboard copy of a page).
inline QString LackOfMemoryMessage() { return QStringLiteral("lack of memory"); }
inline QString DrawingErrorMessage() { return QStringLiteral("Error occurred (Drawing)"); }

// The export dialog's format list, in its order.
enum class TExportFormat { Bmp = 0, Jpeg = 1, PostScript = 2, Gif = 3, Avi = 4 };

// Pages first, first + step, ... below last (zero-based page indices).
struct TPageRange {
    int first = 0;
    int last = 0;
    int step = 1;

    // Number of pages in the range; 0 for an empty or invalid one.
    int Count() const;
    // Index of the n-th page of the range (n from 0 below Count()).
    int At(int n) const { return static_cast<int>(first + static_cast<long long>(n) * step); }
    // Progress after the page with index i: trunc((i - first + 1) / (last - first) x 100).
    int Percent(int i) const;
};

struct TExportOptions {
    int resolution = 96; // dots per inch of BMP, JPEG and GIF images
    int quality = 100; // JPEG quality as the track bar holds it, 0 to 100
    int width = 640; // video frame size and rate
    int height = 480;
    int fps = 30;
    QString title; // PostScript title: the base name as typed
};

// How video frames are stored.
struct TAviCompressor {
    enum Kind { Uncompressed, MotionJpeg };
    Kind kind = Uncompressed;
    int quality = 75; // Motion JPEG only, 1 to 100
};

class TExportUser {
public:
    virtual ~TExportUser() = default;
    // A plain message box.
    virtual void Tell(const QString& message) = 0;
    // A warning message dialog with the buttons.
    virtual TModalResult Ask(const QString& question, TMsgDlgButtons buttons) = 0;
    // After each page: the export's progress in percent, then one turn of the message loop.
    virtual void Progress(int percent) = 0;
    // The compressor of a video; nothing when the user cancelled.
    virtual std::optional<TAviCompressor> ChooseCompressor() = 0;
    // The image of page pageIndex (from 0) for the file path could not be made: refusal says why
    // where its size is beyond an image's limits, and is empty where memory ran out. A window's
    // user is told "lack of memory" for both.
    virtual void TellNoImage(const QString& path, int pageIndex, const QString& refusal);
};

// The user through the UI services; progress and the compressor choice come from whoever
// shows them (nothing and uncompressed frames when unset).
class TUiExportUser : public TExportUser {
public:
    void Tell(const QString& message) override;
    TModalResult Ask(const QString& question, TMsgDlgButtons buttons) override;
    void Progress(int percent) override;
    std::optional<TAviCompressor> ChooseCompressor() override;

    std::function<void(int)> onProgress;
    std::function<std::optional<TAviCompressor>()> onChooseCompressor;
};

// The page with index i when it exists and its display list is complete; else null. A page
// that a worker is still drawing is never replayed.
ROrvanePage* CompletePage(const std::vector<ROrvanePage*>& pages, int i);

// The overwrite question of one file: true when the file does not exist or the user answers OK.
bool MayWriteSingleFile(const QString& path, TExportUser& user);

} // namespace korva
