/*
 * Edits the element filter of one contour and vector frame. The constructor builds the two radios,
 * the indented condition panel (lower bound, variable, upper bound, scale check box) and
 * OK/Cancel. On the first show that the program itself triggers, FormShow fills the variable list
 * and the controls from frame_. Both radios feed one handler, which enables the condition
 * controls. Only OK writes anything: it hands the raw control values to StoreContourArea, which
 * updates frame_. ShowContourAreaDialog runs the dialog modally.
 */
#include "dialogs/ui/TForm21.h"

#include "dialogs/ContourArea.h"
#include "platform/NumberText.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korva {

// frame_ is a reference to the caller's contour block, so the block must outlive the dialog;
// elementScalars is moved in and stays fixed while the dialog is open.
TForm21::TForm21(QWidget* owner, TKorvaHost& host, SContourSetting& frame, std::vector<int> elementScalars)
    : QDialog(owner)
    , host_(host)
    , frame_(frame)
    , elementScalars_(std::move(elementScalars))
{
    setWindowTitle(QStringLiteral("Contour area"));
    ApplyDialogLook(this, Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    RadioButton1 = new TRadioButton(QStringLiteral("All elements"), this);
    RadioButton2 = new TRadioButton(QStringLiteral("Only elements in following condition;"), this);
    Panel1 = new QWidget(this);
    Edit1 = new TEdit(Panel1);
    Label1 = new QLabel(QStringLiteral("<="), Panel1);
    ComboBox1 = new QComboBox(Panel1);
    Label2 = new QLabel(QStringLiteral("<="), Panel1);
    Edit2 = new TEdit(Panel1);
    CheckBox1 = new TCheckBox(QStringLiteral("Scale factor by applied elements only"), Panel1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    // Without autoDefault, a focused Cancel does not take over Enter, so Enter always means OK.
    Button2->setAutoDefault(false);

    // lower <= variable <= upper, and the scale choice under it, indented under its radio.
    auto* condition = new QHBoxLayout;
    condition->addWidget(Edit1, 1);
    condition->addWidget(Label1);
    condition->addWidget(ComboBox1, 1);
    condition->addWidget(Label2);
    condition->addWidget(Edit2, 1);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(12, 0, 0, 0);
    panel->addLayout(condition);
    panel->addWidget(CheckBox1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 10);
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    layout->addWidget(Panel1);
    layout->addStretch(1);
    layout->addLayout(ButtonRow({Button1, Button2}));
    FixDialogSize(this, QSize(321, 173));

    // Both radios share one handler because it reads RadioButton2's state, so a click on either
    // one decides the panel's enabled state.
    connect(RadioButton1, &TRadioButton::Click, this, &TForm21::RadioButton1Click);
    connect(RadioButton2, &TRadioButton::Click, this, &TForm21::RadioButton1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm21::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm21::Button2Click);
}

TForm21::~TForm21() = default;

void TForm21::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window, and
    // shown_ blocks repeated shows. Together they make FormShow run exactly once, on the first
    // show that exec triggers.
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
    // A negative areaVariable means no filter is stored.
    if (frame_.areaVariable < 0)
        RadioButton1->SetChecked(true);
    else
        RadioButton2->SetChecked(true);
    // The row index comes from the stored variable and the same elementScalars_ the names were
    // added from, so it lines up with the names above.
    ComboBox1->setCurrentIndex(ContourAreaEntry(frame_.areaVariable, elementScalars_));
    // The bounds are filled even when "All elements" is chosen, so switching to the condition
    // radio shows the stored values.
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
    // The texts and the row index are passed unparsed. StoreContourArea interprets them against
    // the same elementScalars_ the list was built from.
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
    // The dialog is built in place with these arguments and runs modally. The caller gets nothing
    // back, because OK has already written into frame.
    TScopedDialog<TForm21>(std::in_place, owner, host, frame, std::move(elementScalars)).Exec();
}

} // namespace korva
