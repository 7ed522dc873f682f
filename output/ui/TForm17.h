#pragma once
// The "Export" dialog: format, page range, resolution, JPEG quality, animation and video
// options, the output folder and base name. Its "Output" writes the files through the export
// writers with progress after each page, then the dialog closes.
#include "output/ExportTypes.h"
#include "output/PageExport.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace korva {

class TKorvaHost;

class TForm17 : public QDialog {
    Q_OBJECT
public:
    TForm17(QWidget* owner, TKorvaHost& host);
    ~TForm17() override;

    void FormShow();
    // True when any entry is invalid; "Output" is enabled exactly when it is false.
    bool ValueCheck();
    // The suffix shown after the base name; sets Numbered.
    QString PageText();
    // The range as zero-based indices (last exclusive) and its page count; -1 when the range
    // entries are invalid ("Invalid page number" when one is not a number).
    int GetPageNumber(int& first, int& last, int& step);

    void RadioGroup1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void Edit2Change();
    void Edit3Change();
    void Edit4Change();
    void LabeledEditChange();
    void TrackBar1Change();
    void Edit5Change();
    void CheckBox1Click();
    void SpeedButton1Click();
    void Button1Click();
    void Button2Click();

    // The chosen format (the format list's index), -1 when none.
    int FormatIndex() const;
    void SetFormatIndex(int index);
    // The options as the writers read them from the controls.
    TExportOptions Options() const;

    // The compressor choice of a video; the compressor dialog unless replaced (tests).
    std::function<std::optional<TAviCompressor>()> ChooseCompressor;

    QGroupBox* GroupBox1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    std::vector<QRadioButton*> RadioGroup1Items;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QLabel* Label4 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLineEdit* LabeledEdit3 = nullptr;
    QLineEdit* LabeledEdit4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    QString OutputFolder;
    bool Numbered = false;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TRangeMode RangeMode() const;
    void ShowFolder();
    void EnableOutput();

    TKorvaHost& host_;
    QButtonGroup* formats_ = nullptr;
    QLabel* widthLabel_ = nullptr;
    bool shown_ = false;
    bool exporting_ = false;
    bool qualityFromText_ = false;
};

// The program's export dialog while it is open.

// File > Export > "Image ...": the dialog, shown modally over the owner.
void ShowExportDialog(QWidget* owner, TKorvaHost& host);

} // namespace korva
