#pragma once
// The format-script compiler: the tokenizer over a copy of the script and the compiler that
// makes an ImportProgram of it, or stops at the first format error.
#include "loader/ImportProgram.h"
#include "loader/LoaderErrors.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace korva {

// Token classes of GetWord.
enum : int {
    kTokenEnd = -2,
    kTokenOther = 1000,
    kTokenOpenBrace = 1001,
    kTokenCloseBrace = 1002,
    kTokenOpenParen = 1003,
    kTokenCloseParen = 1004,
    kTokenSlash = 1005,
    kTokenColon = 1006,
    kTokenEquals = 1007,
    kTokenComma = 1008,
    kTokenDollar = 1009,
    kTokenInteger = 1010,
    kTokenWord = 1011,
    kTokenOpenBracket = 1012,
    kTokenCloseBracket = 1013,
};

class FormatCompiler {
public:
    explicit FormatCompiler(const QStringList& script)
        : Script(script)
    {
    }

    // Tokenizer.
    int PeekLetter(QChar& ch) const;
    int PeekLetterWithCase(QChar& ch) const;
    int SkipWhiteSpace(QChar& ch);
    int GetWord();
    int AnalizeWord(int& number) const;
    static int GetSuffixNumber(const QString& word, const QString& prefix);
    int GetQuotedText(QString& text, int& quote);

    // Compiles the script from its start; None or the first format error. program receives
    // the result, after a failed compile what was compiled so far.
    CompileError Compile(ImportProgram& program);
    // Steps and lookups on the program being built; only meaningful while Compile runs.
    CompileError PutRepeatMarker(int kind, int number);
    CompileError PutRepeatCondition(int repeat, int& token);
    int GetRepeatInfoIndex(int kind, int number) const;
    int GetGridTableIndex(int number) const;

    QStringList Script;
    int Line = 0;
    int Column = 0;
    QString Word;
    // Where the token read last (a word, sign or quoted text) starts: its line, -1 once the
    // script has ended, and its column. It ends at Column.
    int WordLine() const { return wordLine_; }
    int WordColumn() const { return wordColumn_; }
    // While compiling, the code index of each open level's loop head; levels 1 to kMaxBlockDepth.
    std::array<int, kMaxBlockDepth + 1> BlockStack = {};
    int Depth = 0;

private:
    enum class Separator { Open, Comma, Item };

    CompileError CompileScript();
    CompileError CompileStatement(int& token, Separator& separator);
    CompileError CompileRepeat(int& token);
    CompileError CloseBlock(int& token);
    CompileError ReadTextList(std::vector<SText>& texts, CompileError errorCode);
    CompileError ReadCountVariable(int& variable, CompileError errorCode);
    void AppendCode(int word);

    int wordLine_ = -1;
    int wordColumn_ = 0;
    // 0 for a "$1D" script, 1 for "$2D", -1 before the header.
    int dimension_ = -1;
    // On inside the body of a variable repeat.
    bool variableFlag_ = false;
    // Code and repeat table: they grow one word or entry at a time, which a DynamicArray could
    // only do by copying everything on each step.
    std::vector<int> code_;
    std::vector<SRepeatInfo> repeats_;
    std::vector<SGridTable> gridTable_;
    // Grid numbers to their gridTable_ index, and repeat keys (RepeatKey) to their repeats_ index.
    std::unordered_map<int, int> gridIndex_;
    std::unordered_map<int64_t, int> repeatIndex_;
};

} // namespace korva
