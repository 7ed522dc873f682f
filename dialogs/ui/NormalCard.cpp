/*
 * Edits a frame's graph settings: the horizontal parameter, range, factor and offset, and a list
 * of vertical variables, each with its own scale and style. The form's CurrentScalar is shared
 * state naming the vertical entry whose style the controls show. Before it changes,
 * StoreScalarSetting must write the controls back into that entry, and DisplayScalarSetting then
 * shows the new one. Adding and removing variables edit the current frame's verticals directly and
 * keep ListBox1's rows in the same order as that array, since CurrentScalar indexes both.
 */
#include "dialogs/ui/NormalCard.h"

#include "dialogs/FrameSettingRules.h"
#include "dialogs/ui/CurveStyleLists.h"
#include "dialogs/ui/FrameCards.h"
#include "dialogs/ui/GraphColorBox.h"
#include "dialogs/ui/TForm12.h"
#include "dialogs/ui/TForm3.h"
#include "dialogs/ui/TForm4.h"
#include "platform/NumberText.h"
#include "platform/ui/DialogControls.h"
#include "plots/FrameSettingCopy.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace korva {

TNormalCard::TNormalCard(TForm2& form)
    : TFrameCard(form)
{
    setObjectName(QStringLiteral("NormalCard"));

    GroupBox1 = new QGroupBox(QStringLiteral("Horizontal axis"), this);
    RadioButton4 = new TRadioButton(QStringLiteral("t"), GroupBox1);
    RadioButton5 = new TRadioButton(QStringLiteral("x"), GroupBox1);
    RadioButton6 = new TRadioButton(QStringLiteral("y"), GroupBox1);
    CheckBox3 = new TCheckBox(QStringLiteral("Range"), GroupBox1);
    Edit3 = new TEdit(GroupBox1);
    Edit4 = new TEdit(GroupBox1);
    LabeledEdit2 = new TLabeledEdit(QStringLiteral("Factor : "), GroupBox1);
    LabeledEdit3 = new TLabeledEdit(QStringLiteral("Offset : "), GroupBox1);
    BitBtn5 = CardButton(QStringLiteral("Scale"), GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("Vertical axis"), this);
    ListBox1 = new TListBox(GroupBox2);
    BitBtn6 = CardButton(QStringLiteral("+"), GroupBox2);
    BitBtn7 = CardButton(QStringLiteral("-"), GroupBox2);
    for (QPushButton* b : {BitBtn6, BitBtn7})
        b->setMaximumWidth(36); // a sign, not a word
    BitBtn8 = CardButton(QStringLiteral("Scale"), GroupBox2);
    BitBtn10 = CardButton(QStringLiteral("Selection"), GroupBox2);
    LabeledEdit4 = new TLabeledEdit(QStringLiteral("Factor : "), GroupBox2);
    LabeledEdit5 = new TLabeledEdit(QStringLiteral("Offset : "), GroupBox2);
    LabeledEdit18 = new TLabeledEdit(QStringLiteral("Marker interval"), GroupBox2);
    // Only digits can be typed, so the interval cannot go negative here. An empty or zero entry is
    // still raised to 1 when stored.
    LabeledEdit18->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    Label5 = new QLabel(QStringLiteral("Color : "), GroupBox2);
    ColorBox1 = new TColorBox(GroupBox2);
    CheckBox1 = new TCheckBox(QStringLiteral("Line"), GroupBox2);
    ComboBox1 = new TLineStyleList(GroupBox2, ColorBox1);
    CheckBox2 = new TCheckBox(QStringLiteral("Marker"), GroupBox2);
    ComboBox2 = new TMarkerList(GroupBox2, ColorBox1);
    Label2 = new QLabel(QStringLiteral("Label position"), GroupBox2);
    ComboBox3 = new QComboBox(GroupBox2);
    ComboBox3->addItems({QStringLiteral("None"), QStringLiteral("Above line"), QStringLiteral("Outside")});
    Edit1 = new TEdit(GroupBox2);

    auto* parameter = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*> {RadioButton4, RadioButton5, RadioButton6})
        parameter->addWidget(w);
    parameter->addSpacing(12);
    parameter->addWidget(CheckBox3);
    parameter->addWidget(Edit3);
    parameter->addWidget(Edit4);
    auto* scaling = new QHBoxLayout;
    scaling->addLayout(LabeledEditCell(LabeledEdit2));
    scaling->addLayout(LabeledEditCell(LabeledEdit3));
    scaling->addStretch(1);
    scaling->addWidget(BitBtn5, 0, Qt::AlignBottom);
    auto* horizontal = new QVBoxLayout(GroupBox1);
    horizontal->addLayout(parameter);
    horizontal->addLayout(scaling);

    auto* variables = new QHBoxLayout;
    variables->addWidget(BitBtn6);
    variables->addWidget(BitBtn7);
    variables->addStretch(1);
    auto* list = new QVBoxLayout;
    list->addWidget(ListBox1, 1);
    list->addLayout(variables);
    auto* style = new QGridLayout;
    style->addWidget(BitBtn8, 0, 0);
    style->addWidget(BitBtn10, 0, 1);
    style->addLayout(LabeledEditCell(LabeledEdit4), 1, 0);
    style->addLayout(LabeledEditCell(LabeledEdit5), 1, 1);
    style->addLayout(LabeledEditCell(LabeledEdit18), 1, 2);
    style->addWidget(Label5, 2, 0);
    style->addWidget(ColorBox1, 2, 1);
    style->addWidget(CheckBox1, 3, 0);
    style->addWidget(ComboBox1, 3, 1);
    style->addWidget(CheckBox2, 4, 0);
    style->addWidget(ComboBox2, 4, 1);
    style->addWidget(Label2, 5, 0);
    style->addWidget(ComboBox3, 5, 1);
    style->addWidget(Edit1, 5, 2);
    style->setRowStretch(6, 1);
    auto* vertical = new QHBoxLayout(GroupBox2);
    vertical->addLayout(list, 1);
    vertical->addSpacing(6);
    vertical->addLayout(style, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2, 1);

    // The three radios share one slot, which reads whichever of them is checked.
    for (TRadioButton* radio : {RadioButton4, RadioButton5, RadioButton6})
        connect(radio, &TRadioButton::Click, this, &TNormalCard::RadioButton4Click);
    connect(CheckBox3, &TCheckBox::Click, this, &TNormalCard::CheckBox3Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TNormalCard::BitBtn5Click);
    connect(ListBox1, &TListBox::Click, this, &TNormalCard::ListBox1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TNormalCard::BitBtn6Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TNormalCard::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TNormalCard::BitBtn8Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TNormalCard::BitBtn10Click);
    connect(ColorBox1, &TColorBox::Select, this, &TNormalCard::ColorBox1Click);
    connect(CheckBox1, &TCheckBox::Click, this, &TNormalCard::CheckBox1Click);
    connect(CheckBox2, &TCheckBox::Click, this, &TNormalCard::CheckBox2Click);
    connect(ComboBox3, &QComboBox::activated, this, &TNormalCard::ComboBox3Click);
}

void TNormalCard::FormShow()
{
    // Refills the colour box and resets both style lists to their first item.
    FillGraphColors(ColorBox1);
    ComboBox1->SetItemIndex(0);
    ComboBox2->SetItemIndex(0);
}

SGraphSetting* TNormalCard::Graph() const
{
    // Null while the form has no current frame, and the handlers below then do nothing.
    RFrameSetting* frame = Form.Current();
    return frame ? &frame->graph : nullptr;
}

SVaxisScalar* TNormalCard::CurrentEntry() const
{
    // Null when CurrentScalar is outside the verticals, as it is (-1) with an empty list.
    SGraphSetting* graph = Graph();
    if (!graph || Form.CurrentScalar < 0 || Form.CurrentScalar >= graph->verticals.Length())
        return nullptr;
    return &graph->verticals[Form.CurrentScalar];
}

int TNormalCard::HorizontalBit() const
{
    // Parameter bit of the checked radio: 1 for t, 2 for x, 4 for y. With none checked it falls
    // through to y, just as Store falls to index 2.
    if (RadioButton4->Checked())
        return 1;
    if (RadioButton5->Checked())
        return 2;
    return 4;
}

void TNormalCard::EnableHorizontalRadios()
{
    // The horizontal parameter can change only while no vertical variable is listed, because each
    // listed variable was picked for the current bit. Each radio also needs its parameter among
    // the form's independent ones.
    const bool free = ListBox1->Count() == 0;
    RadioButton4->setEnabled(free && (Form.IndependentBits & kParameterT));
    RadioButton5->setEnabled(free && (Form.IndependentBits & kParameterX));
    RadioButton6->setEnabled(free && (Form.IndependentBits & kParameterY));
}

void TNormalCard::Display(RFrameSetting& frame)
{
    const SGraphSetting& g = frame.graph;
    TRadioButton* radios[3] = {RadioButton4, RadioButton5, RadioButton6};
    // An index from 0 to 2 checks its radio; anything else unchecks all three. Auto-exclusion is
    // switched off around each call because Qt will not uncheck the checked button of an
    // auto-exclusive group through setChecked(false).
    if (g.horizontalParameter >= 0 && g.horizontalParameter <= 2) {
        radios[g.horizontalParameter]->SetChecked(true);
    } else {
        for (TRadioButton* radio : radios) {
            radio->setAutoExclusive(false);
            radio->SetChecked(false);
            radio->setAutoExclusive(true);
        }
    }
    CheckBox3->SetChecked(g.rangeEnabled != 0);
    Edit3->setText(FloatToStr(g.rangeMin));
    Edit4->setText(FloatToStr(g.rangeMax));
    CheckBox3Click();
    LabeledEdit2->SetText(FloatToStr(g.factor));
    LabeledEdit3->SetText(FloatToStr(g.offset));
    // Scale for the horizontal axis is usable only once a horizontal parameter is set.
    BitBtn5->setEnabled(g.horizontalParameter >= 0);

    // The list is rebuilt from the frame's verticals and its first row chosen. CurrentScalar is
    // then taken from the list (-1 when empty) without storing the controls first.
    ListBox1->ClearLines();
    for (const SVaxisScalar& e : g.verticals)
        ListBox1->AddLine(Form.ScalarName(e.variable));
    if (ListBox1->Count() > 0)
        ListBox1->SetItemIndex(0);
    Form.CurrentScalar = ListBox1->ItemIndex();
    DisplayScalarSetting();
    EnableHorizontalRadios();
}

void TNormalCard::DisplayScalarSetting()
{
    SVaxisScalar* e = CurrentEntry();
    QWidget* controls[] = {BitBtn7, BitBtn8, BitBtn10, ColorBox1, ComboBox1, CheckBox1, ComboBox2, LabeledEdit18,
        CheckBox2, Label5, LabeledEdit4, LabeledEdit5, Label2, ComboBox3, Edit1};
    // With no current entry every style control is disabled and keeps its old text.
    for (QWidget* control : controls)
        control->setEnabled(e != nullptr);
    if (e != nullptr) {
        const SScalarTable info = Form.ScalarInfo(e->variable);
        ColorBox1->SetItemIndex(e->format.color);
        LabeledEdit4->SetText(FloatToStr(e->factor));
        LabeledEdit5->SetText(FloatToStr(e->offset));

        // A negative line style or marker means off. The style list is set only when the feature
        // is on, so an entry with it off leaves the list at its last item.
        CheckBox1->SetChecked(e->format.lineStyle >= 0);
        ComboBox1->setEnabled(CheckBox1->Checked());
        if (CheckBox1->Checked()) {
            ComboBox1->SetItemIndex(e->format.lineStyle);
            ComboBox1->update();
        }
        CheckBox2->SetChecked(e->format.marker >= 0);
        ComboBox2->setEnabled(CheckBox2->Checked());
        LabeledEdit18->setEnabled(CheckBox2->Checked());
        LabeledEdit18->SetText(QString::number(e->format.markerInterval));
        if (CheckBox2->Checked()) {
            ComboBox2->SetItemIndex(e->format.marker);
            ComboBox2->update();
        }

        // Label mode and position belong only to variables whose selection kind is 0. For other
        // variables the label row is hidden and keeps its old values, and Selection is enabled
        // instead.
        if (info.selectionKind == 0) {
            Edit1->setText(FloatToStr(e->format.labelPosition));
            ComboBox3->setCurrentIndex(e->format.labelMode >= 0 && e->format.labelMode <= 2 ? e->format.labelMode : -1);
        }
        BitBtn10->setEnabled(info.selectionKind > 0);
        for (QWidget* label : std::initializer_list<QWidget*> {Label2, ComboBox3, Edit1})
            label->setVisible(info.selectionKind == 0);
    }
    // The position edit shows only for mode 1 ("Above line") while the label row is visible.
    // isVisibleTo tests against the card, so this holds even while the card itself is hidden.
    Edit1->setVisible(Label2->isVisibleTo(this) && ComboBox3->currentIndex() == 1);
}

void TNormalCard::StoreScalarSetting()
{
    SVaxisScalar* e = CurrentEntry();
    if (e == nullptr)
        return;
    e->format.color = ColorBox1->ItemIndex();
    e->factor = StrToFloatDef(LabeledEdit4->Text(), 1.0);
    e->offset = StrToFloatDef(LabeledEdit5->Text(), 0.0);
    // An unchecked Line or Marker stores -1; the list's index is kept only while its box is
    // checked.
    e->format.lineStyle = CheckBox1->Checked() ? ComboBox1->ItemIndex() : -1;
    e->format.marker = CheckBox2->Checked() ? ComboBox2->ItemIndex() : -1;
    e->format.markerInterval = std::max(1, StrToIntDef(LabeledEdit18->Text(), 1));
    // The label controls show this variable's values only while they are shown; hidden, they
    // still hold another variable's, which must not overwrite this one's.
    if (Label2->isVisibleTo(this)) {
        e->format.labelMode = ComboBox3->currentIndex();
        // The position is left unchanged for any other mode, and falls back to 0.5 when it does
        // not parse.
        if (ComboBox3->currentIndex() == 1)
            e->format.labelPosition = StrToFloatDef(Edit1->text(), 0.5);
    }
}

void TNormalCard::Store(RFrameSetting& frame)
{
    SGraphSetting& g = frame.graph;
    // Index 0, 1 or 2 of the checked radio, or 2 when none is checked.
    g.horizontalParameter = RadioButton4->Checked() ? 0 : RadioButton5->Checked() ? 1 : 2;
    g.factor = StrToFloatDef(LabeledEdit2->Text(), 1.0);
    g.offset = StrToFloatDef(LabeledEdit3->Text(), 0.0);
    g.rangeEnabled = CheckBox3->Checked() ? 1 : 0;
    // A range bound that does not parse falls back to the open limit for its side.
    g.rangeMin = StrToFloatDef(Edit3->text(), kOpenRangeMin);
    g.rangeMax = StrToFloatDef(Edit4->text(), kOpenRangeMax);
    // The vertical list is already in the frame; only the shown entry's style is written here.
    StoreScalarSetting();
}

void TNormalCard::RadioButton4Click()
{
    // Ignored while the form is filling the controls. Otherwise it renames the working graph's
    // horizontal axis after the parameter at once, while horizontalParameter itself changes only
    // in Store.
    if (Form.Updating)
        return;
    if (SGraphSetting* g = Graph())
        g->horizontalAxis.label = RadioButton4->Checked() ? QStringLiteral("t")
            : RadioButton5->Checked()                     ? QStringLiteral("x")
                                                          : QStringLiteral("y");
}

void TNormalCard::CheckBox3Click()
{
    Edit3->setEnabled(CheckBox3->Checked());
    Edit4->setEnabled(CheckBox3->Checked());
}

void TNormalCard::BitBtn5Click()
{
    if (SGraphSetting* g = Graph())
        ShowAxisScale(&Form, Form.Host(), kHorizontalAxisMode, g, &g->horizontalAxis);
}

void TNormalCard::BitBtn8Click()
{
    SGraphSetting* g = Graph();
    // The scale dialog gets the current entry's index in place of the horizontal mode, and no axis
    // pointer.
    if (g && CurrentEntry())
        ShowAxisScale(&Form, Form.Host(), Form.CurrentScalar, g, nullptr);
}

void TNormalCard::ListBox1Click()
{
    const int selected = ListBox1->ItemIndex();
    // Stores and switches only when the row really changes, so clicking the shown row leaves its
    // unsaved edits in the controls.
    if (selected != Form.CurrentScalar) {
        StoreScalarSetting();
        Form.CurrentScalar = selected;
        DisplayScalarSetting();
    }
    BitBtn8->setEnabled(selected >= 0);
}

void TNormalCard::BitBtn6Click()
{
    SGraphSetting* g = Graph();
    if (g == nullptr)
        return;
    TKorvaHost& host = Form.Host();
    // Offers each variable that is not yet listed and depends on the horizontal parameter, through
    // the host's selected scalar list that the picker works on.
    host.SelectedScalars().clear();
    const int bit = HorizontalBit();
    std::vector<char> listed(static_cast<size_t>(std::max(Form.ScalarCount, 0)), 0);
    for (const SVaxisScalar& e : g->verticals)
        if (Form.ValidScalar(e.variable))
            listed[static_cast<size_t>(e.variable)] = 1;
    for (int v = 0; v < Form.ScalarCount; ++v)
        if (!listed[static_cast<size_t>(v)] && (Form.ScalarInfo(v).independentParameters & bit))
            host.SelectedScalars().push_back(SSelectedScalar {Form.ScalarName(v), v});

    ShowVariablePicker(&Form, host);

    // Appends each picked variable with defaults: colour n % 10, so the entry at n = 12 gets
    // colour 2; line style 0, no marker, interval 1, label mode 2, position 0.5, factor 1 and
    // offset 0. Each owns an axis labelled with its name and gets the form's default selections
    // for the bit.
    if (host.SelectedScalarsOK()) {
        for (const SSelectedScalar& row : host.SelectedScalars()) {
            ListBox1->AddLine(row.name);
            const int n = g->verticals.Length();
            g->verticals.SetLength(n + 1);
            SVaxisScalar& e = g->verticals[n];
            e = SVaxisScalar {};
            e.variable = row.variable;
            e.axisOwner = n;
            e.format.color = n % 10;
            e.format.lineStyle = 0;
            e.format.marker = -1;
            e.format.markerInterval = 1;
            e.format.labelMode = 2;
            e.format.labelPosition = 0.5;
            e.factor = 1.0;
            e.offset = 0.0;
            e.axis = SAxisSetting {};
            e.axis.label = row.name;
            Form.SetDefaultSelection(row.variable, bit, e.selectionCount, e.selections, e.selectionParameters);
        }
        // The last new row becomes current once the shown entry is stored. If the list was empty
        // before, CurrentScalar is -1 and nothing is stored.
        const int last = ListBox1->Count() - 1;
        ListBox1->SetItemIndex(last);
        if (last != Form.CurrentScalar) {
            StoreScalarSetting();
            Form.CurrentScalar = last;
            DisplayScalarSetting();
        }
        BitBtn8->setEnabled(ListBox1->ItemIndex() >= 0);
    }
    // The radios lock as soon as the list is non-empty.
    EnableHorizontalRadios();
}

void TNormalCard::BitBtn7Click()
{
    SGraphSetting* g = Graph();
    const int c = Form.CurrentScalar;
    // Removes the current entry and renumbers each axisOwner to fit the shortened array.
    if (g == nullptr || c < 0 || c >= g->verticals.Length())
        return;
    DynamicArray<SVaxisScalar>& v = g->verticals;
    const int n = v.Length();
    // Axis owners after the move: entries that shared the removed entry's axis share the first
    // of them instead, and references to later entries follow them down.
    std::vector<int> owners(static_cast<size_t>(n - 1));
    // heir is the first remaining entry that shared the removed entry's axis, and an owner index
    // outside the array gives an entry its own axis. Example: owners [0, 0, 2, 2] with entry 0
    // removed; old entry 1 becomes heir 0, and old entries 2 and 3 point to 2 - 1 = 1, giving [0,
    // 1, 1].
    int heir = -1;
    for (int j = 0; j < n - 1; ++j) {
        const int o = v[j < c ? j : j + 1].axisOwner;
        int owner = j;
        if (o == c) {
            if (heir < 0)
                heir = j;
            owner = heir;
        } else if (o >= 0 && o < n) {
            owner = o > c ? o - 1 : o;
        }
        owners[static_cast<size_t>(j)] = owner;
    }
    for (int j = 0; j < n - 1; ++j) {
        const int o = owners[static_cast<size_t>(j)];
        if (owners[static_cast<size_t>(o)] != o)
            owners[static_cast<size_t>(j)] = j; // the owner does not own its axis: take its own
    }
    // The later entries move down one slot before the array is cut, so the new owner indexes match
    // their new positions.
    for (int i = c + 1; i < n; ++i)
        VaxisScalarCopy(&v[i], &v[i - 1]);
    v.SetLength(n - 1);
    for (int j = 0; j < n - 1; ++j)
        v[j].axisOwner = owners[static_cast<size_t>(j)];

    // The row is removed the same way, and the removed entry's controls are not stored.
    // CurrentScalar keeps its index, drops to the new last row when the last was removed (3 rows,
    // removing row 2, gives 1), and to -1 when the list empties.
    ListBox1->DeleteLine(c);
    if (Form.CurrentScalar > ListBox1->Count() - 1)
        Form.CurrentScalar = ListBox1->Count() - 1;
    ListBox1->SetItemIndex(Form.CurrentScalar);
    DisplayScalarSetting();
    EnableHorizontalRadios();
}

void TNormalCard::BitBtn10Click()
{
    // Stores the shown entry first, so the editor, which works on the working frame settings, sees
    // the values in the controls.
    StoreScalarSetting();
    ShowSelectionEditor(
        &Form, Form.DataLoader(), Form.WorkingFrameSetting, Form.CurrentFrame, Form.CurrentScalar, HorizontalBit());
}

void TNormalCard::ColorBox1Click()
{
    // The style samples draw in the colour box's colour, so both lists repaint.
    ComboBox1->update();
    ComboBox2->update();
}

void TNormalCard::CheckBox1Click()
{
    ComboBox1->setEnabled(CheckBox1->Checked());
    // Line and Marker cannot both be off: clearing one checks the other.
    if (!CheckBox1->Checked() && !CheckBox2->Checked())
        CheckBox2->SetChecked(true);
}

void TNormalCard::CheckBox2Click()
{
    ComboBox2->setEnabled(CheckBox2->Checked());
    // Marker interval is usable only while markers are on.
    LabeledEdit18->setEnabled(CheckBox2->Checked());
    if (!CheckBox1->Checked() && !CheckBox2->Checked())
        CheckBox1->SetChecked(true);
}

// A position is typed only for mode 1.
void TNormalCard::ComboBox3Click() { Edit1->setVisible(ComboBox3->currentIndex() == 1); }

TFrameCard* CreateNormalCard(TForm2& form) { return new TNormalCard(form); }

} // namespace korva
