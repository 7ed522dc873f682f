/*
 * Builds the contour and vector block and moves a frame's contour settings between it and the
 * frame. Display copies frame.contour into the controls and only then derives which controls are
 * enabled; Store copies them back and marks the frame as a contour plot. FormShow must run before
 * Display, because Display finds a variable by the item data that FormShow puts into the three
 * variable combos. The level generator only edits the level list, which Store reads. Choosing a
 * variable, and the Selection and Area dialogs, instead change the current frame's contour
 * directly.
 */
#include "dialogs/ui/ContourCard.h"

#include "dialogs/ContourLevels.h"
#include "dialogs/FrameSettingRules.h"
#include "dialogs/ui/FrameCards.h"
#include "dialogs/ui/TForm13.h"
#include "dialogs/ui/TForm21.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/NumberText.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogControls.h"

#include <QComboBox>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <initializer_list>

namespace korva {

namespace {

// Selects the item whose data is the variable. A negative variable, or one that FormShow did not
// list (findData gives -1), leaves the combo with no current item.
void SelectVariable(QComboBox* combo, int variable)
{
    combo->setCurrentIndex(variable < 0 ? -1 : combo->findData(variable));
}

} // namespace

TContourCard::TContourCard(TForm2& form)
    : TFrameCard(form)
{
    setObjectName(QStringLiteral("ContourCard"));

    GroupBox3 = new QGroupBox(QStringLiteral("Contour"), this);
    ComboBox4 = new QComboBox(GroupBox3);
    LabeledEdit7 = new TLabeledEdit(QStringLiteral("Factor"), GroupBox3);
    LabeledEdit8 = new TLabeledEdit(QStringLiteral("Offset"), GroupBox3);
    LabeledEdit20 = new TLabeledEdit(QStringLiteral("x : y"), GroupBox3);
    SpeedButton3 = CardButton(QStringLiteral("Selection"), GroupBox3);
    SpeedButton8 = CardButton(QStringLiteral("Area"), GroupBox3);

    CheckBox5 = new TCheckBox(QStringLiteral("Paint"), GroupBox3);
    ComboBox7 = new QComboBox(GroupBox3);
    ComboBox7->addItems({QStringLiteral("Color"), QStringLiteral("Gray scale")});
    CheckBox6 = new TCheckBox(QStringLiteral("Line"), GroupBox3);
    CheckBox13 = new TCheckBox(QStringLiteral("Value"), GroupBox3);
    CheckBox8 = new TCheckBox(QStringLiteral("Contour legend"), GroupBox3);
    CheckBox11 = new TCheckBox(QStringLiteral("x y scale"), GroupBox3);

    Label5 = new QLabel(QStringLiteral("Contour value"), GroupBox3);
    CheckBox7 = new TCheckBox(QStringLiteral("Auto"), GroupBox3);
    ListBox2 = new QListWidget(GroupBox3);
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LabeledEdit9 = new TLabeledEdit(QStringLiteral("Max. value"), GroupBox3);
    LabeledEdit11 = new TLabeledEdit(QStringLiteral("# of division"), GroupBox3);
    LabeledEdit10 = new TLabeledEdit(QStringLiteral("Min. value"), GroupBox3);
    SpeedButton1 = CardButton(QStringLiteral("Add"), GroupBox3);
    SpeedButton2 = CardButton(QStringLiteral("Remove"), GroupBox3);

    GroupBox4 = new QGroupBox(this);
    CheckBox4 = new TCheckBox(QStringLiteral("Vector"), this); // heads the group's frame
    Label6 = new QLabel(QStringLiteral("Horizontal"), GroupBox4);
    ComboBox5 = new QComboBox(GroupBox4);
    Label11 = new QLabel(QStringLiteral("Vertical"), GroupBox4);
    ComboBox6 = new QComboBox(GroupBox4);
    LabeledEdit6 = new TLabeledEdit(QStringLiteral("Ratio"), GroupBox4);
    LabeledEdit12 = new TLabeledEdit(QStringLiteral("Vmax"), GroupBox4);

    // Two-row grid: each edit's label sits in row 0 above its edit in row 1, next to the variable
    // combo in column 0 and the two dialog buttons in columns 4 and 5. The combo stretches 3
    // against 2 for each edit.
    auto* variable = new QGridLayout;
    variable->setVerticalSpacing(1);
    const int variableRow = 1;
    variable->addWidget(ComboBox4, variableRow, 0);
    int column = 1;
    for (TLabeledEdit* edit : {LabeledEdit7, LabeledEdit8, LabeledEdit20}) {
        variable->addWidget(edit->EditLabel(), variableRow - 1, column);
        variable->addWidget(edit, variableRow, column++);
    }
    variable->addWidget(SpeedButton3, variableRow, column++);
    variable->addWidget(SpeedButton8, variableRow, column);
    variable->setColumnStretch(0, 3);
    for (int c = 1; c <= 3; ++c)
        variable->setColumnStretch(c, 2);
    auto* drawing = new QHBoxLayout;
    drawing->addWidget(CheckBox5);
    drawing->addWidget(ComboBox7);
    drawing->addSpacing(6);
    for (QWidget* w : std::initializer_list<QWidget*> {CheckBox6, CheckBox13, CheckBox8, CheckBox11})
        drawing->addWidget(w);
    drawing->addStretch(1);
    auto* valueHead = new QHBoxLayout;
    valueHead->addWidget(Label5);
    valueHead->addWidget(CheckBox7);
    valueHead->addStretch(1);
    // Max. value and # of division are on the first row, Min. value and Add on the second, and
    // Remove below them. Row 3 takes any spare height, so the cells stay packed at the top.
    auto* generator = new QGridLayout;
    generator->addLayout(LabeledEditCell(LabeledEdit9), 0, 0);
    generator->addLayout(LabeledEditCell(LabeledEdit11), 0, 1);
    generator->addLayout(LabeledEditCell(LabeledEdit10), 1, 0);
    generator->addWidget(SpeedButton1, 1, 1, Qt::AlignBottom);
    generator->addWidget(SpeedButton2, 2, 0);
    generator->setRowStretch(3, 1);
    auto* values = new QHBoxLayout;
    values->addWidget(ListBox2, 1);
    values->addSpacing(8);
    values->addLayout(generator, 2);
    auto* contour = new QVBoxLayout(GroupBox3);
    contour->addLayout(variable);
    contour->addLayout(drawing);
    contour->addLayout(valueHead);
    contour->addLayout(values, 1);

    auto* vector = new QGridLayout(GroupBox4);
    vector->setVerticalSpacing(1);
    vector->addWidget(Label6, 0, 0);
    vector->addWidget(Label11, 0, 1);
    vector->addWidget(LabeledEdit6->EditLabel(), 0, 2);
    vector->addWidget(LabeledEdit12->EditLabel(), 0, 3);
    vector->addWidget(ComboBox5, 1, 0);
    vector->addWidget(ComboBox6, 1, 1);
    vector->addWidget(LabeledEdit6, 1, 2);
    vector->addWidget(LabeledEdit12, 1, 3);
    for (int c = 0; c < 4; ++c)
        vector->setColumnStretch(c, c < 2 ? 3 : 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(GroupBox3, 1);
    layout->addWidget(CheckBox4);
    layout->addWidget(GroupBox4);

    // activated is emitted only on a user choice, so setting the combo in Display does not run
    // ComboBox4Click and empty the frame's selections.
    connect(ComboBox4, &QComboBox::activated, this, &TContourCard::ComboBox4Click);
    connect(CheckBox5, &TCheckBox::Click, this, &TContourCard::CheckBox5Click);
    connect(CheckBox6, &TCheckBox::Click, this, &TContourCard::CheckBox6Click);
    connect(CheckBox7, &TCheckBox::Click, this, &TContourCard::CheckBox7Click);
    // Each generator edit re-runs the enable rules on every text change, so Add and Min. value
    // follow what is typed.
    for (TLabeledEdit* generator : {LabeledEdit9, LabeledEdit10, LabeledEdit11})
        connect(generator, &QLineEdit::textChanged, this, &TContourCard::LabeledEdit9Change);
    connect(ListBox2, &QListWidget::itemSelectionChanged, this, &TContourCard::ListBox2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TContourCard::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TContourCard::SpeedButton2Click);
    connect(CheckBox4, &TCheckBox::Click, this, &TContourCard::CheckBox4Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TContourCard::SpeedButton3Click);
    connect(SpeedButton8, &QPushButton::clicked, this, &TContourCard::SpeedButton8Click);
}

// Lists only the variables whose ScalarInfo parameters is at least 6, in each of the three combos.
// An item's data is the variable index, which differs from its row once any variable is skipped.
// Example: if only variables 0 and 2 pass, variable 2 sits on row 1.
void TContourCard::FormShow()
{
    for (QComboBox* combo : {ComboBox4, ComboBox5, ComboBox6}) {
        combo->clear();
        for (int v = 0; v < Form.ScalarCount; ++v) {
            if (Form.ScalarInfo(v).parameters >= 6)
                combo->addItem(Form.ScalarName(v), v);
        }
    }
}

// Reads the item data rather than the row, because the rows skip the variables that FormShow
// filtered out.
int TContourCard::SelectedVariable(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

// Callers treat any negative result as no usable count.
int TContourCard::Divisions() const
{
    int n = -1;
    return TryStrToInt(LabeledEdit11->Text().trimmed(), n) ? n : -1;
}

// Equal bounds pass. With the minimum disabled only the maximum has to parse, since Add then takes
// the minimum equal to the maximum.
bool TContourCard::IsAbleToAdd(const TLabeledEdit* maximum, const TLabeledEdit* minimum) const
{
    double max = 0.0;
    if (!TryStrToFloat(maximum->Text().trimmed(), max))
        return false;
    if (!minimum->isEnabled())
        return true;
    double min = 0.0;
    if (!TryStrToFloat(minimum->Text().trimmed(), min))
        return false;
    return max >= min;
}

// Auto disables the whole manual part. Min. value needs at least one division, because with 0
// divisions Add inserts the single level Max. value. Add also needs a count of at least 0 and
// usable bounds; Remove needs a highlighted level. Example: "0" divisions and Max "5" enable Add
// with Min disabled, while an empty count disables both.
void TContourCard::ApplyGeneratorRules()
{
    const bool manual = !CheckBox7->Checked();
    const int n = Divisions();
    ListBox2->setEnabled(manual);
    LabeledEdit9->setEnabled(manual);
    LabeledEdit11->setEnabled(manual);
    LabeledEdit10->setEnabled(manual && n >= 1);
    SpeedButton1->setEnabled(manual && n >= 0 && IsAbleToAdd(LabeledEdit9, LabeledEdit10));
    SpeedButton2->setEnabled(manual && !ListBox2->selectedItems().isEmpty());
}

void TContourCard::Display(RFrameSetting& frame)
{
    const SContourSetting& c = frame.contour;
    // Re-enables each direct child of the group, so a control disabled for the previous frame does
    // not stay disabled. The rules after the values switch the dependent controls off again.
    for (QWidget* control : GroupBox3->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setEnabled(true);
    SelectVariable(ComboBox4, c.variable);
    // Selection starts usable whenever a variable is shown; ComboBox4Click narrows this to
    // variables with a t parameter.
    SpeedButton3->setEnabled(ComboBox4->currentIndex() >= 0);
    LabeledEdit7->SetText(FloatToStr(c.factor));
    LabeledEdit8->SetText(FloatToStr(c.offset));
    LabeledEdit20->SetText(FloatToStr(c.aspectRatio));
    CheckBox5->SetChecked(c.paint != 0);
    // A paint mode outside the two entries leaves no entry chosen, and Store then writes it back
    // as -1.
    ComboBox7->setCurrentIndex(c.paintMode >= 0 && c.paintMode < ComboBox7->count() ? c.paintMode : -1);
    CheckBox6->SetChecked(c.line != 0);
    CheckBox13->SetChecked(c.valueLabels != 0);
    SpeedButton3->setVisible((Form.IndependentBits & kParameterT) != 0);
    CheckBox7->SetChecked(c.autoLevels != 0);
    ListBox2->setUpdatesEnabled(false);
    ListBox2->clear();
    QStringList lines;
    for (double level : c.levels)
        lines << FloatToStr(level);
    ListBox2->addItems(lines);
    ListBox2->setUpdatesEnabled(true);
    CheckBox8->SetChecked(c.legend != 0);
    CheckBox11->SetChecked(c.xyScale != 0);
    CheckBox4->SetChecked(c.vector != 0);
    SelectVariable(ComboBox5, c.vectorHorizontal);
    SelectVariable(ComboBox6, c.vectorVertical);
    LabeledEdit6->SetText(FloatToStr(c.vectorRatio));
    LabeledEdit12->SetText(FloatToStr(c.vectorMax));

    // The enable states come last because they depend on the values just shown.
    ComboBox7->setEnabled(CheckBox5->Checked());
    CheckBox13->setEnabled(CheckBox6->Checked());
    ApplyGeneratorRules();
    CheckBox4Click();
    // Area is usable only when the form has element scalars to choose from.
    SpeedButton8->setEnabled(Form.ElementScalars.Length() > 0);
}

// Sets the kind and the contour flag on every store. Edits that do not parse fall back: factor,
// aspect ratio and vector ratio to 1, offset and Vmax to 0, and a level line to 0. Selections are
// not written here, since they are already in the frame.
void TContourCard::Store(RFrameSetting& frame)
{
    SContourSetting& c = frame.contour;
    frame.SetKind(PlotKind::ContourVector);
    c.drawContour = 1;
    c.variable = SelectedVariable(ComboBox4);
    c.factor = StrToFloatDef(LabeledEdit7->Text(), 1.0);
    c.offset = StrToFloatDef(LabeledEdit8->Text(), 0.0);
    c.aspectRatio = StrToFloatDef(LabeledEdit20->Text(), 1.0);
    c.paint = CheckBox5->Checked() ? 1 : 0;
    c.paintMode = ComboBox7->currentIndex();
    c.line = CheckBox6->Checked() ? 1 : 0;
    c.valueLabels = CheckBox13->Checked() ? 1 : 0;
    c.autoLevels = CheckBox7->Checked() ? 1 : 0;
    c.legend = CheckBox8->Checked() ? 1 : 0;
    c.xyScale = CheckBox11->Checked() ? 1 : 0;
    DynamicArray<double> levels(ListBox2->count());
    for (int i = 0; i < ListBox2->count(); ++i)
        levels[i] = StrToFloatDef(ListBox2->item(i)->text(), 0.0);
    c.levels = levels;
    c.vector = CheckBox4->Checked() ? 1 : 0;
    c.vectorHorizontal = SelectedVariable(ComboBox5);
    c.vectorVertical = SelectedVariable(ComboBox6);
    c.vectorRatio = StrToFloatDef(LabeledEdit6->Text(), 1.0);
    c.vectorMax = StrToFloatDef(LabeledEdit12->Text(), 0.0);
}

// Acts on the current frame at once rather than through Store. Any valid variable choice empties
// its contour selections, and only a variable with a t parameter gets new ones.
void TContourCard::ComboBox4Click()
{
    RFrameSetting* frame = Form.Current();
    const int variable = SelectedVariable(ComboBox4);
    if (frame == nullptr || variable < 0)
        return;
    const SScalarTable info = Form.ScalarInfo(variable);
    SpeedButton3->setEnabled((info.independentParameters & kParameterT) != 0);
    SContourSetting& c = frame->contour;
    c.selections = DynamicArray<RSelection>();
    c.selectionCount = 0;
    if (!SpeedButton3->isEnabled())
        return;
    // Every t value of the variable's t grid becomes one page.
    const RKorvaDataLoader* store = Form.DataLoader();
    int mask = 0;
    int count = 0;
    int table = -1;
    // A failing grid query (a nonzero return) or an empty t grid leaves the selections empty.
    if (store == nullptr || store->GetGridInfo(info.tGrid, mask, count, table, nullptr) != 0 || count <= 0)
        return;
    std::vector<RParam> points(static_cast<size_t>(count));
    if (store->GetGridValues(info.tGrid, points) != 0)
        return;
    // One selection per grid point, holding that point's parameters, with selectionCount kept
    // equal to the array length. Example: a t grid of 4 points gives 4 selections.
    DynamicArray<RSelection> selections(count);
    for (int i = 0; i < count; ++i)
        selections[i].param = points[static_cast<size_t>(i)];
    c.selections = selections;
    c.selectionCount = count;
}

// Paint and Line cannot both be off: clearing Paint checks Line, and CheckBox6Click does the
// reverse.
void TContourCard::CheckBox5Click()
{
    ComboBox7->setEnabled(CheckBox5->Checked());
    if (!CheckBox5->Checked())
        CheckBox6->SetChecked(true);
}

void TContourCard::CheckBox6Click()
{
    // Value is usable only while Line is checked.
    CheckBox13->setEnabled(CheckBox6->Checked());
    if (!CheckBox6->Checked())
        CheckBox5->SetChecked(true);
}

void TContourCard::CheckBox7Click() { ApplyGeneratorRules(); }

void TContourCard::ListBox2Click() { SpeedButton2->setEnabled(!ListBox2->selectedItems().isEmpty()); }

// Parses the generator again rather than trusting Add's enabled state. When Min. value is disabled
// the minimum equals the maximum, so 0 divisions add just Max. value.
void TContourCard::SpeedButton1Click()
{
    const int n = Divisions();
    double max = 0.0;
    if (n < 0 || !TryStrToFloat(LabeledEdit9->Text().trimmed(), max))
        return;
    double min = max;
    if (LabeledEdit10->isEnabled() && !TryStrToFloat(LabeledEdit10->Text().trimmed(), min))
        return;
    std::vector<double> values;
    // Only Ok goes on. The two messages report a rejected count or range, and NoDivision ends
    // without a message.
    switch (GenerateContourLevels(n, max, min, values)) {
    case TLevelGeneration::Ok:
        break;
    case TLevelGeneration::TooManyDivisions:
        UiServices::Instance().ShowMessage(
            QStringLiteral("# of division must be less than %1.").arg(kMaxGeneratedLevels));
        return;
    case TLevelGeneration::RangeTooLarge:
        UiServices::Instance().ShowMessage(QStringLiteral("The range between Max. value and Min. value is too large."));
        return;
    case TLevelGeneration::NoDivision:
        return;
    }
    // The listed levels are parsed back, with an unparseable line counting as 0, and merged with
    // the generated ones by InsertContourLevels. The list is then rebuilt from the merged result.
    std::vector<double> lines;
    lines.reserve(static_cast<size_t>(ListBox2->count()) + values.size());
    for (int i = 0; i < ListBox2->count(); ++i)
        lines.push_back(StrToFloatDef(ListBox2->item(i)->text(), 0.0));
    InsertContourLevels(lines, values, &StoredLevel);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (double line : lines)
        texts << FloatToStr(line);
    ListBox2->setUpdatesEnabled(false);
    ListBox2->clear();
    ListBox2->addItems(texts);
    ListBox2->setUpdatesEnabled(true);
    // The bounds are cleared for the next range while the division count stays. Nothing is
    // highlighted afterwards, so Remove is disabled.
    LabeledEdit9->SetText(QString());
    LabeledEdit10->SetText(QString());
    ListBox2->clearSelection();
    SpeedButton2->setEnabled(false);
}

void TContourCard::SpeedButton2Click()
{
    // selectedItems() returns a list taken before the loop, and deleting an item removes it from
    // the list widget.
    for (QListWidgetItem* item : ListBox2->selectedItems())
        delete item;
    SpeedButton2->setEnabled(false);
}

void TContourCard::CheckBox4Click()
{
    // CheckBox4 is a child of the card, not of GroupBox4, so it stays enabled and can switch the
    // group back on.
    for (QWidget* control : GroupBox4->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setEnabled(CheckBox4->Checked());
}

void TContourCard::SpeedButton3Click()
{
    RFrameSetting* frame = Form.Current();
    if (frame == nullptr)
        return;
    // The values dialog edits the current frame's contour directly, for the variable chosen at
    // this moment.
    ShowContourValuesDialog(&Form, Form.Host(), frame->contour, SelectedVariable(ComboBox4));
}

void TContourCard::SpeedButton8Click()
{
    RFrameSetting* frame = Form.Current();
    if (frame == nullptr)
        return;
    // The form's element scalars are copied into a vector that is handed to the area dialog, which
    // edits the current frame's contour directly.
    std::vector<int> elements;
    for (int v : Form.ElementScalars)
        elements.push_back(v);
    ShowContourAreaDialog(&Form, Form.Host(), frame->contour, std::move(elements));
}

TFrameCard* CreateContourCard(TForm2& form) { return new TContourCard(form); }

} // namespace korva
