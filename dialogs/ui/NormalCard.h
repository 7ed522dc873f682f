#pragma once
// The normal plot card of "Frame Settings": the horizontal parameter with its range, factor
// and offset, and the vertical-axis variables with their style, axes and selections.
#include "dialogs/ui/TForm2.h"

class QGroupBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace korva {

class TCheckBox;
class TColorBox;
class TLabeledEdit;
class TLineStyleList;
class TListBox;
class TMarkerList;
class TRadioButton;

class TNormalCard final : public TFrameCard {
    Q_OBJECT
public:
    explicit TNormalCard(TForm2& form);

    void FormShow() override;
    void Display(RFrameSetting& frame) override;
    void Store(RFrameSetting& frame) override;

    void DisplayScalarSetting();
    void StoreScalarSetting();

    void RadioButton4Click();
    void CheckBox3Click();
    void BitBtn5Click();
    void ListBox1Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn10Click();
    void ColorBox1Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void ComboBox3Click();

    QGroupBox* GroupBox1;
    TRadioButton* RadioButton4;
    TRadioButton* RadioButton5;
    TRadioButton* RadioButton6;
    TCheckBox* CheckBox3;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    TLabeledEdit* LabeledEdit2;
    TLabeledEdit* LabeledEdit3;
    QPushButton* BitBtn5;
    QGroupBox* GroupBox2;
    TListBox* ListBox1;
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QPushButton* BitBtn8;
    QPushButton* BitBtn10;
    TLabeledEdit* LabeledEdit4;
    TLabeledEdit* LabeledEdit5;
    QLabel* Label5;
    TColorBox* ColorBox1;
    TCheckBox* CheckBox1;
    TLineStyleList* ComboBox1;
    TCheckBox* CheckBox2;
    TMarkerList* ComboBox2;
    TLabeledEdit* LabeledEdit18;
    QLabel* Label2;
    QComboBox* ComboBox3;
    QLineEdit* Edit1;

private:
    SGraphSetting* Graph() const;
    SVaxisScalar* CurrentEntry() const;
    // The horizontal parameter as a bit: 1 t, 2 x, 4 y.
    int HorizontalBit() const;
    // The horizontal radios are free only while no variable is listed.
    void EnableHorizontalRadios();
};

} // namespace korva
