#pragma once
// The "Preference" dialog: start-up window size, drawing threads, data store capacity, the four
// page fonts, the curve line width and the contour and vector pens. "OK" puts the values into
// the main window, stores them for the next start and asks for the pages to be rebuilt.
#include "output/Preferences.h"
#include "platform/Canvas.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace korva {

class TKorvaHost;

class TForm19 : public QDialog {
    Q_OBJECT
public:
    TForm19(QWidget* owner, TKorvaHost& host);
    ~TForm19() override;

    void FormShow();
    void FormClose();
    void DisplayFont(int k);
    void FontComboChange();
    void BoldClick();
    void ItalicClick();
    void DisplayColoredButton(QToolButton* button, TColor color);
    void RadioButton1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The change handlers of the number fields: "OK" is enabled while every field holds a
    // value in its range.
    void Edit1Change() { UpdateOkButton(); }
    void LabeledEdit1Change() { UpdateOkButton(); }
    void LabeledEdit2Change() { UpdateOkButton(); }
    void LabeledEdit3Change() { UpdateOkButton(); }
    void LabeledEdit4Change() { UpdateOkButton(); }
    void LabeledEdit5Change() { UpdateOkButton(); }
    void Button3Click();
    void Button1Click();
    void Button2Click() { reject(); }

    // What the dialog holds now.
    TPreferenceTexts Texts() const;

    TColor ContourColor = 0;
    TColor VectorColor = 0;
    // The font rows, created when the dialog is shown and freed when it closes; row k edits
    // font k+1.
    QLabel* FontLabel[4] = {};
    QComboBox* FontCombo[4] = {};
    QCheckBox* BoldCheck[4] = {};
    QCheckBox* ItalicCheck[4] = {};
    QLineEdit* PSFontEdit[4] = {};

    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* LabeledEdit1Label = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QLabel* LabeledEdit2Label = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* LabeledEdit3Label = nullptr;
    QLineEdit* LabeledEdit3 = nullptr;
    QLabel* LabeledEdit4Label = nullptr;
    QLineEdit* LabeledEdit4 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* LabeledEdit5Label = nullptr;
    QLineEdit* LabeledEdit5 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void UpdateOkButton();
    int SenderTag() const;

    TKorvaHost& host_;
};

// File > "Preference ...": creates the dialog, shows it modally and releases it.
// True when the pages are to be rebuilt. Refused (false) while a page build or an import runs,
// whose threads read what the dialog changes.
bool ShowPreferenceDialog(QWidget* owner, TKorvaHost& host);

} // namespace korva
