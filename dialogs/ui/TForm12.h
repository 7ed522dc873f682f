#pragma once
// The axis scale dialog: one axis of the frame being edited in "Frame Settings" (the
// horizontal axis of a normal plot, the vertical axis of one of its variables or the choice
// to share another variable's axis, or an axis of a parametric plot), with a live preview of
// the axis. It writes the working copy only on "OK", and only when every field converts.
#include "dialogs/AxisScale.h"
#include "plots/RFrameSetting.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QPushButton;

namespace korva {

class TCanvas;
class TCheckBox;
class TKorvaHost;
class TLabeledEdit;
class TDrawBox;

// Which axis the dialog edits.
inline constexpr int kHorizontalAxisMode = -1; // a normal plot's horizontal axis
inline constexpr int kParametricHorizontalMode = -2;
inline constexpr int kParametricVerticalMode = -3;
// A mode n >= 0 edits the axis that vertical-axis variable n draws against.

class TForm12 : public QDialog {
    Q_OBJECT
public:
    TForm12(QWidget* owner, TKorvaHost& host);
    ~TForm12() override;

    void FormShow();
    void SetVaxisName();
    void CheckBox6Click();
    void CheckBox1Click();
    void LabeledEdit1Change();
    void PaintBox1Paint(TCanvas& canvas);
    void Button1Click();
    void Button2Click();

    // The fields as they stand.
    TAxisFields Fields() const;

    // Set by the opener before showing.
    int AxisMode = kHorizontalAxisMode;
    SGraphSetting* GraphSetting = nullptr;
    SAxisSetting* AxisSetting = nullptr;
    // The verticals index of each ComboBox1 entry.
    std::vector<int> SameAxisList;

    TCheckBox* CheckBox6 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    TLabeledEdit* LabeledEdit1 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TCheckBox* CheckBox2 = nullptr;
    TCheckBox* CheckBox3 = nullptr;
    TCheckBox* CheckBox4 = nullptr;
    TCheckBox* CheckBox5 = nullptr;
    TLabeledEdit* LabeledEdit2 = nullptr;
    TLabeledEdit* LabeledEdit3 = nullptr;
    TLabeledEdit* LabeledEdit4 = nullptr;
    TLabeledEdit* LabeledEdit5 = nullptr;
    TLabeledEdit* LabeledEdit6 = nullptr;
    TDrawBox* PaintBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool VerticalMode() const;
    void EnableAxisControls(bool enabled);
    QString VariableName(int variable) const;

    TKorvaHost& host_;
    bool shown_ = false;
};

// Opens the dialog on an axis of the frame being edited; true when "OK" stored it. The graph
// block is needed for the normal plot's modes (-1 and n >= 0), the axis block for -2 and -3.
bool ShowAxisScale(QWidget* owner, TKorvaHost& host, int mode, SGraphSetting* graph, SAxisSetting* axis);

} // namespace korva
