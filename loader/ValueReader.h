#pragma once
// The value reader of one import: the current data line split into value texts, and how far
// the interpreter has read them. The import run owns one for the length of an import.
#include "loader/ImportProgram.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace korva {

// One value text of the current data line: a run of DataLine's characters, with the number it
// holds once converted (numberStatus as ExtractValue returns it, -1 before conversion).
struct SValueText {
    int start = 0;
    int length = 0;
    int numberStatus = -1;
    double number = 0.0;
};

class DataLineSource;

// Cuts at most `most` value texts of line, from position from on, onto the end of texts (as
// SeparateText cuts the whole line), and gives the position to go on from: line's size once
// nothing but blanks is left.
qsizetype CutValueTexts(QStringView line, qsizetype from, size_t most, std::vector<SValueText>& texts);

// Value texts a line's long enough to be cut as it is read, a window at a time: a line of
// millions of values would otherwise hold all of its value texts at once, each several times
// the size of its text.
inline constexpr size_t kValueTextWindow = 4096;

class ValueReader {
public:
    // repeats: the running import's repeat table, whose entries carry the occurrence of the
    // block being run and so the IGNORE texts in force.
    explicit ValueReader(const std::vector<SRepeatInfo>& repeats)
        : repeats_(repeats)
    {
    }
    ValueReader(const ValueReader&) = delete;
    ValueReader& operator=(const ValueReader&) = delete;

    // The text handed out by PeekNextValue stays valid until the next call. entry is the repeat
    // whose IGNORE texts apply, -1 for none.
    int PeekNextValue(DataLineSource& reader, int entry, QStringView& text);
    int GetValue(DataLineSource& reader, int entry, double& value);
    void DoLineFeed(DataLineSource& reader);
    // The next value text's number when the line's conversion found one and no IGNORE text can
    // change it (mayIgnore false): taken without a look at the text.
    // Inline: it is the per-value hot path of an import.
    bool TakeConverted(bool mayIgnore, double& value)
    {
        const auto at = static_cast<size_t>(ValueIndex);
        if (mayIgnore || at >= ValueTexts.size() || ValueTexts[at].numberStatus != kValueFound)
            return false;
        edited_ = false;
        ++ValueIndex;
        value = ValueTexts[at].number;
        return true;
    }
    // Skips the next value text, if any.
    void Skip(DataLineSource& reader, int entry);
    // All value texts of the current line are taken.
    bool LineDone() const { return ValueIndex >= static_cast<int>(ValueTexts.size()) && cutFrom_ >= DataLine.size(); }

    // How far the reader has gone, so that an iteration that read nothing is noticed.
    std::pair<int64_t, int> Position() const { return {linesRead_, windowStart_ + ValueIndex}; }
    // Value texts this reader cut itself, from the long lines handed over uncut.
    int64_t TextsCut() const { return textsCut_; }
    int64_t LinesRead() const { return linesRead_; }
    // File position of the current line.
    int64_t LinePosition() const { return linePosition_; }
    // A data line too long to read was met; the reader took it for the end of the data.
    bool LineTooLong() const { return lineTooLong_; }
    // The current line as a string of its own (while reading, DataLine views the reader's batch).
    QString DetachedLine() const { return QString(DataLine.constData(), DataLine.size()); }
    // Where in DataLine the value being read stands: the text handed out last while it is not
    // taken, else the one taken last (the line's last once the line is used up). Empty when the
    // line gave no value texts.
    SValueText CurrentValue() const;

    // The current line's value texts; of a long line, the window of them cut last, ValueIndex
    // counting from its first.
    std::vector<SValueText> ValueTexts;
    QString DataLine;
    int ValueIndex = 0;

private:
    void ReadNextLine(DataLineSource& reader);
    // Cuts the next window of the current line's value texts, once the window on hand is taken
    // (their numbers converted when convert is set); false when the line has none left.
    bool CutWindow(bool convert);

    const std::vector<SRepeatInfo>& repeats_;
    // IGNORE-edited copy of the current value text, when edited_ is set.
    QString editedText_;
    bool edited_ = false;
    // Index of the value text PeekNextValue handed out last on this line, -1 for none.
    int peeked_ = -1;
    int64_t linesRead_ = 0;
    int64_t linePosition_ = 0;
    bool lineTooLong_ = false;
    // Where in DataLine the next window is cut from: DataLine's size once all are cut.
    qsizetype cutFrom_ = 0;
    // Value texts of the current line before the window.
    int windowStart_ = 0;
    std::vector<SValueText> cut_;
    int64_t textsCut_ = 0;
};

} // namespace korva
