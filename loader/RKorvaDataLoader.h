#pragma once
// The data loader: format-script compiler, interpreter and data store in one object. A loader
// is made for one import: compiled once, run once over a data file, queried, then deleted.
#include "loader/DataStoreRecords.h"
#include "loader/LoaderProgress.h"
#include "platform/DynamicArray.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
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

// A text of an END, NEXT or IGNORE list; quote 1 (double quotation marks) matches with letter
// case, 0 (single quotation marks) without.
struct SText {
    QString text;
    int quote = 0;
};

// The most blocks that can share one repeat entry (one IGNORE list each).
constexpr int kMaxOccurrences = 100;
// The most nested block levels.
constexpr int kMaxBlockDepth = 1000;

// One repeat of the compiled program. A copy shares the dynamic arrays with its source.
struct SRepeatInfo {
    int kind = 0;
    int number = 0;
    int endKind = 0;
    int countVariable = 0;
    DynamicArray<SText> endTexts;
    // kMaxOccurrences lists, indexed by occurrence (empty before the compiler creates it).
    DynamicArray<DynamicArray<SText>> ignoreTexts;
    int count = 0;
    int iterations = 0;
    int firstRunIterations = 0;
    int occurrence = 0;
    int fresh = 0;
    DynamicArray<int> children;
    int base = 0;
};

struct SGridTable {
    int number = 0;
    int mask = 0;
};

class RKorvaDataLoader {
public:
    RKorvaDataLoader(const QStringList& script, int encoding, int64_t capacity, LoaderProgress* progressBar);
    ~RKorvaDataLoader();
    RKorvaDataLoader(const RKorvaDataLoader&) = delete;
    RKorvaDataLoader& operator=(const RKorvaDataLoader&) = delete;

    void GetLoaderErrorMsg(QString& message) const;

    // Tokenizer.
    int PeekLetter(QChar& ch) const;
    int PeekLetterWithCase(QChar& ch) const;
    int SkipWhiteSpace(QChar& ch);
    int GetWord();
    int AnalizeWord(int& number) const;
    static int GetSuffixNumber(const QString& word, const QString& prefix);
    int GetQuotedText(QString& text, int& quote);

    // Compiler. The helpers after AssembleCode work on the program being built and are only
    // meaningful while it runs; Code and RepeatInfo receive the result when it ends.
    int AssembleCode();
    int PutRepeatMarker(int kind, int number);
    int PutRepeatCondition(int repeat, int& token);
    int GetRepeatInfoIndex(int kind, int number) const;
    int GetGridTableIndex(int number) const;

    LoaderProgress* ProgressBar = nullptr;
    QStringList Script;
    int Line = 0;
    int Column = 0;
    // Levels 1 to kMaxBlockDepth are used; index 0 stays unused.
    std::array<int, kMaxBlockDepth + 1> BlockStack = {};
    int Depth = 0;
    QString Word;
    int Compiled = 0;
    int Encoding = 0;
    QStringList ValueTexts;
    QString DataLine;
    int ValueIndex = 0;
    int64_t Capacity = 0;
    int GridDepth = 0;
    std::array<int, 3> GridMasks = {};
    int ErrorCode = 0;
    int PlainDepth = 0;
    DynamicArray<int> Code;
    DynamicArray<RGrid> Grids;
    DynamicArray<SRepeatInfo> RepeatInfo;
    DataValueArray Values;
    int64_t ValueCount = 0;
    DynamicArray<SGridTable> GridTable;
    DynamicArray<SScalarTable> ScalarTable;
    DynamicArray<SNTable> NTable;
    DynamicArray<SElementTable> ElementTable;
    int Dimension = -1;
    int Loaded = 0;
    // Set from the user-interface thread to stop a running import.
    std::atomic<bool> CancelFlag = false;

private:
    enum class Separator { Open, Comma, Item };

    int CompileScript();
    int CompileStatement(int& token, Separator& separator);
    int CompileRepeat(int& token);
    int CloseBlock(int& token);
    int ReadTextList(DynamicArray<SText>& texts, int errorCode);
    int ReadCountVariable(int& variable, int errorCode);
    void AppendCode(int word);

    // On inside the body of a variable repeat while compiling.
    bool variableFlag_ = false;
    // Code and repeat table while compiling: they grow one word or entry at a time, which a
    // DynamicArray could only do by copying everything on each step.
    std::vector<int> code_;
    std::vector<SRepeatInfo> repeats_;
};

} // namespace korva
