#include "dialogs/ui/TForm21.h"

#include "dialogs/ContourArea.h"
#include "platform/NumberText.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace korva {

TForm21::TForm21(QWidget* owner, TKorvaHost& host, SContourSetting& frame, std::vector<int> elementScalars)
    : QDialog(owner)
    , host_(host)
    , frame_(frame)
    , elementScalars_(std::move(elementScalars))
{
    setWindowTitle(QStringLiteral("Contour area"));
    ApplyDialogLook(this, Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(321, 173);

    RadioButton1 = new TRadioButton(QStringLiteral("All elements"), this);
    RadioButton1->setGeometry(12, 8, 290, 18);
    RadioButton2 = new TRadioButton(QStringLiteral("Only elements in following condition;"), this);
    RadioButton2->setGeometry(12, 30, 290, 18);
    Panel1 = new QWidget(this);
    Panel1->setGeometry(24, 52, 289, 70);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setGeometry(0, 6, 80, 21);
    Label1 = new QLabel(QStringLiteral("<="), Panel1);
    Label1->setGeometry(84, 8, 16, 16);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setGeometry(102, 6, 85, 21);
    Label2 = new QLabel(QStringLiteral("<="), Panel1);
    Label2->setGeometry(191, 8, 16, 16);
    Edit2 = new QLineEdit(Panel1);
    Edit2->setGeometry(209, 6, 80, 21);
    CheckBox1 = new TCheckBox(QStringLiteral("Scale factor by applied elements only"), Panel1);
    CheckBox1->setGeometry(0, 38, 289, 18);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(150, 138, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setGeometry(238, 138, 75, 25);
    Button2->setAutoDefault(false);

    connect(RadioButton1, &TRadioButton::Click, this, &TForm21::RadioButton1Click);
    connect(RadioButton2, &TRadioButton::Click, this, &TForm21::RadioButton1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm21::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm21::Button2Click);
}

TForm21::~TForm21() = default;

void TForm21::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm21::FormShow()
{
    ComboBox1->clear();
    for (int variable : elementScalars_)
        ComboBox1->addItem(host_.GetScalarName(variable));
    if (frame_.areaVariable < 0)
        RadioButton1->SetChecked(true);
    else
        RadioButton2->SetChecked(true);
    ComboBox1->setCurrentIndex(ContourAreaEntry(frame_.areaVariable, elementScalars_));
    Edit1->setText(FloatToStr(frame_.areaMin));
    Edit2->setText(FloatToStr(frame_.areaMax));
    CheckBox1->SetChecked(frame_.areaScaleOnly != 0);
    Button1->setFocus();
}

void TForm21::RadioButton1Click()
{
    const bool condition = RadioButton2->Checked();
    for (QWidget* control : std::initializer_list<QWidget*> {Edit1, Label1, ComboBox1, Label2, Edit2, CheckBox1})
        control->setEnabled(condition);
}

void TForm21::Button1Click()
{
    SContourAreaInput input;
    input.allElements = RadioButton1->Checked();
    input.chosenEntry = ComboBox1->currentIndex();
    input.lower = Edit1->text();
    input.upper = Edit2->text();
    input.scaleOnly = CheckBox1->Checked();
    StoreContourArea(input, elementScalars_, frame_);
    accept();
}

void TForm21::Button2Click() { reject(); }

void ShowContourAreaDialog(QWidget* owner, TKorvaHost& host, SContourSetting& frame, std::vector<int> elementScalars)
{
    TScopedDialog<TForm21>(std::in_place, owner, host, frame, std::move(elementScalars)).Exec();
}

} // namespace korva
