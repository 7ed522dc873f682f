#pragma once
// "Contour area": the element filter of a contour and vector frame. Either every element is
// drawn, or only those whose value of one element variable lies between two bounds.
#include "plots/RFrameSetting.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace korva {

class TCheckBox;
class TKorvaHost;
class TRadioButton;

class TForm21 : public QDialog {
    Q_OBJECT
public:
    // frame: the contour block written on "OK"; elementScalars: the variables defined on
    // elements, in variable order (entry k of the list is elementScalars[k]).
    TForm21(QWidget* owner, TKorvaHost& host, SContourSetting& frame, std::vector<int> elementScalars);
    ~TForm21() override;

    void FormShow();
    void RadioButton1Click();
    void Button1Click();
    void Button2Click();

    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    QWidget* Panel1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TKorvaHost& host_;
    SContourSetting& frame_;
    std::vector<int> elementScalars_;
    bool shown_ = false;
};

// The "Area" button: the dialog for the frame, modal, then released.
void ShowContourAreaDialog(QWidget* owner, TKorvaHost& host, SContourSetting& frame, std::vector<int> elementScalars);

} // namespace korva
