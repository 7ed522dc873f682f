/*
 * A modal choice between full uncompressed frames and Motion JPEG with a quality from 1 to 100.
 * The slider and its label are enabled only while the Motion JPEG row is current, and ListChange
 * keeps the label's number in step with the slider. Choice reads both controls into a
 * TAviCompressor once the dialog is accepted.
 */
#include "output/ui/CompressorDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QVBoxLayout>

namespace korva {

TCompressorDialog::TCompressorDialog(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Compressor"));
    List = new QListWidget;
    List->addItem(QStringLiteral("Full Frames (Uncompressed)"));
    List->addItem(QStringLiteral("Motion JPEG"));
    List->setCurrentRow(0);
    // The list is sized to show exactly its two rows plus its frame, so it never scrolls.
    List->setFixedHeight(List->sizeHintForRow(0) * 2 + 2 * List->frameWidth() + 4);
    QualityLabel = new QLabel;
    Quality = new QSlider(Qt::Horizontal);
    Quality->setRange(1, 100);
    Quality->setValue(75);
    Quality->setPageStep(10);
    Quality->setTickInterval(10);
    Quality->setTickPosition(QSlider::TicksAbove);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* quality = new QHBoxLayout;
    quality->addWidget(QualityLabel);
    quality->addWidget(Quality, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Compressor:")));
    layout->addWidget(List);
    layout->addLayout(quality);
    layout->addWidget(buttons);
    connect(List, &QListWidget::currentRowChanged, this, &TCompressorDialog::ListChange);
    // The slider's changes go to ListChange as well, so the "Quality %1" label follows the slider.
    connect(Quality, &QSlider::valueChanged, this, &TCompressorDialog::ListChange);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Run once by hand so the enabled state and label match row 0 and quality 75 before any signal
    // has fired.
    ListChange();
    resize(300, sizeHint().height());
}

void TCompressorDialog::ListChange()
{
    const bool jpeg = List->currentRow() == 1;
    Quality->setEnabled(jpeg);
    QualityLabel->setEnabled(jpeg);
    QualityLabel->setText(QStringLiteral("Quality %1").arg(Quality->value()));
}

TAviCompressor TCompressorDialog::Choice() const
{
    TAviCompressor choice;
    // Row 1 is Motion JPEG; any other row, including -1 with nothing current, is uncompressed. The
    // quality is copied in either case.
    choice.kind = List->currentRow() == 1 ? TAviCompressor::MotionJpeg : TAviCompressor::Uncompressed;
    choice.quality = Quality->value();
    return choice;
}

std::optional<TAviCompressor> ChooseAviCompressor(QWidget* owner)
{
    TCompressorDialog dialog(owner);
    // The dialog lives on the stack, so Choice is read after exec while its controls still exist.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

} // namespace korva
