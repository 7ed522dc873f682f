// The preferences' checks and the order and types of what they store.
#include "output/Preferences.h"

#include "support/FakeKorvaHost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korva;

namespace {

// Each case pairs a field with a text and whether PreferenceFieldValid accepts it. For Ratio, a
// leading sign or space fails, and so does 2147483648, one past the largest int. ThreadCount
// accepts 1 to 64. MaxValueCount accepts up to 2147483647 and rejects zero and negatives. The
// widths accept "1E-3" but reject zero, negatives, "1e400" (beyond a double's range), inf and nan.
TEST(PreferenceValues, FieldsAreCheckedAgainstTheirRanges)
{
    using F = TPreferenceField;
    struct Case {
        F field;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {F::Ratio, "1", true},
        {F::Ratio, "250", true},
        {F::Ratio, "0", false},
        {F::Ratio, "", false},
        {F::Ratio, "+5", false},
        {F::Ratio, " 5", false},
        {F::Ratio, "2147483648", false},
        {F::ThreadCount, "1", true},
        {F::ThreadCount, "64", true},
        {F::ThreadCount, "0", false},
        {F::ThreadCount, "65", false},
        {F::ThreadCount, "x", false},
        {F::MaxValueCount, "1", true},
        {F::MaxValueCount, "2147483647", true},
        {F::MaxValueCount, "2147483648", false},
        {F::MaxValueCount, "3000000000", false},
        {F::MaxValueCount, "0", false},
        {F::MaxValueCount, "-5", false},
        {F::PlotLineWidth, "0.5", true},
        {F::PlotLineWidth, "2", true},
        {F::ContourWidth, "1E-3", true},
        {F::ContourWidth, "0", false},
        {F::ContourWidth, "-0.5", false},
        {F::VectorWidth, "", false},
        {F::VectorWidth, "abc", false},
        {F::VectorWidth, "1e400", false},
        {F::VectorWidth, "inf", false},
        {F::VectorWidth, "nan", false},
    };
    for (const Case& c : cases) {
        // The trace gives the field as its enum number and the text in quotes, so a failure names
        // its case; the EXPECT line alone is the same for every case.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.field) << " '" << c.text << "'");
        EXPECT_EQ(PreferenceFieldValid(c.field, QString::fromLatin1(c.text)), c.valid);
    }
}

// Builds texts that all pass their checks; each test copies them and changes only the fields it is
// about.
TPreferenceTexts ValidTexts()
{
    TPreferenceTexts t;
    t.fitScreen = false;
    t.ratio = "150";
    t.threadCount = "8";
    // The largest int, which is the top of MaxValueCount's accepted range.
    t.maxValueCount = "2147483647";
    for (int k = 0; k < 4; ++k)
        t.fonts[k] = {QStringLiteral("Face%1").arg(k), k % 2 == 0, k >= 2, QStringLiteral("PS%1").arg(k)};
    t.plotLineWidth = "0.25";
    t.contourWidth = "1.5";
    // Written back as the integer 255. The vector colour 0x00FF00 below is written as 65280.
    t.contourColor = 0x0000FF;
    t.vectorWidth = "2";
    t.vectorColor = 0x00FF00;
    return t;
}

TEST(PreferenceValues, ParsingGivesEveryValueOrNamesTheFirstBadField)
{
    const std::optional<TPreferenceValues> v = ParsePreferences(ValidTexts());
    ASSERT_TRUE(v);
    // FitWindow is an int, 0 or 1, not a bool.
    EXPECT_EQ(v->FitWindow, 0);
    EXPECT_EQ(v->StartupRatio, 150.0);
    EXPECT_EQ(v->ThreadCount, 8);
    EXPECT_EQ(v->MaxValueCount, 2147483647);
    EXPECT_EQ(v->Fonts[0].weight, 800);
    EXPECT_EQ(v->Fonts[1].weight, 400);
    EXPECT_FALSE(v->Fonts[1].italic);
    EXPECT_TRUE(v->Fonts[3].italic);
    EXPECT_EQ(v->Fonts[2].faceName, "Face2");
    EXPECT_EQ(v->Fonts[2].psFont, "PS2");
    EXPECT_EQ(v->PlotLineWidth, 0.25);
    EXPECT_EQ(v->ContourPen.width, 1.5);
    EXPECT_EQ(v->ContourPen.color, 0x0000FF);
    EXPECT_EQ(v->VectorPen.width, 2.0);
    EXPECT_EQ(v->VectorPen.color, 0x00FF00);

    // With the window fitted to the screen the ratio field does not count.
    TPreferenceTexts fitted = ValidTexts();
    fitted.fitScreen = true;
    // "0" fails the Ratio check, so a successful parse shows that the ratio is skipped when
    // fitScreen is set.
    fitted.ratio = "0";
    ASSERT_TRUE(ParsePreferences(fitted));
    EXPECT_EQ(ParsePreferences(fitted)->FitWindow, 1);

    struct Bad {
        // A pointer to member, so each case overwrites one field of a fresh valid copy.
        QString TPreferenceTexts::*text;
        const char* value;
        TPreferenceField field;
    };
    const Bad bad[] = {
        {&TPreferenceTexts::ratio, "0", TPreferenceField::Ratio},
        {&TPreferenceTexts::threadCount, "0", TPreferenceField::ThreadCount},
        {&TPreferenceTexts::maxValueCount, "3000000000", TPreferenceField::MaxValueCount},
        {&TPreferenceTexts::plotLineWidth, "", TPreferenceField::PlotLineWidth},
        {&TPreferenceTexts::contourWidth, "0", TPreferenceField::ContourWidth},
        {&TPreferenceTexts::vectorWidth, "x", TPreferenceField::VectorWidth},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.value);
        TPreferenceTexts t = ValidTexts();
        t.*b.text = QString::fromLatin1(b.value);
        // ParsePreferences reports the failing field through this pointer and returns an empty
        // optional.
        TPreferenceField field = TPreferenceField::Ratio;
        EXPECT_FALSE(ParsePreferences(t, &field));
        EXPECT_EQ(field, b.field);
    }
}

// A fitted window leaves the host's startup ratio at 87.5 and sets everything else. A later
// unfitted apply then writes 150.
TEST(PreferenceValues, ApplyingLeavesTheStartZoomOfAFittedWindow)
{
    FakeKorvaHost host;
    host.startupRatio = 87.5;
    TPreferenceTexts t = ValidTexts();
    t.fitScreen = true;
    // ValidTexts with fitScreen set parses, so the optional holds a value.
    ApplyPreferences(*ParsePreferences(t), host);
    EXPECT_EQ(host.fitWindow, 1);
    EXPECT_EQ(host.startupRatio, 87.5);
    EXPECT_EQ(host.threadCount, 8);
    EXPECT_EQ(host.maxValueCount, 2147483647);
    // Fonts land in PlotFont by index, ContourPen in PlotPen[2], VectorPen in PlotPen[3] and
    // PlotLineWidth in host.lineWidth.
    EXPECT_EQ(host.tables.PlotFont[0].weight, 800);
    EXPECT_EQ(host.tables.PlotFont[3].faceName, "Face3");
    EXPECT_EQ(host.tables.PlotPen[2].width, 1.5);
    EXPECT_EQ(host.tables.PlotPen[3].color, 0x00FF00);
    EXPECT_EQ(host.lineWidth, 0.25);

    ApplyPreferences(*ParsePreferences(ValidTexts()), host);
    EXPECT_EQ(host.fitWindow, 0);
    EXPECT_EQ(host.startupRatio, 150.0);
}

// Records every value written, with its type.
class RecordingWriter : public TPreferenceWriter {
public:
    // Values are kept as text with a type tag, so one comparison checks name, type and value.
    struct Entry {
        QString name;
        char type; // 'i' integer, 'f' double, 's' string
        QString value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    bool WriteInteger(const QString& name, int value) override { return Add({name, 'i', QString::number(value)}); }
    bool WriteFloat(const QString& name, double value) override
    {
        // Seventeen significant digits keep every double exact, while 150.0 still prints as "150"
        // and 0.25 as "0.25".
        return Add({name, 'f', QString::number(value, 'g', 17)});
    }
    bool WriteString(const QString& name, const QString& value) override { return Add({name, 's', value}); }

    std::vector<Entry> entries;
    // -1 never equals a size, so by default no write fails.
    int failAt = -1; // the write with this index fails

private:
    bool Add(Entry e)
    {
        // A write's index is the number of entries stored before it. A failed entry is not stored,
        // so once one write fails, every later one fails too.
        if (static_cast<int>(entries.size()) == failAt)
            return false;
        entries.push_back(std::move(e));
        return true;
    }
};

// GoogleTest calls this to show an Entry in failure messages instead of its raw bytes.
void PrintTo(const RecordingWriter::Entry& e, std::ostream* os)
{
    *os << e.name.toStdString() << " " << e.type << " " << e.value.toStdString();
}

TEST(PreferenceValues, TheValuesAreWrittenInTheirOrderWithTheirTypes)
{
    const TPreferenceValues v = *ParsePreferences(ValidTexts());
    RecordingWriter writer;
    ASSERT_TRUE(WritePreferenceValues(v, writer));
    // The order is the four general values, then each font as #001 to #004 (Italic, Weight,
    // FaceName, PSFont), then the contour and vector pens as #003 and #004, then the line width.
    const std::vector<RecordingWriter::Entry> expected = {
        {"fit window", 'i', "0"},
        {"startup ratio", 'f', "150"},
        {"ThreadCount", 'i', "8"},
        {"MaxValueCount", 'i', "2147483647"},
        {"#001 Italic", 'i', "0"},
        {"#001 Weight", 'i', "800"},
        {"#001 FaceName", 's', "Face0"},
        {"#001 PSFont", 's', "PS0"},
        {"#002 Italic", 'i', "0"},
        {"#002 Weight", 'i', "400"},
        {"#002 FaceName", 's', "Face1"},
        {"#002 PSFont", 's', "PS1"},
        {"#003 Italic", 'i', "1"},
        {"#003 Weight", 'i', "800"},
        {"#003 FaceName", 's', "Face2"},
        {"#003 PSFont", 's', "PS2"},
        {"#004 Italic", 'i', "1"},
        {"#004 Weight", 'i', "400"},
        {"#004 FaceName", 's', "Face3"},
        {"#004 PSFont", 's', "PS3"},
        {"#003 Width", 'f', "1.5"},
        {"#003 Color", 'i', "255"},
        {"#004 Width", 'f', "2"},
        {"#004 Color", 'i', "65280"},
        {"Plot Line Width", 'f', "0.25"},
    };
    EXPECT_EQ(writer.entries, expected);

    // A fitted window writes no ratio; everything else follows in the same order.
    TPreferenceValues fitted = v;
    fitted.FitWindow = 1;
    RecordingWriter second;
    ASSERT_TRUE(WritePreferenceValues(fitted, second));
    std::vector<RecordingWriter::Entry> withoutRatio = expected;
    // Drops "startup ratio" at index 1 and turns "fit window" into 1.
    withoutRatio.erase(withoutRatio.begin() + 1);
    withoutRatio[0].value = "1";
    EXPECT_EQ(second.entries, withoutRatio);

    // The first value that cannot be written ends the writing.
    RecordingWriter failing;
    // Index 5 is the sixth write, "#001 Weight"; the five before it are kept.
    failing.failAt = 5;
    EXPECT_FALSE(WritePreferenceValues(v, failing));
    EXPECT_EQ(failing.entries.size(), 5u);
}

} // namespace
