/*
 * Builds the axis scale dialog and wires its controls. On the first show that the window system
 * did not raise, FormShow picks the axis block from AxisMode and loads its fields. That block is
 * the graph's horizontal axis, the axis that vertical variable n draws against, or the block the
 * opener passed. Every check box click and every edit repaints the preview, and the paint handler
 * uses DrawAxisPreview's result to enable OK and the numeric fields. OK either links variable
 * AxisMode to another variable's axis or converts all fields and writes them. ShowAxisScale sets
 * AxisMode, GraphSetting and AxisSetting before Exec, so FormShow sees them.
 */
#include "dialogs/ui/TForm12.h"

#include "dialogs/ui/TForm2.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/Conversion.h"
#include "platform/NumberText.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korva {

TForm12::TForm12(QWidget* owner, TKorvaHost& host)
    : QDialog(owner)
    , host_(host)
{
    ApplyDialogLook(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    CheckBox6 = new TCheckBox(QStringLiteral("Use same axis"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setMinimumWidth(200);

    LabeledEdit1 = new TLabeledEdit(QStringLiteral("Axis label :"), this);
    const auto check = [this](const QString& caption) { return new TCheckBox(caption, this); };
    CheckBox1 = check(QStringLiteral("Grid line"));
    CheckBox2 = check(QStringLiteral("Outside tick"));
    CheckBox3 = check(QStringLiteral("Minor tick"));
    CheckBox4 = check(QStringLiteral("Log scale"));
    CheckBox5 = check(QStringLiteral("Fixed scale"));
    const auto edit = [this](const QString& caption) { return new TLabeledEdit(caption, this); };
    LabeledEdit2 = edit(QStringLiteral("Min"));
    LabeledEdit3 = edit(QStringLiteral("Interval"));
    LabeledEdit4 = edit(QStringLiteral("Interval (Minor)"));
    LabeledEdit5 = edit(QStringLiteral("# of Major tick"));
    LabeledEdit6 = edit(QStringLiteral("Exponent"));

    PaintBox1 = new TDrawBox(this);
    PaintBox1->setMinimumHeight(121);
    PaintBox1->OnPaint = [this](TCanvas& canvas) { PaintBox1Paint(canvas); };

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setAutoDefault(false);

    // The fields' own spacing: the dialog's layout has none, so that the preview meets its edges.
    auto* shared = new QHBoxLayout;
    shared->setSpacing(6);
    shared->addWidget(CheckBox6);
    shared->addWidget(ComboBox1);
    shared->addStretch(1);
    auto* flags = new QGridLayout;
    flags->setHorizontalSpacing(12);
    flags->setVerticalSpacing(6);
    flags->addWidget(CheckBox1, 0, 0);
    flags->addWidget(CheckBox2, 0, 1);
    flags->addWidget(CheckBox3, 0, 2);
    flags->addWidget(CheckBox4, 1, 0);
    flags->addWidget(CheckBox5, 1, 1);
    flags->setColumnStretch(3, 1);
    auto* scale = new QHBoxLayout;
    scale->setSpacing(6);
    for (TLabeledEdit* e : {LabeledEdit2, LabeledEdit3, LabeledEdit4, LabeledEdit5, LabeledEdit6})
        scale->addLayout(LabeledEditCell(e));
    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(16, 12, 16, 8);
    fields->setSpacing(6);
    fields->addLayout(shared);
    fields->addSpacing(10);
    fields->addLayout(LabeledEditCell(LabeledEdit1));
    fields->addLayout(flags);
    fields->addSpacing(10);
    fields->addLayout(scale);
    QHBoxLayout* closing = ButtonRow({Button1, Button2});
    closing->setContentsMargins(16, 8, 16, 8);
    // The preview runs the dialog's whole width.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(fields);
    layout->addWidget(PaintBox1, 1);
    layout->addLayout(closing);
    FixDialogSize(this, QSize(500, 384));

    connect(CheckBox6, &TCheckBox::Click, this, &TForm12::CheckBox6Click);
    for (TCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        connect(box, &TCheckBox::Click, this, &TForm12::CheckBox1Click);
    for (TLabeledEdit* e : {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4, LabeledEdit5, LabeledEdit6})
        connect(e, &QLineEdit::textChanged, this, &TForm12::LabeledEdit1Change);
    // Only OK goes through RunHandler; Button1Click calls AxisFromFields, which raises when a
    // field does not convert.
    connect(Button1, &QPushButton::clicked, this, [this] { RunHandler([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &TForm12::Button2Click);
}

TForm12::~TForm12()
{
}

void TForm12::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // shown_ limits FormShow to one run, so showing the dialog again does not reload the fields
    // over the user's edits.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TForm12::VerticalMode() const
{
    // This is true only for an index n in [0, verticals.Length()) with a graph present. The
    // negative modes and any index out of range take the non-vertical paths.
    return AxisMode >= 0 && GraphSetting != nullptr && AxisMode < GraphSetting->verticals.Length();
}

QString TForm12::VariableName(int variable) const
{
    // While Frame Settings is open, names come from its cached labels. Otherwise they come from
    // the host, which checks the index against the loader's scalar count, or against the host's
    // name list when there is no loader. An index out of range gives a placeholder; for example,
    // variable 4 gives "(missing V5)".
    if (Form2 != nullptr)
        return Form2->ScalarName(variable);
    const RKorvaDataLoader* store = host_.DataLoader();
    const int count = store != nullptr ? store->GetScalarCount() : static_cast<int>(host_.ScalarName().size());
    if (variable >= 0 && variable < count)
        return host_.GetScalarName(variable);
    return QStringLiteral("(missing V%1)").arg(variable + 1);
}

void TForm12::EnableAxisControls(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*> {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4,
             LabeledEdit5, LabeledEdit6, CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        control->setEnabled(enabled);
}

void TForm12::FormShow()
{
    // Modes -1 and -2 are titled horizontal, and -3 and every n >= 0 vertical. For -1 the graph's
    // horizontal axis replaces whatever AxisSetting the opener passed. For -2 and -3 the opener's
    // block is used as given.
    const bool horizontal = AxisMode == kHorizontalAxisMode || AxisMode == kParametricHorizontalMode;
    setWindowTitle(horizontal ? QStringLiteral("Horizontal axis") : QStringLiteral("Vertical axis"));
    if (AxisMode == kHorizontalAxisMode && GraphSetting != nullptr)
        AxisSetting = &GraphSetting->horizontalAxis;

    if (VerticalMode()) {
        DynamicArray<SVaxisScalar>& verticals = GraphSetting->verticals;
        const int n = AxisMode;
        // The fields show the owner's axis, so a variable that shares an axis displays the values
        // it draws against. The box is checked exactly when the owner is another variable.
        const int owner = AxisOwnerOf(verticals, n);
        AxisSetting = &verticals[owner].axis;
        CheckBox6->setVisible(true);
        ComboBox1->setVisible(true);
        SetVaxisName();
        CheckBox6->SetChecked(owner != n);
        // SetVaxisName has to fill ComboBox1 before this count is read. With no candidates,
        // sharing cannot be switched on at all.
        const bool any = ComboBox1->count() > 0;
        ComboBox1->setEnabled(CheckBox6->Checked() && any);
        CheckBox6->setEnabled(any);
        if (CheckBox6->Checked()) {
            // If the owner is not in SameAxisList, because it does not own its axis itself, the
            // entry stays -1. The combo then shows nothing, and OK asks the user to choose.
            int entry = -1;
            for (size_t k = 0; k < SameAxisList.size(); ++k)
                if (SameAxisList[k] == owner)
                    entry = static_cast<int>(k);
            ComboBox1->setCurrentIndex(entry);
        }
        // While sharing is on, the axis fields are disabled, because they belong to the owner and
        // are not written on OK.
        EnableAxisControls(!CheckBox6->Checked());
    } else {
        CheckBox6->setVisible(false);
        ComboBox1->setVisible(false);
        EnableAxisControls(true);
    }

    if (AxisSetting != nullptr) {
        const SAxisSetting& axis = *AxisSetting;
        LabeledEdit1->SetText(axis.label);
        // The bits are 1 for grid line, 2 for minor tick and 4 for outside tick, so CheckBox2
        // reads bit 4 and CheckBox3 reads bit 2. Fixed scale is checked for every autoScale value
        // other than 1.
        CheckBox1->SetChecked((axis.flags & 1) != 0);
        CheckBox2->SetChecked((axis.flags & 4) != 0);
        CheckBox3->SetChecked((axis.flags & 2) != 0);
        CheckBox4->SetChecked(axis.logScale != 0);
        CheckBox5->SetChecked(axis.autoScale != 1);
        LabeledEdit2->SetText(FloatToStr(axis.scale.min));
        LabeledEdit3->SetText(FloatToStr(axis.scale.interval));
        LabeledEdit4->SetText(FloatToStr(axis.scale.minorInterval));
        LabeledEdit5->SetText(QString::number(axis.scale.majorCount));
        LabeledEdit6->SetText(QString::number(axis.scale.exponent));
    }
    Button1->setFocus();
}

void TForm12::SetVaxisName()
{
    ComboBox1->clear();
    SameAxisList.clear();
    if (!VerticalMode())
        return;
    const DynamicArray<SVaxisScalar>& verticals = GraphSetting->verticals;
    for (int i = 0; i < verticals.Length(); ++i) {
        // The variable being edited is skipped, and so is any variable that draws against
        // another's axis. Only variables that own their axis are offered, and entry k maps to
        // verticals index SameAxisList[k].
        if (i == AxisMode || verticals[i].axisOwner != i)
            continue;
        ComboBox1->addItem(VariableName(verticals[i].variable));
        SameAxisList.push_back(i);
    }
}

void TForm12::CheckBox6Click()
{
    ComboBox1->setEnabled(CheckBox6->Checked());
    // The first candidate is preselected whenever the list has entries, whether sharing was just
    // turned on or off.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    EnableAxisControls(!CheckBox6->Checked());
    PaintBox1->update();
}

void TForm12::CheckBox1Click() { PaintBox1->update(); }

void TForm12::LabeledEdit1Change() { PaintBox1->update(); }

TAxisFields TForm12::Fields() const
{
    TAxisFields fields;
    fields.label = LabeledEdit1->Text();
    fields.gridLine = CheckBox1->Checked();
    fields.outsideTick = CheckBox2->Checked();
    fields.minorTick = CheckBox3->Checked();
    fields.logScale = CheckBox4->Checked();
    fields.fixedScale = CheckBox5->Checked();
    // isVisibleTo checks the box against the dialog, so outside vertical mode, where FormShow
    // hides it, sharing never counts even if the box was left checked.
    fields.shared = CheckBox6->isVisibleTo(this) && CheckBox6->Checked();
    fields.min = LabeledEdit2->Text();
    fields.interval = LabeledEdit3->Text();
    fields.minorInterval = LabeledEdit4->Text();
    fields.majorCount = LabeledEdit5->Text();
    fields.exponent = LabeledEdit6->Text();
    return fields;
}

void TForm12::PaintBox1Paint(TCanvas& canvas)
{
    // The preview is drawn from the fields' text, and its result decides whether OK can be pressed
    // and which numeric fields apply. That enablement is only as current as the last paint.
    const TAxisPreviewResult result = DrawAxisPreview(canvas, PaintBox1->width(), Fields());
    Button1->setEnabled(result.drawn);
    if (!result.drawn)
        return;
    if (result.clearFixedScale)
        CheckBox5->SetChecked(false);
    CheckBox5->setEnabled(result.fixedScaleEnabled);
    for (TLabeledEdit* e : {LabeledEdit2, LabeledEdit3, LabeledEdit5, LabeledEdit6})
        e->setEnabled(result.numbersEnabled);
    // The minor interval has its own flag, separate from the other four numeric fields.
    LabeledEdit4->setEnabled(result.minorIntervalEnabled);
}

void TForm12::Button1Click()
{
    const TAxisFields fields = Fields();
    // The sharing path writes only the link through ShareAxis; the typed fields are discarded and
    // Form2->AxisChanged is not set. The bounds test also catches currentIndex -1, when nothing is
    // chosen.
    if (VerticalMode() && fields.shared) {
        const int entry = ComboBox1->currentIndex();
        if (entry < 0 || entry >= static_cast<int>(SameAxisList.size())) {
            UiServices::Instance().ShowMessage(QStringLiteral("Please choose the variable whose axis is used."));
            return;
        }
        ShareAxis(GraphSetting->verticals, AxisMode, SameAxisList[static_cast<size_t>(entry)]);
        accept();
        return;
    }
    // Every field is converted before anything is written: a field that does not convert
    // raises here and leaves the working copy as it was.
    const SAxisSetting axis = AxisFromFields(fields);
    // In vertical mode, OwnAxis gives variable AxisMode its own axis with these values. Otherwise
    // the values go into the block that FormShow chose. AxisChanged is set on Frame Settings only
    // on this path.
    if (VerticalMode())
        OwnAxis(GraphSetting->verticals, AxisMode, axis);
    else if (AxisSetting != nullptr)
        *AxisSetting = axis;
    if (Form2 != nullptr)
        Form2->AxisChanged = true;
    accept();
}

void TForm12::Button2Click() { reject(); }

bool ShowAxisScale(QWidget* owner, TKorvaHost& host, int mode, SGraphSetting* graph, SAxisSetting* axis)
{
    // The fields are set before Exec because FormShow reads them on the first show. Only "OK"
    // reports true; Cancel and closing the window report false.
    TScopedDialog<TForm12> dialog(std::in_place, owner, host);
    dialog->AxisMode = mode;
    dialog->GraphSetting = graph;
    dialog->AxisSetting = axis;
    return dialog.Exec() == QDialog::Accepted;
}

} // namespace korva
