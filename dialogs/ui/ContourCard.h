#pragma once
// Card1 of "Frame Settings": the contour and vector block of a frame. The value generator
// ("Max. value", "Min. value", "# of division", "Add") belongs to no frame; the selections and
// the element filter are edited by their own dialogs straight in the working copy.
#include "dialogs/ui/TForm2.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace korva {

class TCheckBox;
class TLabeledEdit;

class TContourCard final : public TFrameCard {
    Q_OBJECT
public:
    explicit TContourCard(TForm2& form);

    void FormShow() override;
    void Display(RFrameSetting& frame) override;
    void Store(RFrameSetting& frame) override;

    void ComboBox4Click();
    void CheckBox5Click();
    void CheckBox6Click();
    void CheckBox7Click();
    void LabeledEdit9Change() { CheckBox7Click(); }
    void ListBox2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void CheckBox4Click();
    void SpeedButton3Click();
    void SpeedButton8Click();
    // The generator's bounds are usable: the maximum parses and, while the minimum is enabled,
    // the minimum parses too and is not above the maximum.
    bool IsAbleToAdd(const TLabeledEdit* maximum, const TLabeledEdit* minimum) const;

    // The variable of a combo's selected entry, -1 with none.
    static int SelectedVariable(const QComboBox* combo);

    QGroupBox* GroupBox3 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    TLabeledEdit* LabeledEdit7 = nullptr;
    TLabeledEdit* LabeledEdit8 = nullptr;
    TLabeledEdit* LabeledEdit20 = nullptr;
    TCheckBox* CheckBox5 = nullptr;
    QComboBox* ComboBox7 = nullptr;
    TCheckBox* CheckBox6 = nullptr;
    TCheckBox* CheckBox13 = nullptr;
    TCheckBox* CheckBox7 = nullptr;
    QLabel* Label5 = nullptr; // "Contour value"
    QListWidget* ListBox2 = nullptr;
    TLabeledEdit* LabeledEdit9 = nullptr;
    TLabeledEdit* LabeledEdit10 = nullptr;
    TLabeledEdit* LabeledEdit11 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QPushButton* SpeedButton8 = nullptr;
    TCheckBox* CheckBox8 = nullptr;
    TCheckBox* CheckBox11 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    TCheckBox* CheckBox4 = nullptr;
    QLabel* Label6 = nullptr; // "Horizontal"
    QComboBox* ComboBox5 = nullptr;
    QLabel* Label11 = nullptr; // "Vertical"
    QComboBox* ComboBox6 = nullptr;
    TLabeledEdit* LabeledEdit6 = nullptr;
    TLabeledEdit* LabeledEdit12 = nullptr;

private:
    // The integer in "# of division"; -1 when it is empty or no integer.
    int Divisions() const;
    void ApplyGeneratorRules();
};

} // namespace korva
