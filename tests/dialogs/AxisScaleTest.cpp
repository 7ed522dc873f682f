// The axis scale dialog: the preview drawn on a recording canvas, the conversion of its
// fields, the sharing of vertical axes, and the dialog itself offscreen.
#include "dialogs/AxisScale.h"
#include "dialogs/ui/TForm12.h"
#include "platform/Conversion.h"
#include "platform/RecordingCanvas.h"
#include "platform/ui/DialogControls.h"
#include "support/FakeKorvaHost.h"
#include "support/ScriptedUiServices.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korva {
namespace {

// The preview width passed to DrawAxisPreview. Every expected coordinate below assumes it: the
// axis runs from x 14 to x 486, 14 pixels in from each edge of 500.
constexpr int W = 500;

// The drawing as lines "x1,y1-x2,y2" (prefixed "dot " for dotted ones) and texts "x,y:text".
struct Drawing {
    // One entry per LineTo, in the order the canvas received them.
    QStringList lines;
    QStringList texts;
    // What the preview reports back to the dialog: whether it drew, and which controls to enable
    // or clear.
    TAxisPreviewResult result;
};

// Replays the recorded calls as a pen would move. MoveTo sets the position; each LineTo records a
// segment from that position and then moves there, so a polyline becomes consecutive segments.
// SetPenStyle is tracked so that dotted segments get their prefix, and all other calls are
// skipped.
Drawing Draw(const TAxisFields& fields)
{
    RecordingCanvas canvas;
    Drawing d;
    d.result = DrawAxisPreview(canvas, W, fields);
    // Default-constructed, so a LineTo before any MoveTo would start from this point.
    TPoint at;
    // Solid until the first SetPenStyle, so early segments carry no prefix.
    TPenStyle style = TPenStyle::Solid;
    for (const TCanvasCall& call : canvas.Calls()) {
        switch (call.op) {
        case TCanvasOp::SetPenStyle:
            style = static_cast<TPenStyle>(call.args[0]);
            break;
        case TCanvasOp::MoveTo:
            at = {call.args[0], call.args[1]};
            break;
        case TCanvasOp::LineTo:
            d.lines << QStringLiteral("%1%2,%3-%4,%5")
                           .arg(style == TPenStyle::Dot ? "dot " : "")
                           .arg(at.x)
                           .arg(at.y)
                           .arg(call.args[0])
                           .arg(call.args[1]);
            at = {call.args[0], call.args[1]};
            break;
        case TCanvasOp::TextOut:
            d.texts << QStringLiteral("%1,%2:%3").arg(call.args[0]).arg(call.args[1]).arg(call.text);
            break;
        default:
            break;
        }
    }
    return d;
}

// Turns on a fixed scale and minor ticks and takes every number as raw text, so tests can supply
// unconvertible or extreme strings; all other fields keep their defaults.
TAxisFields Fixed(const char* min, const char* interval, const char* minor, const char* count, const char* exponent)
{
    TAxisFields f;
    f.fixedScale = true;
    f.minorTick = true;
    f.min = QString::fromLatin1(min);
    f.interval = QString::fromLatin1(interval);
    f.minorInterval = QString::fromLatin1(minor);
    f.majorCount = QString::fromLatin1(count);
    f.exponent = QString::fromLatin1(exponent);
    return f;
}

// Keeps the part after the first colon, dropping the "x,y:" position so only the drawn strings are
// compared.
QStringList TextsOnly(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out << t.section(':', 1);
    return out;
}

TEST(AxisPreview, DefaultScaleDrawsSixTicksWithGridLinesAndOneMinorTickBetween)
{
    TAxisFields fields;
    fields.gridLine = true;
    fields.minorTick = true;
    fields.label = QStringLiteral("Position");
    const Drawing d = Draw(fields);
    EXPECT_TRUE(d.result.drawn);
    EXPECT_FALSE(d.result.clearFixedScale);
    EXPECT_TRUE(d.result.fixedScaleEnabled);
    EXPECT_FALSE(d.result.numbersEnabled);
    EXPECT_FALSE(d.result.minorIntervalEnabled);
    // Axis line at y 30 from 14 to 486. For each of the six majors there is a dotted grid line up
    // to y 0 and a tick up to y 24. From the second major on there is also a minor tick up to y
    // 26, halfway back to the previous major: 61 lies between 14 and 108.
    const QStringList expected = {"14,30-486,30", //
        "dot 14,30-14,0", "14,30-14,24", //
        "dot 108,30-108,0", "108,30-108,24", "61,30-61,26", //
        "dot 202,30-202,0", "202,30-202,24", "155,30-155,26", //
        "dot 297,30-297,0", "297,30-297,24", "250,30-250,26", //
        "dot 391,30-391,0", "391,30-391,24", "344,30-344,26", //
        "dot 486,30-486,0", "486,30-486,24", "438,30-438,26"};
    EXPECT_EQ(d.lines, expected);
    EXPECT_EQ(TextsOnly(d.texts), QStringList({"0", "0.2", "0.4", "0.6", "0.8", "1", "Position"}));
    // Tick texts centred under their ticks at y 38; the label centred at y 60.
    RecordingCanvas measure;
    // Widths are measured by another RecordingCanvas, like the one drawn on, so the centring is
    // exact: the "0.2" text starts at 108 - w/2, with 108 being its tick.
    const int w = measure.TextWidth(QStringLiteral("0.2"));
    EXPECT_EQ(d.texts[1], QStringLiteral("%1,38:0.2").arg(108 - w / 2));
    EXPECT_EQ(d.texts.last(), QStringLiteral("%1,60:Position").arg((W - measure.TextWidth("Position")) / 2));
}

TEST(AxisPreview, LogScaleLabelsDecadesWithEightMinorTicksEach)
{
    // Under a log scale the fixed fields are ignored, and the result asks the dialog to clear
    // "Fixed scale" and disable it.
    TAxisFields fields = Fixed("5", "1", "0.5", "3", "2"); // ignored under "Log scale"
    fields.logScale = true;
    fields.outsideTick = true;
    const Drawing d = Draw(fields);
    EXPECT_TRUE(d.result.drawn);
    EXPECT_TRUE(d.result.clearFixedScale);
    EXPECT_FALSE(d.result.fixedScaleEnabled);
    EXPECT_FALSE(d.result.numbersEnabled);
    EXPECT_FALSE(d.result.minorIntervalEnabled);
    EXPECT_EQ(TextsOnly(d.texts), QStringList({"1", "10", "100", "1000", "10000", ""}));
    // Outside ticks point downward: majors end at y 36 and minors at y 34. Five decade labels give
    // 5 majors, and 8 minors in each of the 4 decades give 32. The trailing empty text is the
    // unset label.
    int major = 0, minor = 0;
    for (const QString& line : d.lines) {
        major += line.endsWith(",36");
        minor += line.endsWith(",34");
    }
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 32);
    // Five decades spread over 472 pixels make each decade 118 wide, so the value 2 lies at 14 +
    // 0.301 × 118 ≈ 49.
    EXPECT_TRUE(d.lines.contains(QStringLiteral("49,30-49,34"))); // log10(2) of the first decade
}

TEST(AxisPreview, ExponentIsShownAsPowerOfTen)
{
    struct Case {
        const char* exponent;
        QStringList texts;
    };
    // An exponent of 0 adds nothing. Any other exponent draws "x10" at (466,54), and an exponent
    // other than 1 also draws its digits higher and to the right, at (486,48).
    const Case cases[] = {
        {"0", {}},
        {"1", {"466,54:x10"}},
        {"-3", {"466,54:x10", "486,48:-3"}},
    };
    for (const Case& c : cases) {
        // Count -1 suppresses all tick labels, so only the exponent texts and the label remain.
        const Drawing d = Draw(Fixed("0", "1", "0.5", "-1", c.exponent));
        EXPECT_TRUE(d.result.drawn);
        EXPECT_EQ(d.lines, QStringList {"14,30-486,30"}) << c.exponent; // negative count: no ticks
        QStringList texts = d.texts;
        texts.removeLast(); // the (empty) label
        EXPECT_EQ(texts, c.texts) << c.exponent;
    }
}

TEST(AxisPreview, OddFixedScalesStayBoundedAndDrawWhatTheyCan)
{
    struct Case {
        const char* name;
        TAxisFields fields;
        int majorTicks; // -1: any number of at most the strip's width
        bool minorTicks;
    };
    // A count of 4 gives 5 majors (intervals plus one); the negative interval with count 5 gives
    // 6. Minors appear only when their interval is positive, smaller than the major interval and
    // at least a pixel apart. A zero interval, a zero count, sub-pixel spacing and an overflowing
    // span draw no majors, yet still report drawn.
    const Case cases[] = {
        {"minor interval zero", Fixed("0", "1", "0", "4", "0"), 5, false},
        {"minor interval negative", Fixed("0", "1", "-0.5", "4", "0"), 5, false},
        {"minor larger than major", Fixed("0", "1", "3", "4", "0"), 5, false},
        {"minor far under a pixel", Fixed("0", "1", "1e-300", "4", "0"), 5, false},
        {"minor two per interval", Fixed("0", "1", "0.5", "4", "0"), 5, true},
        {"zero interval", Fixed("3", "0", "0.1", "4", "0"), 0, false},
        {"zero count", Fixed("3", "1", "0.1", "0", "0"), 0, false},
        {"ticks under a pixel apart", Fixed("0", "1e-9", "1e-10", "2000000000", "0"), 0, false},
        {"span overflows", Fixed("0", "1e308", "1e307", "5", "0"), 0, false},
        {"negative interval", Fixed("10", "-2", "-1", "5", "0"), 6, false},
        {"huge values", Fixed("-1e300", "1e299", "5e298", "10", "0"), 11, true},
    };
    for (const Case& c : cases) {
        const Drawing d = Draw(c.fields);
        EXPECT_TRUE(d.result.drawn) << c.name;
        int major = 0, minor = 0;
        for (const QString& line : d.lines) {
            // These rows use inside ticks, so majors end at y 24 and minors at y 26.
            major += line.endsWith(",24");
            minor += line.endsWith(",26");
        }
        EXPECT_EQ(major, c.majorTicks) << c.name;
        EXPECT_EQ(minor > 0, c.minorTicks) << c.name;
        // The axis line comes first in every case, whatever else is dropped.
        EXPECT_EQ(d.lines.first(), QStringLiteral("14,30-486,30")) << c.name;
    }
}

TEST(AxisPreview, AFixedFieldThatDoesNotConvertStopsAfterTheAxisLine)
{
    for (int field = 0; field < 5; ++field) {
        TAxisFields fields = Fixed("0", "1", "0.5", "4", "0");
        // Each of the five fixed fields in turn gets unconvertible text: "1,5" for the floating
        // fields and "2.5" for the integer count.
        QString* texts[] = {&fields.min, &fields.interval, &fields.minorInterval, &fields.majorCount, &fields.exponent};
        *texts[field] = field == 3 ? QStringLiteral("2.5") : QStringLiteral("1,5");
        const Drawing d = Draw(fields);
        EXPECT_FALSE(d.result.drawn) << field;
        EXPECT_EQ(d.lines, QStringList {"14,30-486,30"}) << field;
        EXPECT_TRUE(d.texts.isEmpty()) << field;
        // Not in use while the scale is automatic.
        fields.fixedScale = false;
        // With the scale automatic, the bad field is not read, so the preview draws again.
        EXPECT_TRUE(Draw(fields).result.drawn) << field;
    }
    TAxisFields fixed = Fixed("0", "1", "0.5", "4", "0");
    fixed.minorTick = true;
    const Drawing d = Draw(fixed);
    // A fixed scale with minor ticks on enables both the number fields and the minor interval.
    EXPECT_TRUE(d.result.numbersEnabled);
    EXPECT_TRUE(d.result.minorIntervalEnabled);
    // A shared axis turns off the number fields and "Fixed scale", even though the fields
    // themselves convert.
    fixed.shared = true;
    EXPECT_FALSE(Draw(fixed).result.numbersEnabled);
    EXPECT_FALSE(Draw(fixed).result.fixedScaleEnabled);
}

TEST(AxisScale, FieldsConvertIntoAnAxisBlockOrRaiseBeforeWriting)
{
    TAxisFields fields = Fixed("-1.5", "0.5", "0.25", "6", "-2");
    fields.label = QStringLiteral("Level");
    fields.gridLine = true;
    fields.outsideTick = true;
    fields.minorTick = false;
    const SAxisSetting axis = AxisFromFields(fields);
    EXPECT_EQ(axis.label, QStringLiteral("Level"));
    // Grid line on and outside tick on give 5; in OkStoresEveryField, grid off, outside tick on
    // and minor tick on give 2|4. So grid is bit 1, minor tick bit 2 and outside tick bit 4.
    EXPECT_EQ(axis.flags, 5);
    EXPECT_EQ(axis.logScale, 0);
    EXPECT_EQ(axis.autoScale, 0);
    EXPECT_EQ(axis.scale.min, -1.5);
    EXPECT_EQ(axis.scale.interval, 0.5);
    EXPECT_EQ(axis.scale.minorInterval, 0.25);
    EXPECT_EQ(axis.scale.majorCount, 6);
    EXPECT_EQ(axis.scale.exponent, -2);
    fields.exponent = QStringLiteral("x");
    // The conversion error propagates, so no partly filled axis is returned.
    EXPECT_THROW(AxisFromFields(fields), EConvertError);
}

// Entry i gets variable i and the label "axis i", so a test can tell whose settings are shown.
// Owners are stored without checks, which lets tests build damaged documents.
DynamicArray<SVaxisScalar> Verticals(std::initializer_list<int> owners)
{
    DynamicArray<SVaxisScalar> verticals(static_cast<int>(owners.size()));
    int i = 0;
    for (int owner : owners) {
        verticals[i].variable = i;
        verticals[i].axisOwner = owner;
        verticals[i].axis.label = QStringLiteral("axis %1").arg(i);
        ++i;
    }
    return verticals;
}

std::vector<int> Owners(const DynamicArray<SVaxisScalar>& verticals)
{
    std::vector<int> owners;
    for (const SVaxisScalar& v : verticals)
        owners.push_back(v.axisOwner);
    return owners;
}

TEST(AxisScale, SharingAnAxisKeepsEveryEntryOnAnAxisThatExists)
{
    struct Case {
        std::initializer_list<int> owners;
        int n;
        int owner;
        std::vector<int> expected;
    };
    // A sharer moves to the new owner; an owner that others share takes them along; sharing onto
    // itself or onto an index outside the list changes nothing.
    const Case cases[] = {
        {{0, 1, 1}, 2, 0, {0, 1, 0}}, // a sharer moves to another owner
        {{0, 1, 1, 1}, 1, 0, {0, 0, 0, 0}}, // an owner that others share: they follow
        {{0, 1, 2}, 0, 0, {0, 1, 2}}, // onto itself: nothing
        {{0, 1}, 1, 5, {0, 1}}, // an owner outside the list: nothing
    };
    for (const Case& c : cases) {
        DynamicArray<SVaxisScalar> verticals = Verticals(c.owners);
        ShareAxis(verticals, c.n, c.owner);
        EXPECT_EQ(Owners(verticals), c.expected);
        // After every case each entry's owner owns itself, so sharing never forms a chain.
        for (const SVaxisScalar& v : verticals)
            EXPECT_EQ(verticals[v.axisOwner].axisOwner, v.axisOwner);
    }
    // A damaged document's owners fall back to the entry's own axis.
    const DynamicArray<SVaxisScalar> damaged = Verticals({1, 0, 9, -4});
    EXPECT_EQ(AxisOwnerOf(damaged, 0), 0);
    EXPECT_EQ(AxisOwnerOf(damaged, 2), 2);
    EXPECT_EQ(AxisOwnerOf(damaged, 3), 3);
    EXPECT_EQ(AxisOwnerOf(damaged, 4), -1);
}

// ---- the dialog ----

class AxisDialog : public ::testing::Test {
protected:
    // Each call builds a new dialog; the unique_ptr destroys the previous one. The mode picks
    // horizontal, parametric vertical, or (for the non-negative values used below) a vertical
    // entry. OK writes into the fixture's graph, or into axis when one is given.
    void Open(int mode, SAxisSetting* axis = nullptr)
    {
        form = std::make_unique<TForm12>(nullptr, host);
        form->AxisMode = mode;
        form->GraphSetting = &graph;
        form->AxisSetting = axis;
        form->show();
    }
    // What the dialog decides at its next drawing.
    void Repaint()
    {
        // The dialog decides which controls are enabled while painting, so tests paint on a
        // throwaway canvas before checking them.
        RecordingCanvas canvas;
        form->PaintBox1Paint(canvas);
    }
    // The four controls that sharing disables together.
    bool AxisControlsEnabled() const
    {
        return form->LabeledEdit1->isEnabled() && form->CheckBox1->isEnabled() && form->CheckBox4->isEnabled()
            && form->LabeledEdit2->isEnabled();
    }

    // Members are destroyed in reverse order, so form, declared last, goes before the host it was
    // given.
    ScriptedUiServices ui;
    FakeKorvaHost host;
    SGraphSetting graph;
    std::unique_ptr<TForm12> form;
};

TEST_F(AxisDialog, FailedOkWritesNothingAndCancelKeepsTheWorkingCopy)
{
    // Sequence: bad text in a fixed field disables OK at the next paint. Clearing "Fixed scale"
    // enables OK again because the preview no longer reads the field. OK still converts that
    // field, shows the error and keeps the dialog open without storing the edited label.
    host.names = {"a", "b"};
    graph.horizontalAxis.label = QStringLiteral("t");
    const SAxisSetting before = graph.horizontalAxis;
    Open(kHorizontalAxisMode);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Horizontal axis"));
    EXPECT_TRUE(form->CheckBox6->isHidden());
    EXPECT_TRUE(form->ComboBox1->isHidden());
    EXPECT_EQ(form->LabeledEdit3->Text(), QStringLiteral("0.2"));

    form->CheckBox5->click(); // "Fixed scale"
    form->LabeledEdit2->setText(QStringLiteral("abc"));
    Repaint();
    EXPECT_FALSE(form->Button1->isEnabled());
    form->LabeledEdit2->setText(QStringLiteral("1"));
    Repaint();
    EXPECT_TRUE(form->Button1->isEnabled());
    form->LabeledEdit2->setText(QStringLiteral("abc"));
    form->LabeledEdit1->setText(QStringLiteral("changed"));
    form->CheckBox5->click(); // cleared: the bad text is no longer in use
    Repaint();
    ASSERT_TRUE(form->Button1->isEnabled());
    // The label edit and the cleared "Fixed scale" must not reach the graph because a later field
    // fails to convert.
    form->Button1->click();
    EXPECT_EQ(ui.Texts(), QStringList {"'abc' is not a valid floating point value"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(graph.horizontalAxis.label, before.label); // nothing stored before the failing field
    EXPECT_EQ(graph.horizontalAxis.autoScale, before.autoScale);
    // Cancel after the failed OK must leave the graph exactly as it was before the dialog opened.
    form->Button2->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(graph.horizontalAxis.label, before.label);
    EXPECT_EQ(graph.horizontalAxis.scale.min, before.scale.min);
    EXPECT_EQ(graph.horizontalAxis.flags, before.flags);
}

TEST_F(AxisDialog, OkStoresEveryField)
{
    Open(kHorizontalAxisMode);
    form->LabeledEdit1->setText(QStringLiteral("Time"));
    form->CheckBox1->click(); // grid line off
    form->CheckBox2->click(); // outside tick on
    form->CheckBox5->click(); // fixed
    form->LabeledEdit2->setText(QStringLiteral("-2"));
    form->LabeledEdit5->setText(QStringLiteral("8"));
    form->LabeledEdit6->setText(QStringLiteral("3"));
    Repaint();
    EXPECT_TRUE(form->LabeledEdit2->isEnabled());
    EXPECT_TRUE(form->LabeledEdit4->isEnabled()); // minor tick on in the defaults
    form->Button1->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const SAxisSetting& axis = graph.horizontalAxis;
    EXPECT_EQ(axis.label, QStringLiteral("Time"));
    // Grid off, outside tick on, and minor tick left at its default of on.
    EXPECT_EQ(axis.flags, 2 | 4);
    EXPECT_EQ(axis.autoScale, 0);
    EXPECT_EQ(axis.scale.min, -2.0);
    EXPECT_EQ(axis.scale.majorCount, 8);
    EXPECT_EQ(axis.scale.exponent, 3);
}

TEST_F(AxisDialog, LogScaleClearsAndDisablesFixedScale)
{
    SAxisSetting axis;
    axis.autoScale = 0;
    // The parametric vertical mode writes into the axis given here, not into the graph.
    Open(kParametricVerticalMode, &axis);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vertical axis"));
    EXPECT_TRUE(form->CheckBox5->Checked());
    form->CheckBox4->click();
    Repaint();
    EXPECT_FALSE(form->CheckBox5->Checked());
    EXPECT_FALSE(form->CheckBox5->isEnabled());
    EXPECT_FALSE(form->LabeledEdit2->isEnabled());
    EXPECT_FALSE(form->LabeledEdit4->isEnabled());
    form->Button1->click();
    // Turning on the log scale cleared "Fixed scale", so OK stores automatic scaling again.
    EXPECT_EQ(axis.logScale, 1);
    EXPECT_EQ(axis.autoScale, 1);
}

TEST_F(AxisDialog, VerticalAxesAreSharedOrOwned)
{
    host.names = {"Temperature", "Growth", "Level"};
    // Entries 1 and 2 both use entry 1's axis.
    graph.verticals = Verticals({0, 1, 1});

    // A variable sharing another's axis shows the owner's settings, disabled.
    Open(2);
    EXPECT_TRUE(form->CheckBox6->isVisible());
    EXPECT_TRUE(form->CheckBox6->Checked());
    EXPECT_TRUE(form->CheckBox6->isEnabled());
    // The combo lists only owners other than the entry itself, here 0 and 1. SameAxisList maps
    // each combo row to an entry index.
    ASSERT_EQ(form->ComboBox1->count(), 2);
    EXPECT_EQ(form->ComboBox1->itemText(0), QStringLiteral("Temperature"));
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Growth"));
    EXPECT_EQ(form->SameAxisList, (std::vector<int> {0, 1}));
    EXPECT_EQ(form->LabeledEdit1->Text(), QStringLiteral("axis 1"));
    EXPECT_FALSE(AxisControlsEnabled());
    form->Button1->click();
    // OK with sharing unchanged leaves every owner as it was.
    EXPECT_EQ(Owners(graph.verticals), (std::vector<int> {0, 1, 1}));

    // Clearing "Use same axis": the variable owns a copy of what was shown.
    Open(2);
    form->CheckBox6->click();
    EXPECT_TRUE(AxisControlsEnabled());
    EXPECT_FALSE(form->ComboBox1->isEnabled());
    form->LabeledEdit1->setText(QStringLiteral("own"));
    form->Button1->click();
    // Entry 2 now owns a copy of the settings it showed, with the edited label. Entry 1's own
    // label is untouched.
    EXPECT_EQ(Owners(graph.verticals), (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(graph.verticals[2].axis.label, QStringLiteral("own"));
    EXPECT_EQ(graph.verticals[1].axis.label, QStringLiteral("axis 1"));

    // An owner whose axis others share takes a third one's: the sharers follow.
    graph.verticals[2].axisOwner = 1;
    // Entry 2 shares entry 1 again, so moving 1 onto 0 must carry 2 along, keeping owners one
    // level deep.
    Open(1);
    EXPECT_FALSE(form->CheckBox6->Checked());
    form->CheckBox6->click(); // always selects the first entry
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
    EXPECT_FALSE(AxisControlsEnabled());
    form->Button1->click();
    EXPECT_EQ(Owners(graph.verticals), (std::vector<int> {0, 0, 0}));
}

TEST_F(AxisDialog, OnlyVariableOffersNoSharing)
{
    // With a single variable there is no other owner to list.
    graph.verticals = Verticals({0});
    Open(0);
    EXPECT_TRUE(form->CheckBox6->isVisible());
    EXPECT_FALSE(form->CheckBox6->isEnabled());
    EXPECT_FALSE(form->ComboBox1->isEnabled());
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_TRUE(AxisControlsEnabled());

    // Shared with an entry that no longer owns an axis (a damaged document): the dialog
    // shows the variable's own axis and sharing needs a choice.
    graph.verticals = Verticals({0, 0, 1});
    // Entries 1 and 2 now point at each other and neither owns itself.
    graph.verticals[1].axisOwner = 2;
    Open(1);
    form->CheckBox6->SetChecked(true);
    form->ComboBox1->setCurrentIndex(-1);
    // Sharing is ticked but no owner is chosen, so OK shows exactly one message and the dialog
    // stays open.
    form->Button1->click();
    EXPECT_EQ(ui.Texts().size(), 1);
    EXPECT_TRUE(form->isVisible());
    form->Button2->click();
}

} // namespace
} // namespace korva
