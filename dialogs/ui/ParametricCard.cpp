/*
 * Builds and drives the parametric plot card. The card holds the running parameter (t or x) with
 * an optional range, buttons for the two axis scales, and a list of curves. Each curve pairs a
 * horizontal and a vertical variable, each with a fixed value of the other parameter, a factor and
 * an offset, plus line, marker and label style. Display copies a frame's settings into the
 * controls and Store writes them back. Both work through Form.CurrentCurve, which indexes
 * frame->parametric.curves and is shared with the form. Only the current curve's controls are
 * live, so every curve switch stores the old curve before showing the new one. The two Side
 * bundles, horizontal_ and vertical_, let the same routines serve both axes; their grid values
 * live in the form's buffers and are released on show and on close.
 */
#include "dialogs/ui/ParametricCard.h"

#include "dialogs/FrameSettingRules.h"
#include "dialogs/ParameterValues.h"
#include "dialogs/ui/CurveStyleLists.h"
#include "dialogs/ui/FrameCards.h"
#include "dialogs/ui/GraphColorBox.h"
#include "dialogs/ui/TForm12.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/NumberText.h"
#include "platform/ui/DialogControls.h"
#include "plots/FrameSettingCopy.h"

#include <QComboBox>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korva {

namespace {

// Largest difference at which a curve's stored fixed value still counts as matching a grid value
// when DisplaySide picks the list entry to show.
constexpr double kFixedValueTolerance = 1e-10;

} // namespace

TParametricCard::TParametricCard(TForm2& form)
    : TFrameCard(form)
{
    setObjectName(QStringLiteral("ParametricCard"));

    GroupBox5 = new QGroupBox(QStringLiteral("Parameter"), this);
    RadioButton7 = new TRadioButton(QStringLiteral("t"), GroupBox5);
    RadioButton8 = new TRadioButton(QStringLiteral("x"), GroupBox5);
    CheckBox12 = new TCheckBox(QStringLiteral("Range"), GroupBox5);
    Edit5 = new TEdit(GroupBox5);
    Edit6 = new TEdit(GroupBox5);

    GroupBox7 = new QGroupBox(QStringLiteral("Axis scale"), this);
    SpeedButton6 = CardButton(QStringLiteral("Horizontal ..."), GroupBox7);
    SpeedButton7 = CardButton(QStringLiteral("Vertical ..."), GroupBox7);
    for (QPushButton* b : {SpeedButton6, SpeedButton7})
        b->setMinimumWidth(130); // the style's own width leaves the dots at the very edge

    GroupBox6 = new QGroupBox(QStringLiteral("Curves"), this);
    ComboBox8 = new QComboBox(GroupBox6);
    SpeedButton4 = CardButton(QStringLiteral("+"), GroupBox6);
    SpeedButton5 = CardButton(QStringLiteral("-"), GroupBox6);
    for (QPushButton* b : {SpeedButton4, SpeedButton5})
        b->setMaximumWidth(30); // a sign, not a word
    LabeledEdit17 = new TLabeledEdit(QStringLiteral("Label"), GroupBox6);

    Label7 = new QLabel(QStringLiteral("Horizontal"), GroupBox6);
    ComboBox9 = new QComboBox(GroupBox6);
    ComboBox14 = new QComboBox(GroupBox6);
    LabeledEdit13 = new TLabeledEdit(QStringLiteral("Factor"), GroupBox6);
    LabeledEdit14 = new TLabeledEdit(QStringLiteral("Offset"), GroupBox6);
    Label8 = new QLabel(QStringLiteral("Vertical"), GroupBox6);
    ComboBox10 = new QComboBox(GroupBox6);
    ComboBox15 = new QComboBox(GroupBox6);
    LabeledEdit15 = new TLabeledEdit(QStringLiteral(" "), GroupBox6);
    LabeledEdit16 = new TLabeledEdit(QStringLiteral(" "), GroupBox6);

    Label9 = new QLabel(QStringLiteral("Color"), GroupBox6);
    ColorBox2 = new TColorBox(GroupBox6);
    CheckBox9 = new TCheckBox(QStringLiteral("Line"), GroupBox6);
    ComboBox11 = new TLineStyleList(GroupBox6, ColorBox2);
    CheckBox10 = new TCheckBox(QStringLiteral("Marker"), GroupBox6);
    ComboBox12 = new TMarkerList(GroupBox6, ColorBox2);
    LabeledEdit19 = new TLabeledEdit(QStringLiteral("Marker interval"), GroupBox6);
    // Store raises anything below 1, including an empty edit, to 1.
    LabeledEdit19->setValidator(new QIntValidator(0, 999999999, LabeledEdit19)); // digits only
    Label10 = new QLabel(QStringLiteral("Label position"), GroupBox6);
    ComboBox13 = new QComboBox(GroupBox6);
    ComboBox13->addItems({QStringLiteral("None"), QStringLiteral("Above line"), QStringLiteral("Outside")});
    Edit2 = new TEdit(GroupBox6);

    auto* parameter = new QGridLayout(GroupBox5);
    parameter->addWidget(RadioButton7, 0, 0);
    parameter->addWidget(RadioButton8, 0, 1);
    parameter->addWidget(CheckBox12, 1, 0, 1, 2);
    parameter->addWidget(Edit5, 2, 0);
    parameter->addWidget(Edit6, 2, 1);
    auto* axes = new QVBoxLayout(GroupBox7);
    axes->addWidget(SpeedButton6);
    axes->addWidget(SpeedButton7);
    axes->addStretch(1);

    // Columns: variable, its grid value, factor, offset; each edit's caption in the row above it.
    auto* curves = new QGridLayout(GroupBox6);
    curves->setVerticalSpacing(2);
    auto* curve = new QHBoxLayout;
    curve->addWidget(ComboBox8, 1);
    curve->addWidget(SpeedButton4);
    curve->addWidget(SpeedButton5);
    curves->addWidget(LabeledEdit17->EditLabel(), 0, 2, 1, 2);
    curves->addLayout(curve, 1, 0, 1, 2);
    curves->addWidget(LabeledEdit17, 1, 2, 1, 2);
    curves->addWidget(Label7, 2, 0);
    curves->addWidget(LabeledEdit13->EditLabel(), 2, 2);
    curves->addWidget(LabeledEdit14->EditLabel(), 2, 3);
    curves->addWidget(ComboBox9, 3, 0);
    curves->addWidget(ComboBox14, 3, 1);
    curves->addWidget(LabeledEdit13, 3, 2);
    curves->addWidget(LabeledEdit14, 3, 3);
    curves->addWidget(Label8, 4, 0);
    curves->addWidget(LabeledEdit15->EditLabel(), 4, 2);
    curves->addWidget(LabeledEdit16->EditLabel(), 4, 3);
    curves->addWidget(ComboBox10, 5, 0);
    curves->addWidget(ComboBox15, 5, 1);
    curves->addWidget(LabeledEdit15, 5, 2);
    curves->addWidget(LabeledEdit16, 5, 3);
    auto* style = new QHBoxLayout;
    style->addWidget(Label9);
    style->addWidget(ColorBox2, 1);
    style->addSpacing(8);
    style->addWidget(CheckBox9);
    style->addWidget(ComboBox11, 2);
    style->addSpacing(8);
    style->addWidget(CheckBox10);
    style->addWidget(ComboBox12, 2);
    curves->setRowMinimumHeight(6, 8);
    curves->addLayout(style, 7, 0, 1, 4);
    curves->setRowMinimumHeight(8, 8);
    curves->addWidget(LabeledEdit19->EditLabel(), 9, 0);
    curves->addWidget(Label10, 9, 1);
    curves->addWidget(LabeledEdit19, 10, 0);
    curves->addWidget(ComboBox13, 10, 1);
    curves->addWidget(Edit2, 10, 2);
    curves->setRowStretch(11, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox5);
    top->addWidget(GroupBox7);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addLayout(top);
    layout->addWidget(GroupBox6, 1);

    // Binds each axis to its variable combo, fixed-value combo, the form's grid buffer and count,
    // and its factor and offset edits. The final flag makes SelectionOf pick horizontalSelection
    // for horizontal_ and verticalSelection for vertical_.
    horizontal_ = {ComboBox9, ComboBox14, &Form.HorizontalGridValues, &Form.HorizontalGridCount, LabeledEdit13,
        LabeledEdit14, true};
    vertical_ = {
        ComboBox10, ComboBox15, &Form.VerticalGridValues, &Form.VerticalGridCount, LabeledEdit15, LabeledEdit16, false};

    // The combo handlers use activated, which Qt emits only on a user choice, so the
    // setCurrentIndex calls in the display code do not re-enter them.
    connect(CheckBox12, &TCheckBox::Click, this, &TParametricCard::CheckBox12Click);
    connect(SpeedButton6, &QPushButton::clicked, this, &TParametricCard::SpeedButton6Click);
    connect(SpeedButton7, &QPushButton::clicked, this, &TParametricCard::SpeedButton7Click);
    connect(ComboBox8, &QComboBox::activated, this, &TParametricCard::ComboBox8Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TParametricCard::SpeedButton4Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &TParametricCard::SpeedButton5Click);
    connect(ComboBox9, &QComboBox::activated, this, &TParametricCard::ComboBox9Click);
    connect(ComboBox10, &QComboBox::activated, this, &TParametricCard::ComboBox10Click);
    connect(ComboBox14, &QComboBox::activated, this, &TParametricCard::ComboBox14Click);
    connect(ComboBox15, &QComboBox::activated, this, &TParametricCard::ComboBox15Click);
    connect(CheckBox9, &TCheckBox::Click, this, &TParametricCard::CheckBox9Click);
    connect(CheckBox10, &TCheckBox::Click, this, &TParametricCard::CheckBox10Click);
    connect(ColorBox2, &TColorBox::Select, this, &TParametricCard::ColorBox2Click);
    connect(ComboBox13, &QComboBox::activated, this, &TParametricCard::ComboBox13Click);
    // With no curve yet the running parameter may change: the variable lists follow it.
    for (TRadioButton* radio : {RadioButton7, RadioButton8}) {
        connect(radio, &TRadioButton::Click, this, [this] {
            // The lists are refilled only outside a form update and only while the curve list is
            // empty, the same condition under which EnableRunningParameter leaves the radios
            // enabled.
            if (!Form.Updating && ComboBox8->count() == 0)
                FillVariableLists();
        });
    }
}

// Refills the palette, resets both style lists to their first entry and drops any grid values left
// in the form's buffers.
void TParametricCard::FormShow()
{
    FillGraphColors(ColorBox2);
    ComboBox11->SetItemIndex(0);
    ComboBox12->SetItemIndex(0);
    ReleaseFixedValues(horizontal_);
    ReleaseFixedValues(vertical_);
}

void TParametricCard::FormClose()
{
    // shrink_to_fit in ReleaseFixedValues also frees the buffers' capacity, so nothing is held
    // while the dialog is closed.
    ReleaseFixedValues(horizontal_);
    ReleaseFixedValues(vertical_);
}

// Returns null when there is no frame or the index is out of range, for example -1 once the last
// curve is removed. The pointer goes into the frame's array, so it must not be kept across a
// SetLength on that array.
SParamCurve* TParametricCard::CurrentCurve()
{
    RFrameSetting* frame = Form.Current();
    if (frame == nullptr || Form.CurrentCurve < 0 || Form.CurrentCurve >= frame->parametric.curves.Length())
        return nullptr;
    return &frame->parametric.curves[Form.CurrentCurve];
}

RSelection& TParametricCard::SelectionOf(SParamCurve& curve, const Side& side) const
{
    return side.horizontal ? curve.horizontalSelection : curve.verticalSelection;
}

// 0 means t (RadioButton7 checked); any other state, including neither radio checked, reads as 1
// (x).
int TParametricCard::RunningParameter() const { return RadioButton7->Checked() ? 0 : 1; }

// Lists only scalars that depend on the running parameter, and keeps each scalar's own index as
// item data. For example, if only scalars 0 and 2 qualify, items 0 and 1 carry data 0 and 2. Both
// lists end with nothing selected.
void TParametricCard::FillVariableLists()
{
    const int bit = RunningParameter() == 0 ? kParameterT : kParameterX;
    for (QComboBox* combo : {ComboBox9, ComboBox10}) {
        combo->clear();
        for (int v = 0; v < Form.ScalarCount; ++v) {
            if (Form.ScalarInfo(v).independentParameters & bit)
                combo->addItem(Form.ScalarName(v), v);
        }
        combo->setCurrentIndex(-1);
    }
}

// The radios are set before FillVariableLists because the lists depend on the running parameter.
// CheckBox12Click then syncs the range edits, and the first curve, if there is one, becomes
// current before DisplayCurveSetting.
void TParametricCard::Display(RFrameSetting& frame)
{
    const SParamPlotSetting& p = frame.parametric;
    if (p.parameter != 0)
        RadioButton8->SetChecked(true);
    else
        RadioButton7->SetChecked(true);
    CheckBox12->SetChecked(p.rangeEnabled != 0);
    Edit5->setText(FloatToStr(p.rangeMin));
    Edit6->setText(FloatToStr(p.rangeMax));
    CheckBox12Click();
    ComboBox8->clear();
    for (int i = 0; i < p.curves.Length(); ++i)
        ComboBox8->addItem(QStringLiteral("Curve %1").arg(i + 1));
    Form.CurrentCurve = p.curves.Length() > 0 ? 0 : -1;
    FillVariableLists();
    DisplayCurveSetting();
}

// Range text that does not parse falls back to the open range bounds. Only the current curve is
// written here; other curves were stored when the user left them.
void TParametricCard::Store(RFrameSetting& frame)
{
    SParamPlotSetting& p = frame.parametric;
    frame.SetKind(PlotKind::Parametric);
    p.parameter = RunningParameter();
    p.rangeEnabled = CheckBox12->Checked() ? 1 : 0;
    p.rangeMin = StrToFloatDef(Edit5->text(), kOpenRangeMin);
    p.rangeMax = StrToFloatDef(Edit6->text(), kOpenRangeMax);
    StoreCurveSetting();
}

// A parameter can be picked only while no curve exists and only if the form reports some data
// depending on it.
void TParametricCard::EnableRunningParameter()
{
    const bool noCurves = ComboBox8->count() == 0;
    RadioButton7->setEnabled(noCurves && (Form.IndependentBits & kParameterT) != 0);
    RadioButton8->setEnabled(noCurves && (Form.IndependentBits & kParameterX) != 0);
}

// Leaves the side empty: no grid values, count 0, and a cleared, disabled fixed-value combo.
void TParametricCard::ReleaseFixedValues(const Side& side)
{
    side.values->clear();
    side.values->shrink_to_fit();
    *side.count = 0;
    side.fixed->clear();
    side.fixed->setEnabled(false);
}

// Returns true only when the chosen variable also depends on the non-running parameter and the
// loader yields a nonempty grid for it. With t running that is the variable's x grid, listed as
// "x=…" from component 1; with x running it is the t grid, from component 0. For example, a
// variable over t and x whose x grid has 3 points gives three entries, enabled and unselected. On
// false the combo stays empty and disabled.
bool TParametricCard::RebuildFixedValues(const Side& side)
{
    // The list of the previous variable goes first, whatever comes next.
    ReleaseFixedValues(side);
    const int variable = side.variable->currentIndex() < 0 ? -1 : side.variable->currentData().toInt();
    if (variable < 0)
        return false;
    const SScalarTable info = Form.ScalarInfo(variable);
    const bool running = RunningParameter() == 0;
    const int otherBit = running ? kParameterX : kParameterT;
    if ((info.independentParameters & otherBit) == 0)
        return false;
    const RKorvaDataLoader* store = Form.DataLoader();
    const int grid = running ? info.xGrid : info.tGrid;
    int mask = 0;
    int count = 0;
    int table = -1;
    // A nonzero return from GetGridInfo, or a count of zero or less, counts as failure.
    if (store == nullptr || store->GetGridInfo(grid, mask, count, table, nullptr) != 0 || count <= 0)
        return false;
    // The vector is sized to the reported count before GetGridValues fills it. It is moved into
    // the form's buffer only on success, so a failed read leaves the side released.
    std::vector<RParam> values(static_cast<size_t>(count));
    if (store->GetGridValues(grid, values) != 0)
        return false;
    *side.values = std::move(values);
    *side.count = count;
    QStringList texts;
    texts.reserve(count);
    for (const RParam& point : *side.values)
        texts << (running ? QFormatC("x=%.8g", point.value[1]) : QFormatC("t=%.8g", point.value[0]));
    side.fixed->addItems(texts);
    side.fixed->setCurrentIndex(-1);
    side.fixed->setEnabled(true);
    return true;
}

// When a new variable has a grid, the curve's point is reset to the first grid value with index 0,
// and the combo shows it. When there is no grid, the stored point stays as it was.
void TParametricCard::ChooseVariable(const Side& side)
{
    SParamCurve* curve = CurrentCurve();
    if (!RebuildFixedValues(side) || curve == nullptr)
        return;
    RParam& point = SelectionOf(*curve, side).param;
    const RParam& first = (*side.values)[0];
    std::copy(first.value, first.value + 3, point.value);
    point.index = 0;
    side.fixed->setCurrentIndex(0);
}

// Copies all three components of the chosen grid point and records the list position k as its
// index. Out-of-range k, including -1 for no selection, changes nothing.
void TParametricCard::ChooseFixedValue(const Side& side)
{
    SParamCurve* curve = CurrentCurve();
    const int k = side.fixed->currentIndex();
    if (curve == nullptr || k < 0 || k >= *side.count)
        return;
    RParam& point = SelectionOf(*curve, side).param;
    const RParam& chosen = (*side.values)[static_cast<size_t>(k)];
    std::copy(chosen.value, chosen.value + 3, point.value);
    point.index = k;
}

void TParametricCard::DisplaySide(
    const Side& side, int variable, const RSelection& selection, double factor, double offset)
{
    // findData gives -1 for a variable that is not listed, so an unknown or negative variable
    // shows no selection.
    side.variable->setCurrentIndex(variable < 0 ? -1 : side.variable->findData(variable));
    RebuildFixedValues(side);
    if (side.fixed->isEnabled()) {
        // The stored point is matched on the component of the non-running parameter: x (1) while t
        // runs, t (0) otherwise.
        const int component = RunningParameter() == 0 ? 1 : 0;
        side.fixed->setCurrentIndex(GetValueIndexInParam(
            selection.param.value[component], component, side.values->data(), *side.count, kFixedValueTolerance));
    }
    side.factor->SetText(FloatToStr(factor));
    side.offset->SetText(FloatToStr(offset));
}

void TParametricCard::DisplayCurveSetting()
{
    // An index beyond the combo's items, or -1, shows no curve selected.
    ComboBox8->setCurrentIndex(Form.CurrentCurve < ComboBox8->count() ? Form.CurrentCurve : -1);
    const SParamCurve* curve = CurrentCurve();
    const auto curveControls = GroupBox6->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // With no curve, every direct child of the curves box is disabled except "+", so a first curve
    // can still be added.
    if (curve == nullptr) {
        for (QWidget* control : curveControls)
            control->setEnabled(false);
        SpeedButton4->setEnabled(true);
        EnableRunningParameter();
        return;
    }
    for (QWidget* control : curveControls)
        control->setEnabled(true);
    const SParamCurve c = *curve; // the handlers below may write the fixed points
    LabeledEdit17->SetText(c.label);
    SpeedButton5->setEnabled(ComboBox8->currentIndex() >= 0);
    DisplaySide(horizontal_, c.horizontalVariable, c.horizontalSelection, c.horizontalFactor, c.horizontalOffset);
    DisplaySide(vertical_, c.verticalVariable, c.verticalSelection, c.verticalFactor, c.verticalOffset);
    // A color index outside the palette shows no color.
    ColorBox2->SetItemIndex(c.format.color >= 0 && c.format.color < ColorBox2->count() ? c.format.color : -1);
    CheckBox9->SetChecked(c.format.lineStyle >= 0);
    CheckBox10->SetChecked(c.format.marker >= 0);
    ComboBox11->setEnabled(CheckBox9->Checked());
    if (CheckBox9->Checked())
        ComboBox11->SetItemIndex(c.format.lineStyle < ComboBox11->count() ? c.format.lineStyle : -1);
    ComboBox11->update();
    ComboBox12->setEnabled(CheckBox10->Checked());
    LabeledEdit19->setEnabled(CheckBox10->Checked());
    if (CheckBox10->Checked())
        ComboBox12->SetItemIndex(c.format.marker < ComboBox12->count() ? c.format.marker : -1);
    ComboBox12->update();
    LabeledEdit19->SetText(QString::number(c.format.markerInterval));
    Edit2->setText(FloatToStr(c.format.labelPosition));
    ComboBox13->setCurrentIndex(
        c.format.labelMode >= 0 && c.format.labelMode < ComboBox13->count() ? c.format.labelMode : -1);
    // The position edit is shown only for label mode 1, "Above line".
    Edit2->setVisible(ComboBox13->currentIndex() == 1);
    EnableRunningParameter();
}

void TParametricCard::StoreSide(const Side& side, SParamCurve& curve, int& variable, double& factor, double& offset)
{
    // Factor and offset that do not parse become 1.0 and 0.0.
    variable = side.variable->currentIndex() < 0 ? -1 : side.variable->currentData().toInt();
    factor = StrToFloatDef(side.factor->Text(), 1.0);
    offset = StrToFloatDef(side.offset->Text(), 0.0);
    const int k = side.fixed->currentIndex();
    // With no entry chosen the stored point stays: a fixed value comes only from the list.
    if (side.fixed->isEnabled() && k >= 0 && k < *side.count) {
        RParam& point = SelectionOf(curve, side).param;
        const RParam& entry = (*side.values)[static_cast<size_t>(k)];
        std::copy(entry.value, entry.value + 3, point.value);
        // The index is taken from the grid entry itself, not from the list position.
        point.index = entry.index;
    }
}

// A style of -1 means the line or marker is off. The marker interval is at least 1, so "0" is
// stored as 1. Label position is written only for mode 1; in the other modes the previous value is
// kept.
void TParametricCard::StoreCurveSetting()
{
    SParamCurve* curve = CurrentCurve();
    if (curve == nullptr)
        return;
    SParamCurve& c = *curve;
    c.label = LabeledEdit17->Text();
    StoreSide(horizontal_, c, c.horizontalVariable, c.horizontalFactor, c.horizontalOffset);
    StoreSide(vertical_, c, c.verticalVariable, c.verticalFactor, c.verticalOffset);
    c.format.color = ColorBox2->ItemIndex();
    c.format.lineStyle = CheckBox9->Checked() ? ComboBox11->ItemIndex() : -1;
    c.format.marker = CheckBox10->Checked() ? ComboBox12->ItemIndex() : -1;
    c.format.markerInterval = std::max(1, StrToIntDef(LabeledEdit19->Text(), 1));
    c.format.labelMode = ComboBox13->currentIndex();
    if (c.format.labelMode == 1)
        c.format.labelPosition = StrToFloatDef(Edit2->text(), 0.5);
}

void TParametricCard::CheckBox12Click()
{
    Edit5->setEnabled(CheckBox12->Checked());
    Edit6->setEnabled(CheckBox12->Checked());
}

// Opens the axis scale dialog on the current frame's horizontal axis, or does nothing if there is
// no frame.
void TParametricCard::SpeedButton6Click()
{
    if (RFrameSetting* frame = Form.Current())
        ShowAxisScale(&Form, Form.Host(), kParametricHorizontalMode, nullptr, &frame->parametric.horizontalAxis);
}

void TParametricCard::SpeedButton7Click()
{
    if (RFrameSetting* frame = Form.Current())
        ShowAxisScale(&Form, Form.Host(), kParametricVerticalMode, nullptr, &frame->parametric.verticalAxis);
}

void TParametricCard::ComboBox8Click()
{
    const int selected = ComboBox8->currentIndex();
    // Picking the already current curve does nothing. Otherwise its edits are stored before the
    // index changes, so they are not lost.
    if (selected == Form.CurrentCurve)
        return;
    StoreCurveSetting();
    Form.CurrentCurve = selected;
    DisplayCurveSetting();
}

// Stores the current curve's edits, then appends a default curve and makes it current. Its color
// cycles with the count: n=3 gives color 3 and n=10 gives 0. It has line style 0, no marker,
// interval 1, and its label above the line at 0.5.
void TParametricCard::SpeedButton4Click()
{
    RFrameSetting* frame = Form.Current();
    if (frame == nullptr)
        return;
    StoreCurveSetting();
    DynamicArray<SParamCurve>& curves = frame->parametric.curves;
    const int n = curves.Length();
    curves.SetLength(n + 1);
    SParamCurve& c = curves[n];
    c = SParamCurve {};
    c.format.color = n % 10;
    c.format.lineStyle = 0;
    c.format.marker = -1;
    c.format.markerInterval = 1;
    c.format.labelMode = 1;
    c.format.labelPosition = 0.5;
    Form.CurrentCurve = n;
    ComboBox8->addItem(QStringLiteral("Curve %1").arg(n + 1));
    DisplayCurveSetting();
}

// Removes the current curve without storing its edits. Later curves are shifted down one place,
// then the array is shortened.
void TParametricCard::SpeedButton5Click()
{
    RFrameSetting* frame = Form.Current();
    if (frame == nullptr)
        return;
    DynamicArray<SParamCurve>& curves = frame->parametric.curves;
    const int n = curves.Length();
    const int c = Form.CurrentCurve;
    if (c < 0 || c >= n)
        return;
    for (int i = c; i < n - 1; ++i)
        ParamPlotCurveCopy(&curves[i + 1], &curves[i]);
    curves.SetLength(n - 1);
    if (n - 1 == 0)
        Form.CurrentCurve = -1;
    // Items are named by position, so dropping the last item renumbers the list correctly.
    if (ComboBox8->count() > 0)
        ComboBox8->removeItem(ComboBox8->count() - 1);
    // The index stays on the same position, now the next curve, unless it was the last one. For
    // example, removing index 2 of 3 leaves 2 items and moves the index to 1. Removing the only
    // curve leaves -1, since -1 is not greater than -1.
    if (Form.CurrentCurve > ComboBox8->count() - 1)
        --Form.CurrentCurve;
    DisplayCurveSetting();
}

void TParametricCard::CheckBox9Click()
{
    ComboBox11->setEnabled(CheckBox9->Checked());
    // Line and marker cannot both be off; unchecking one while the other is off turns the other
    // on.
    if (!CheckBox9->Checked() && !CheckBox10->Checked())
        CheckBox10->SetChecked(true);
}

void TParametricCard::CheckBox10Click()
{
    ComboBox12->setEnabled(CheckBox10->Checked());
    LabeledEdit19->setEnabled(CheckBox10->Checked());
    if (!CheckBox10->Checked() && !CheckBox9->Checked())
        CheckBox9->SetChecked(true);
}

// The style lists were built with ColorBox2, so they are repainted to show the newly chosen color.
void TParametricCard::ColorBox2Click()
{
    ComboBox11->update();
    ComboBox12->update();
}

void TParametricCard::ComboBox13Click() { Edit2->setVisible(ComboBox13->currentIndex() == 1); }

TFrameCard* CreateParametricCard(TForm2& form) { return new TParametricCard(form); }

} // namespace korva
