#pragma once
// Card2 of "Frame Settings": the parametric block of a frame. Curves pair a horizontal and a
// vertical variable at the successive values of the running parameter (t or x); a variable
// that also depends on the other parameter is drawn at one fixed grid value of it, chosen
// from a list the card fills from the store.
#include "dialogs/ui/TForm2.h"

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korva {

class TCheckBox;
class TColorBox;
class TLabeledEdit;
class TLineStyleList;
class TMarkerList;
class TRadioButton;

class TParametricCard final : public TFrameCard {
    Q_OBJECT
public:
    explicit TParametricCard(TForm2& form);

    void FormShow() override;
    void Display(RFrameSetting& frame) override;
    void Store(RFrameSetting& frame) override;
    void FormClose() override;

    void DisplayCurveSetting();
    void StoreCurveSetting();
    void CheckBox12Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void ComboBox8Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void ComboBox9Click() { ChooseVariable(horizontal_); }
    void ComboBox10Click() { ChooseVariable(vertical_); }
    void ComboBox14Click() { ChooseFixedValue(horizontal_); }
    void ComboBox15Click() { ChooseFixedValue(vertical_); }
    void CheckBox9Click();
    void CheckBox10Click();
    void ColorBox2Click();
    void ComboBox13Click();

    QGroupBox* GroupBox5 = nullptr;
    TRadioButton* RadioButton7 = nullptr;
    TRadioButton* RadioButton8 = nullptr;
    TCheckBox* CheckBox12 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    QPushButton* SpeedButton6 = nullptr;
    QPushButton* SpeedButton7 = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QComboBox* ComboBox8 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QPushButton* SpeedButton5 = nullptr;
    TLabeledEdit* LabeledEdit17 = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* ComboBox9 = nullptr;
    QComboBox* ComboBox14 = nullptr;
    TLabeledEdit* LabeledEdit13 = nullptr;
    TLabeledEdit* LabeledEdit14 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* ComboBox10 = nullptr;
    QComboBox* ComboBox15 = nullptr;
    TLabeledEdit* LabeledEdit15 = nullptr;
    TLabeledEdit* LabeledEdit16 = nullptr;
    QLabel* Label9 = nullptr;
    TColorBox* ColorBox2 = nullptr;
    TCheckBox* CheckBox9 = nullptr;
    TLineStyleList* ComboBox11 = nullptr;
    TCheckBox* CheckBox10 = nullptr;
    TMarkerList* ComboBox12 = nullptr;
    TLabeledEdit* LabeledEdit19 = nullptr;
    QLabel* Label10 = nullptr;
    QComboBox* ComboBox13 = nullptr;
    QLineEdit* Edit2 = nullptr;

private:
    // One side of a curve: its variable list, its fixed-value list and the grid values the
    // fixed-value list shows (held by the dialog).
    struct Side {
        QComboBox* variable;
        QComboBox* fixed;
        std::vector<RParam>* values;
        int* count;
        TLabeledEdit* factor;
        TLabeledEdit* offset;
        bool horizontal;
    };
    SParamCurve* CurrentCurve();
    RSelection& SelectionOf(SParamCurve& curve, const Side& side) const;
    // The running parameter as selected: 0 t, 1 x.
    int RunningParameter() const;
    void FillVariableLists();
    // Frees the side's grid values: the count is 0 and the list empty and disabled at once.
    void ReleaseFixedValues(const Side& side);
    // Fills the side's fixed-value list for its variable; false when the list stays disabled.
    bool RebuildFixedValues(const Side& side);
    void ChooseVariable(const Side& side);
    void ChooseFixedValue(const Side& side);
    void DisplaySide(const Side& side, int variable, const RSelection& selection, double factor, double offset);
    void StoreSide(const Side& side, SParamCurve& curve, int& variable, double& factor, double& offset);
    void EnableRunningParameter();

    Side horizontal_ {};
    Side vertical_ {};
};

} // namespace korva
