/*
 * Runs the "Frame Settings" dialog. FormShow caches the store's variable names and tables, enables
 * only the plot kinds the data allows, and lets each card prepare. It then deep-copies the
 * document's frames into WorkingFrameSetting, which is all the dialog edits. The list keeps line i
 * on working frame i: changing the selection stores the shown frame through StoreFrameSetting and
 * displays the new one through the card for its kind. New, Copy, Delete and the arrows change the
 * array and the list together. OK stores the current frame and hands deep copies back to the host
 * with a redraw request; Cancel just drops the working copy.
 */
#include "dialogs/ui/TForm2.h"

#include "dialogs/DefaultSelection.h"
#include "dialogs/FrameSettingRules.h"
#include "dialogs/ui/FrameCards.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/FrameSettingCopy.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QIcon>
#include <QPixmap>
#include <QVBoxLayout>

// The move buttons take their pictures from the program's image resources.
static void InitFrameListImages() { Q_INIT_RESOURCE(ui); }

namespace korva {

// Other dialogs read this while Frame Settings is open; TForm12, for example, takes variable names
// from it. The destructor clears it when it still points to this dialog.
TForm2* Form2 = nullptr;

TFrameCard::TFrameCard(TForm2& form)
    : QWidget(nullptr)
    , Form(form)
{
}

QPushButton* TFrameCard::CardButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false); // Enter means the dialog's OK, not the card's button
    return b;
}

TForm2::TForm2(QWidget* owner, TKorvaHost& host)
    : QDialog(owner)
    , host_(host)
{
    setWindowTitle(QStringLiteral("Frame Settings"));
    ApplyDialogLook(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Created in tab order: the list with its buttons, the title, the kinds, the card, OK and Cancel.
    CheckListBox1 = new TCheckListBox(this);
    CheckListBox1->setMinimumWidth(161);
    Label1 = new QLabel(QStringLiteral("(check to plot)"), this);
    const auto button = [this](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        return b;
    };
    BitBtn1 = button(QStringLiteral("New"));
    BitBtn9 = button(QStringLiteral("Copy"));
    BitBtn2 = button(QStringLiteral("Delete"));
    // The resources must be registered before the QPixmap loads below read ":/images/...".
    InitFrameListImages();
    // Images 3 and 4 picture "up" and "up" disabled, 5 and 6 "down" and "down" disabled.
    const auto arrow = [](const char* enabled, const char* disabled) {
        QIcon icon;
        icon.addPixmap(QPixmap(QString::fromLatin1(enabled)), QIcon::Normal);
        icon.addPixmap(QPixmap(QString::fromLatin1(disabled)), QIcon::Disabled);
        return icon;
    };
    BitBtn3 = button(QString());
    BitBtn3->setIcon(arrow(":/images/3", ":/images/4"));
    BitBtn3->setToolTip(QStringLiteral("Up"));
    BitBtn4 = button(QString());
    BitBtn4->setIcon(arrow(":/images/5", ":/images/6"));
    BitBtn4->setToolTip(QStringLiteral("Down"));

    LabeledEdit1 = new TLabeledEdit(QStringLiteral("Title :"), this);
    RadioButton1 = new TRadioButton(QStringLiteral("Normal plot"), this);
    RadioButton2 = new TRadioButton(QStringLiteral("Parametric plot"), this);
    RadioButton3 = new TRadioButton(QStringLiteral("Contour / Vector"), this);

    CardPanel1 = new TCardPanel(this);
    CardPanel1->setFrameShape(QFrame::StyledPanel);
    Card1 = CreateContourCard(*this);
    Card2 = CreateParametricCard(*this);
    Card3 = CreateNormalCard(*this);
    CardPanel1->AddCard(Card1);
    CardPanel1->AddCard(Card2);
    CardPanel1->AddCard(Card3);
    // The cards are added to the panel in a fixed order but always found by kind through this
    // table, both for display and for storing.
    KindControls[PlotKind::Normal] = {RadioButton1, Card3};
    KindControls[PlotKind::Parametric] = {RadioButton2, Card2};
    KindControls[PlotKind::ContourVector] = {RadioButton3, Card1};

    Button1 = button(QStringLiteral("OK"));
    Button1->setDefault(true);
    Button2 = button(QStringLiteral("Cancel"));

    auto* listButtons = new QGridLayout;
    listButtons->setSpacing(3);
    listButtons->addWidget(BitBtn1, 0, 0);
    listButtons->addWidget(BitBtn9, 0, 1);
    listButtons->addWidget(BitBtn2, 1, 0);
    auto* arrows = new QHBoxLayout;
    arrows->setSpacing(3);
    arrows->addWidget(BitBtn3);
    arrows->addWidget(BitBtn4);
    listButtons->addLayout(arrows, 1, 1);
    auto* list = new QVBoxLayout;
    list->setSpacing(2);
    list->addWidget(CheckListBox1, 1);
    list->addWidget(Label1);
    list->addSpacing(2);
    list->addLayout(listButtons);

    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(16);
    kinds->addWidget(RadioButton1);
    kinds->addWidget(RadioButton2);
    kinds->addWidget(RadioButton3);
    kinds->addStretch(1);
    auto* frame = new QVBoxLayout;
    frame->addLayout(LabeledEditCell(LabeledEdit1));
    frame->addLayout(kinds);
    frame->addWidget(CardPanel1, 1);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(8);
    layout->addLayout(list, 0, 0, 2, 1);
    layout->addLayout(frame, 0, 1);
    layout->addLayout(ButtonRow({Button1, Button2}), 1, 1);
    layout->setColumnStretch(1, 1);
    FixDialogSize(this, QSize(666, 449));

    connect(CheckListBox1, &TListBox::Click, this, &TForm2::CheckListBox1Click);
    connect(CheckListBox1, &TCheckListBox::ClickCheck, this, &TForm2::CheckListBox1ClickCheck);
    connect(LabeledEdit1, &QLineEdit::textChanged, this, &TForm2::LabeledEdit1Change);
    for (TRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3})
        connect(radio, &TRadioButton::Click, this, &TForm2::RadioButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TForm2::BitBtn9Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm2::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm2::BitBtn4Click);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm2::done(int result)
{
    // closed_ makes FormClose run once even if done is reached again.
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
}

void TForm2::FormShow()
{
    Updating = false;

    // The store's variables, read once for the whole showing.
    const RKorvaDataLoader* store = DataLoader();
    // A negative count is clamped to 0. With no store the count is 0, so the loop below never
    // touches store.
    ScalarCount = store ? std::max(0, store->GetScalarCount()) : 0;
    ParameterBits = 0;
    IndependentBits = 0;
    ScalarLabels.clear();
    ScalarTables.assign(static_cast<size_t>(ScalarCount), SScalarTable {});
    std::vector<int> elementScalars;
    for (int i = 0; i < ScalarCount; ++i) {
        ScalarLabels.append(host_.GetScalarName(i));
        SScalarTable& info = ScalarTables[static_cast<size_t>(i)];
        // A variable whose info fails to load gets a default table in place of whatever
        // GetScalarInfo left behind.
        if (store->GetScalarInfo(i, &info) != 0)
            info = SScalarTable {};
        // ParameterBits and IndependentBits collect the bits of every variable. They decide which
        // plot kinds are enabled and the defaults for new frames.
        ParameterBits |= info.parameters;
        IndependentBits |= info.independentParameters;
        if (info.parameters & kParameterElement)
            elementScalars.push_back(i);
    }
    ElementScalars = DynamicArray<int>(static_cast<int>(elementScalars.size()));
    for (size_t i = 0; i < elementScalars.size(); ++i)
        ElementScalars[static_cast<long long>(i)] = elementScalars[i];

    // Normal needs some variable with an independent t, x or y. Parametric also needs at least two
    // variables and no variable with a y or element parameter.
    RadioButton1->setEnabled((IndependentBits & (kParameterT | kParameterX | kParameterY)) != 0);
    RadioButton2->setEnabled(
        ScalarCount >= 2 && RadioButton1->isEnabled() && (ParameterBits & (kParameterY | kParameterElement)) == 0);
    RadioButton3->setEnabled(ParameterBits > 5);

    // The cards prepare only after the caches above are filled.
    for (TFrameCard* card : {Card1, Card2, Card3})
        card->FormShow();

    const DynamicArray<RFrameSetting>& document = host_.FrameSetting();
    // Deep copies keep the host's document untouched until OK hands back copies in turn.
    WorkingFrameSetting = DynamicArray<RFrameSetting>(document.Length());
    for (int i = 0; i < document.Length(); ++i)
        FrameSettingCopy(&document[i], &WorkingFrameSetting[i]);

    CurrentFrame = -1;
    CheckListBox1->ClearLines();
    for (int i = 0; i < WorkingFrameSetting.Length(); ++i)
        CheckListBox1->AddLine(FrameListLine(i, WorkingFrameSetting[i].title), WorkingFrameSetting[i].plot);
    if (CheckListBox1->Count() > 0) {
        CheckListBox1->SetItemIndex(0);
        CheckListBox1Click();
    } else {
        // With no frames, DisplayFrameSetting hides the editors and disables the list buttons.
        DisplayFrameSetting();
    }

    HorizontalGridCount = 0;
    VerticalGridCount = 0;
    Button1->setFocus();
    host_.SetRedrawRequest(false);
}

RFrameSetting* TForm2::Current()
{
    if (CurrentFrame < 0 || CurrentFrame >= WorkingFrameSetting.Length())
        return nullptr;
    return &WorkingFrameSetting[CurrentFrame];
}

QString TForm2::ScalarName(int variable) const
{
    if (!ValidScalar(variable) || variable >= ScalarLabels.size())
        return QStringLiteral("(missing V%1)").arg(variable + 1);
    return ScalarLabels[variable];
}

SScalarTable TForm2::ScalarInfo(int variable) const
{
    if (!ValidScalar(variable) || static_cast<size_t>(variable) >= ScalarTables.size())
        return SScalarTable {};
    return ScalarTables[static_cast<size_t>(variable)];
}

PlotKind TForm2::CheckedKind() const
{
    // Only Normal and Parametric are tested; anything else, including no radio checked, counts as
    // ContourVector.
    for (const PlotKind kind : {PlotKind::Normal, PlotKind::Parametric}) {
        if (KindControls[kind].radio->Checked())
            return kind;
    }
    return PlotKind::ContourVector;
}

void TForm2::EnableListButtons()
{
    const int selected = CheckListBox1->ItemIndex();
    BitBtn2->setEnabled(selected >= 0);
    BitBtn9->setEnabled(selected >= 0);
    BitBtn3->setEnabled(selected > 0);
    BitBtn4->setEnabled(selected >= 0 && selected < CheckListBox1->Count() - 1);
}

void TForm2::CheckListBox1Click()
{
    const int selected = CheckListBox1->ItemIndex();
    // Clicking the line already shown neither stores nor reloads it, so edits stay in the
    // controls. A real change stores the old frame before CurrentFrame moves.
    if (CurrentFrame != selected) {
        StoreFrameSetting();
        CurrentFrame = selected;
        DisplayFrameSetting();
    }
    EnableListButtons();
}

// A mark is its frame's plot flag, whichever line it is on; the current frame's flag is also
// taken from its line when the frame is stored.
void TForm2::CheckListBox1ClickCheck(int index)
{
    if (index >= 0 && index < WorkingFrameSetting.Length())
        WorkingFrameSetting[index].plot = CheckListBox1->Checked(index);
}

void TForm2::DisplayFrameSetting()
{
    // Updating is held while the controls are filled, so a radio Click raised by SetChecked does
    // not apply the new kind's defaults.
    TUpdatingScope updating(Updating);
    RFrameSetting* frame = Current();
    QWidget* editing[] = {CardPanel1, LabeledEdit1, RadioButton1, RadioButton2, RadioButton3};
    if (frame == nullptr) {
        for (QWidget* control : editing)
            control->setVisible(false);
        for (QPushButton* b : {BitBtn2, BitBtn9, BitBtn3, BitBtn4})
            b->setEnabled(false);
        return;
    }
    for (QWidget* control : editing)
        control->setVisible(true);
    LabeledEdit1->SetText(frame->title);
    const SKindControls& controls = KindControls[frame->BlockKind()];
    controls.radio->SetChecked(true);
    CardPanel1->setCurrentWidget(controls.card);
    controls.card->Display(*frame);
}

void TForm2::StoreFrameSetting()
{
    RFrameSetting* frame = Current();
    if (frame == nullptr)
        return;
    // The kind is set from the radios before BlockKind is read, so the card that stores is the one
    // for the checked kind.
    frame->plot = CheckListBox1->Checked(CurrentFrame);
    frame->title = LabeledEdit1->Text();
    frame->SetKind(CheckedKind());
    KindControls[frame->BlockKind()].card->Store(*frame);
}

void TForm2::RadioButton1Click()
{
    RFrameSetting* frame = Current();
    if (frame == nullptr)
        return;
    const PlotKind kind = CheckedKind();
    // The frame's kind changes only when the checked kind differs. During display nothing beyond
    // the kind changes. Otherwise the new kind's defaults replace the block and are shown, and any
    // edits made on the old card are lost.
    if (frame->Kind() == kind)
        return;
    frame->SetKind(kind);
    if (Updating)
        return;
    // The frame is shown again with its new kind's defaults: the title typed for it stays.
    frame->title = LabeledEdit1->Text();
    DefaultFrameSetting();
}

void TForm2::DefaultFrameSetting()
{
    RFrameSetting* frame = Current();
    if (frame == nullptr)
        return;
    DefaultFrameBlock(*frame, IndependentBits);
    DisplayFrameSetting();
}

void TForm2::LabeledEdit1Change()
{
    // The list line is rebuilt from the index and the typed title as each key is pressed.
    if (Current() != nullptr && CurrentFrame < CheckListBox1->Count())
        CheckListBox1->SetLineText(CurrentFrame, FrameListLine(CurrentFrame, LabeledEdit1->Text()));
}

void TForm2::BitBtn1Click()
{
    // The shown frame is stored first, because CurrentFrame moves to the new frame without going
    // through CheckListBox1Click's store. That later call then finds CurrentFrame equal to the
    // selection and only refreshes the buttons.
    StoreFrameSetting();
    const int index = WorkingFrameSetting.Length();
    WorkingFrameSetting.SetLength(index + 1);
    RFrameSetting& frame = WorkingFrameSetting[index];
    frame.title.clear();
    frame.plot = true;
    CurrentFrame = index;
    CheckListBox1->AddLine(FrameListLine(index, QString()), true);
    CheckListBox1->SetItemIndex(index);
    frame.SetKind(NewFramePlotKind(ParameterBits));
    DefaultFrameSetting();
    CheckListBox1Click();
}

void TForm2::BitBtn9Click()
{
    if (Current() == nullptr)
        return;
    StoreFrameSetting();
    const int source = CurrentFrame;
    const int index = WorkingFrameSetting.Length();
    WorkingFrameSetting.SetLength(index + 1);
    RFrameSetting& copy = WorkingFrameSetting[index];
    // The copy takes the source's stored state, including its plot flag, and its title gets "
    // Copy" appended.
    FrameSettingCopy(&WorkingFrameSetting[source], &copy);
    copy.title = WorkingFrameSetting[source].title + QStringLiteral(" Copy");
    CheckListBox1->AddLine(FrameListLine(index, copy.title), copy.plot);
    CurrentFrame = index;
    CheckListBox1->SetItemIndex(index);
    DisplayFrameSetting();
    EnableListButtons();
}

void TForm2::BitBtn2Click()
{
    if (Current() == nullptr)
        return;
    // The frame's unsaved edits go with it.
    const int count = WorkingFrameSetting.Length();
    // Later frames are shifted down one place by deep copies and the last slot is cut. If the last
    // line was deleted, CurrentFrame steps back one place, and it reaches -1 when the list
    // empties, so the editors are hidden. Every line is renamed because FrameListLine includes the
    // index.
    for (int i = CurrentFrame; i < count - 1; ++i)
        FrameSettingCopy(&WorkingFrameSetting[i + 1], &WorkingFrameSetting[i]);
    WorkingFrameSetting.SetLength(count - 1);
    CheckListBox1->DeleteLine(CurrentFrame);
    if (CurrentFrame >= CheckListBox1->Count())
        --CurrentFrame;
    for (int i = 0; i < CheckListBox1->Count() && i < WorkingFrameSetting.Length(); ++i)
        CheckListBox1->SetLineText(i, FrameListLine(i, WorkingFrameSetting[i].title));
    CheckListBox1->SetItemIndex(CurrentFrame);
    DisplayFrameSetting();
    EnableListButtons();
}

namespace {

// Swaps two frames through a constructed temporary, as three deep copies.
void SwapFrames(DynamicArray<RFrameSetting>& frames, int a, int b)
{
    // This is used by the Up and Down buttons.
    RFrameSetting temporary;
    FrameSettingCopy(&frames[a], &temporary);
    FrameSettingCopy(&frames[b], &frames[a]);
    FrameSettingCopy(&temporary, &frames[b]);
}

} // namespace

void TForm2::BitBtn3Click()
{
    const int i = CurrentFrame;
    if (Current() == nullptr || i <= 0)
        return;
    // The frame is stored before the swap, so it moves with its edits, and both lines get their
    // check and text back from their new frames. With CurrentFrame already set to the new line,
    // CheckListBox1Click only refreshes the buttons, and the shown controls still belong to the
    // moved frame.
    StoreFrameSetting();
    SwapFrames(WorkingFrameSetting, i, i - 1);
    for (int line : {i, i - 1}) {
        CheckListBox1->SetChecked(line, WorkingFrameSetting[line].plot);
        CheckListBox1->SetLineText(line, FrameListLine(line, WorkingFrameSetting[line].title));
    }
    CurrentFrame = i - 1;
    CheckListBox1->SetItemIndex(CurrentFrame);
    CheckListBox1Click();
}

void TForm2::BitBtn4Click()
{
    const int i = CurrentFrame;
    if (Current() == nullptr || i >= WorkingFrameSetting.Length() - 1)
        return;
    StoreFrameSetting();
    SwapFrames(WorkingFrameSetting, i, i + 1);
    for (int line : {i, i + 1}) {
        CheckListBox1->SetChecked(line, WorkingFrameSetting[line].plot);
        CheckListBox1->SetLineText(line, FrameListLine(line, WorkingFrameSetting[line].title));
    }
    CurrentFrame = i + 1;
    CheckListBox1->SetItemIndex(CurrentFrame);
    CheckListBox1Click();
}

void TForm2::Button1Click()
{
    // The shown frame is stored first so its edits are included. The document is replaced by fresh
    // deep copies, marked modified, and asked to redraw, which ShowFrameSettings then returns.
    StoreFrameSetting();
    DynamicArray<RFrameSetting>& document = host_.FrameSetting();
    const int count = WorkingFrameSetting.Length();
    DynamicArray<RFrameSetting> handedBack(count);
    for (int i = 0; i < count; ++i)
        FrameSettingCopy(&WorkingFrameSetting[i], &handedBack[i]);
    document = handedBack;
    host_.SetDocumentModified();
    host_.SetRedrawRequest(true);
    accept();
}

void TForm2::Button2Click() { reject(); }

void TForm2::FormClose()
{
    for (TFrameCard* card : {Card1, Card2, Card3})
        card->FormClose();
    ScalarLabels.clear();
    // The working frames and the grid values are released here, whichever way the dialog closes.
    WorkingFrameSetting = DynamicArray<RFrameSetting>();
    HorizontalGridValues.clear();
    HorizontalGridCount = 0;
    VerticalGridValues.clear();
    VerticalGridCount = 0;
}

void TForm2::SetDefaultSelection(
    int variable, int horizontalBit, int& count, DynamicArray<RSelection>& selections, int& parameters) const
{
    // count is reset first, so with no store the caller gets zero selections. Otherwise a grid
    // store built over the loader does the work.
    count = 0;
    const RKorvaDataLoader* store = DataLoader();
    if (store == nullptr)
        return;
    const TLoaderSelectionGridStore grids(*store);
    korva::SetDefaultSelection(grids, variable, horizontalBit, count, selections, parameters);
}

bool ShowFrameSettings(QWidget* owner, TKorvaHost& host)
{
    // With no store, or while the host is busy, the dialog never opens. Because FormShow clears
    // the redraw request, Cancel returns false.
    if (host.DataLoader() == nullptr || host.Busy())
        return false;
    TScopedDialog<TForm2>(Form2, owner, host).Exec();
    return host.RedrawRequest();
}

} // namespace korva
