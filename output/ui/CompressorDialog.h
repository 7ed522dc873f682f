#pragma once
// The choice of how video frames are stored: full uncompressed frames, or Motion JPEG with a
// quality. Cancel means no video.
#include "output/ExportTypes.h"

#include <QDialog>

#include <optional>

class QListWidget;
class QSlider;
class QLabel;

namespace korva {

class TCompressorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCompressorDialog(QWidget* owner);

    // The compressor as chosen in the controls.
    TAviCompressor Choice() const;

    QListWidget* List = nullptr;
    QLabel* QualityLabel = nullptr;
    QSlider* Quality = nullptr;

private:
    void ListChange();
};

// Shows the dialog modally; nothing when the user cancelled.
std::optional<TAviCompressor> ChooseAviCompressor(QWidget* owner);

} // namespace korva
