#pragma once
// "Frame Settings": the document's frame settings edited on a working copy. The frame list
// with its buttons, the title, the kind radios and one card per kind live here; each card
// shows and stores the block of its kind. Sub-dialogs reach the working copy through Form2.
//
// Cards (CardPanel1): index 0 `Card1` contour and vector, index 1 `Card2` parametric,
// index 2 `Card3` normal plot. Each card is made by its kind's factory (FrameCards.h).
#include "loader/DataStoreRecords.h"
#include "platform/DynamicArray.h"
#include "plots/KorvaHost.h"
#include "plots/RFrameSetting.h"

#include <QDialog>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korva {

class RKorvaDataLoader;
class TCardPanel;
class TCheckListBox;
class TLabeledEdit;
class TRadioButton;
class TForm2;

// One card of the dialog: the editing controls of one kind's block.
class TFrameCard : public QWidget {
    Q_OBJECT
public:
    explicit TFrameCard(TForm2& form);
    // Once, when the dialog opens, after the store's variables have been read.
    virtual void FormShow() { }
    // Fills the controls from the frame's block (Form.Updating is set meanwhile).
    virtual void Display(RFrameSetting& frame) = 0;
    // Writes the controls back into the frame's block; a number text that does not parse
    // stores the field's default.
    virtual void Store(RFrameSetting& frame) = 0;
    // Once, when the dialog closes (whichever way).
    virtual void FormClose() { }

protected:
    // A card's push button: Enter still means the dialog's OK.
    static QPushButton* CardButton(const QString& caption, QWidget* parent);

    TForm2& Form;
};

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(QWidget* owner, TKorvaHost& host);
    ~TForm2() override;

    void FormShow();
    void CheckListBox1Click();
    void CheckListBox1ClickCheck(int index);
    void LabeledEdit1Change();
    void RadioButton1Click();
    void BitBtn1Click(); // New
    void BitBtn9Click(); // Copy
    void BitBtn2Click(); // Delete
    void BitBtn3Click(); // up
    void BitBtn4Click(); // down
    void Button1Click(); // OK
    void Button2Click(); // Cancel
    void FormClose();

    void DisplayFrameSetting();
    void StoreFrameSetting();
    void DefaultFrameSetting();

    // Default selections of a variable newly added to the vertical axis; the horizontal
    // parameter as a bit (1 t, 2 x, 4 y).
    void SetDefaultSelection(
        int variable, int horizontalBit, int& count, DynamicArray<RSelection>& selections, int& parameters) const;

    // The main window and its data store (null while none holds loaded data).
    TKorvaHost& Host() const { return host_; }
    RKorvaDataLoader* DataLoader() const { return host_.DataLoader(); }
    // The frame shown in the cards; null when none is.
    RFrameSetting* Current();
    // A variable's name for the variable lists; a placeholder for an index the store does not
    // have (a document made for other data).
    QString ScalarName(int variable) const;
    bool ValidScalar(int variable) const { return variable >= 0 && variable < ScalarCount; }
    // The variable's description as read when the dialog opened; for an index the store does
    // not have, an empty one (no parameters, no selections).
    SScalarTable ScalarInfo(int variable) const;

    TFrameCard* NormalCard() const { return Card3; }
    TFrameCard* ParametricCard() const { return Card2; }
    TFrameCard* ContourCard() const { return Card1; }

    // Dialog state.
    DynamicArray<RFrameSetting> WorkingFrameSetting;
    int CurrentFrame = -1;
    int ScalarCount = 0;
    int ParameterBits = 0;
    int IndependentBits = 0;
    QStringList ScalarLabels; // variable names by index, taken when the dialog opens
    std::vector<SScalarTable> ScalarTables;
    DynamicArray<int> ElementScalars;
    bool Updating = false;
    int CurrentScalar = -1;
    int CurrentCurve = -1;
    std::vector<RParam> HorizontalGridValues;
    int HorizontalGridCount = 0;
    std::vector<RParam> VerticalGridValues;
    int VerticalGridCount = 0;
    bool AxisChanged = false;

    // Controls.
    TCheckListBox* CheckListBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    TLabeledEdit* LabeledEdit1 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    TRadioButton* RadioButton3 = nullptr;
    TCardPanel* CardPanel1 = nullptr;
    TFrameCard* Card1 = nullptr; // contour and vector
    TFrameCard* Card2 = nullptr; // parametric
    TFrameCard* Card3 = nullptr; // normal
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Enables the list buttons for the selected line.
    void EnableListButtons();
    // The kind the radios select: "Normal plot", else "Parametric plot", else contour and vector.
    PlotKind CheckedKind() const;

    // Each kind's radio and card.
    struct SKindControls {
        TRadioButton* radio = nullptr;
        TFrameCard* card = nullptr;
    };
    PlotKindTable<SKindControls> KindControls;

    TKorvaHost& host_;
    bool shown_ = false;
    bool closed_ = false;
};

// The dialog while it is open (sub-dialogs reach the working copy through it).
extern TForm2* Form2;

// Plot > "Frame Setting ...": opens the dialog modally on the host's frame settings and
// returns whether it asked for the pages to be rebuilt.
bool ShowFrameSettings(QWidget* owner, TKorvaHost& host);

} // namespace korva
