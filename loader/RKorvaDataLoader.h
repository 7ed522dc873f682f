#pragma once
// The data loader: format-script compiler, interpreter and data store in one object. A loader
// is made for one import: compiled once, run once over a data file, queried, then deleted.
#include "loader/DataStoreRecords.h"
#include "loader/LoaderErrors.h"
#include "loader/LoaderProgress.h"
#include "platform/DynamicArray.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <atomic>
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

// One value text of the current data line: a run of DataLine's characters, with the number it
// holds once converted (numberStatus as ExtractValue returns it, -1 before conversion).
struct SValueText {
    int start = 0;
    int length = 0;
    int numberStatus = -1;
    double number = 0.0;
};

class DataLineSource;

// LoadData's int results for its callers.
constexpr int kImportOpenFailed = ErrorNumber(ImportError::OpenFailed);
constexpr int kImportCancelled = ErrorNumber(ImportError::Cancelled);
constexpr int kImportNoProgress = ErrorNumber(ImportError::NoProgress);
// A data line longer than the reader takes (kDefaultMaxLineLength characters).
constexpr int kImportLineTooLong = ErrorNumber(ImportError::LineTooLong);
// Data files from this size on are read and converted on threads beside the interpreter.
constexpr int64_t kThreadedImportBytes = 1 << 20;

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
    CompileError PutRepeatMarker(int kind, int number);
    CompileError PutRepeatCondition(int repeat, int& token);
    int GetRepeatInfoIndex(int kind, int number) const;
    int GetGridTableIndex(int number) const;

    // Interpreter: runs the compiled program over a data file into the store. 0 success, 1 not
    // compiled, 3 the file cannot be opened in the chosen encoding, else an import error code.
    int LoadData(const QString& path);
    // Parameter-structure rule between consecutive variables.
    static bool IsAllowedPtype(int parameters, int independent, int previousParameters, int previousIndependent);

    // Value reader. The text handed out by PeekNextValue stays valid until the next call.
    int PeekNextValue(DataLineSource& reader, int entry, QStringView& text);
    int GetValue(DataLineSource& reader, int entry, double& value);
    void DoLineFeed(DataLineSource& reader);
    static void SeparateText(QStringView line, std::vector<SValueText>& texts);
    static void SeparateText(const QString& line, QStringList& texts);
    static int ExtractValue(QStringView text, double& value);
    // Positions count from 1, as in the text it scans.
    static int ExtractValueSub(QStringView text, int position);

    // Store lookups by number (after an import, or while it runs).
    int FindVariable(int number) const;
    int VariableSuffixToIndex(int number) const { return FindVariable(number); }
    int FindN(int number) const;
    int NSuffixToIndex(int number) const { return FindN(number); }
    int GridSuffixToIndex(int number, SGridIndex parent) const;
    int ElementSuffixToIndex(int number, SGridIndex parent) const;

    // Store queries. They only read, so any number of threads may call them at once while no
    // import runs. Results: -2 no data loaded, -1 an index outside its table, 0 success.
    int GetScalarCount() const;
    int GetTotalDataCount() const;
    int GetScalarInfo(int variable, SScalarTable* out) const;
    int GetGridInfo(int grid, int& mask, int& pointCount, int& elementTable, SGridIndex* parent) const;
    int GetGridValues(int grid, RParam* out) const;
    int GetElementInfo(int table, int& vertexGrid, int& polygonCount) const;
    int GetElementValues(int table, SPolygon* out) const;
    bool HasElement(int grid, int& table) const;
    int GetGridSelectionIndex(int variable, int horizontal, int& grid1, int& grid2) const;
    int GetElementIndex(
        int variable, const RParam* selection, double tolerance, int& table, SGridIndex* parameterIndex) const;
    // tables receives the element tables whose polygons use the grid; tableCount is its size.
    int GetCoupledXYIndex(int variable, const RParam* selection, double tolerance, int& xyGrid,
        SGridIndex* parameterIndex, int& tableCount, std::vector<int>& tables) const;
    int GetXYIndex(int variable, const RParam* selection, double tolerance, int& xGrid, int& yGrid,
        SGridIndex* parameterIndex) const;
    int CollectSelectionScalar(int variable, int mode, const RParam* selection, DynamicArray<RParam>& out) const;
    int CollectSelectionScalarOnElement(int variable, const RParam* selection, DynamicArray<RParam>& out) const;
    // 0.0 for an index outside the stored values.
    double GetScalar(int index) const;
    // Both write the matching values in storage order, at most capacity of them, and return
    // how many records match (more than capacity when out was too small).
    int GetCoupledXYScalar(int variable, int xyGrid, SGridIndex parameterIndex, double* out, int capacity) const;
    double GetScalarByParameterIndex(int variable, SGridIndex t, SGridIndex x, SGridIndex y) const;
    int GetElementScalar(int variable, int table, SGridIndex parameterIndex, double* out, int capacity) const;

    // Read-only views of the store's tables for tools and tests, whatever the import's outcome
    // (after a failed import, what was read so far). Only the interpreter writes the store.
    class GridTableView {
    public:
        explicit GridTableView(const std::vector<StoreGrid>& grids)
            : grids_(grids)
        {
        }
        int Length() const { return static_cast<int>(grids_.size()); }
        const StoreGrid& operator[](long long g) const
        {
            if (g < 0 || g >= Length())
                DynamicArrayIndexFault(g, Length());
            return grids_[static_cast<size_t>(g)];
        }
        auto begin() const { return grids_.begin(); }
        auto end() const { return grids_.end(); }

    private:
        const std::vector<StoreGrid>& grids_;
    };
    GridTableView Grids() const { return GridTableView(grids_); }
    const DynamicArray<SElementTable>& ElementTable() const { return elementTables_; }
    const DynamicArray<SScalarTable>& ScalarTable() const { return scalarTable_; }
    const DynamicArray<SNTable>& NTable() const { return nTable_; }
    int64_t StoredValueCount() const { return valueCount_; }
    // The stored value with that index as one record, built from the store's columns.
    SDataValue ValueRecord(int64_t index) const;
    // Bytes the store holds for the imported data.
    int64_t StoreBytes() const;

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
    std::vector<SValueText> ValueTexts;
    QString DataLine;
    int ValueIndex = 0;
    int64_t Capacity = 0;
    int GridDepth = 0;
    std::array<int, 3> GridMasks = {};
    int ErrorCode = 0;
    int PlainDepth = 0;
    DynamicArray<int> Code;
    DynamicArray<SRepeatInfo> RepeatInfo;
    DynamicArray<SGridTable> GridTable;
    int Dimension = -1;
    int Loaded = 0;
    // Set from the user-interface thread to stop a running import.
    std::atomic<bool> CancelFlag = false;

private:
    enum class Separator { Open, Comma, Item };

    // The store while an import runs: tables that grow one record at a time, taken over by
    // the store when the import ends (whatever its outcome).
    struct WorkElementTable {
        int number = 0;
        int vertexGrid = -1;
        SGridIndex parent = {-1, -1};
        int elementGrid = -1;
        std::vector<SPolygon> polygons;
    };
    struct ImportRun;

    // The grid points (t, x, y) and element of the values, one record per run of values:
    // the values of one run lie at `perPoint` values per point, and from one point to the
    // next the points of the fields in `step` (bits 0 t, 1 x, 2 y, 3 element) advance by one.
    // Values read in one iteration of a grid repeat thus share one address, and a whole repeat
    // usually one run.
    struct AddressRun {
        int64_t first = 0; // storage index of the run's first value
        SGridIndex at[4] = {}; // t, x, y and element of that value
        int perPoint = 0; // 0 while the run has not left its first point
        int step = 0;
    };
    // Storage indices first, first + stride, ... (count of them) of one variable.
    struct IndexSegment {
        int32_t first = 0;
        int32_t stride = 0;
        int32_t count = 0;
    };
    // The values of one variable, in storage order, as segments filled while the import runs;
    // after a successful import also what the lookups need.
    struct VariableIndex {
        std::vector<IndexSegment> segments;
        // Values of the variable in the segments before each segment.
        std::vector<int64_t> before;
        int64_t count = 0;
        bool hasT = false;
        bool hasX = false;
        bool hasY = false;
        // The address order equals storage order, so byAddress is not kept.
        bool addressIsStorage = true;
        // The variable's storage indices sorted by (t, x, y) address.
        std::vector<int32_t> byAddress;
    };

    ImportError RunEndChecks(ImportRun& run);
    void PublishStore(ImportRun& run);
    int StoredVariableCount() const;
    const StoreGrid& Grid(int g) const { return Grids()[g]; }
    int CollectScalarsOn(int variable, SGridIndex SDataValue::*field, int gridOrTable, SGridIndex parameterIndex,
        double* out, int capacity) const;
    // The address of a stored value (its value and variable left out); hint is the run of the
    // previous call, which makes a walk through increasing indices cheap.
    SDataValue AddressOf(int64_t index, size_t& hint) const { return AddressIn(runs_, index, hint); }
    static SDataValue AddressIn(const std::vector<AddressRun>& runs, int64_t index, size_t& hint);
    // A value's (t, x, y) address for ordering; a missing parameter reads (-1, -1) whatever
    // point the record holds.
    using AddressKey = std::array<int, 6>;
    static AddressKey KeyOf(const SDataValue& v)
    {
        return {v.t.grid, v.t.grid < 0 ? -1 : v.t.point, v.x.grid, v.x.grid < 0 ? -1 : v.x.point, v.y.grid,
            v.y.grid < 0 ? -1 : v.y.point};
    }
    // Fills v.byAddress: the variable's indices by address, storage order among equals.
    static void SortByAddress(const std::vector<AddressRun>& runs, VariableIndex& v);
    // The storage index of a variable's k-th value, in storage or in address order.
    static int64_t StorageIndexAt(const VariableIndex& v, int64_t k);
    static int64_t AddressOrderAt(const VariableIndex& v, int64_t k);
    // Calls f(storage index) for every value of a variable, in storage order.
    template <typename F> static void ForEachValue(const VariableIndex& v, F&& f)
    {
        for (const IndexSegment& s : v.segments) {
            int64_t i = s.first;
            for (int32_t n = 0; n < s.count; ++n, i += s.stride)
                f(i);
        }
    }
    void ReadNextLine(DataLineSource& reader);

    CompileError CompileScript();
    CompileError CompileStatement(int& token, Separator& separator);
    CompileError CompileRepeat(int& token);
    CompileError CloseBlock(int& token);
    CompileError ReadTextList(std::vector<SText>& texts, CompileError errorCode);
    CompileError ReadCountVariable(int& variable, CompileError errorCode);
    void AppendCode(int word);

    // On inside the body of a variable repeat while compiling.
    bool variableFlag_ = false;
    // Code and repeat table while compiling: they grow one word or entry at a time, which a
    // DynamicArray could only do by copying everything on each step.
    std::vector<int> code_;
    std::vector<SRepeatInfo> repeats_;
    std::vector<SGridTable> gridTable_;
    // Grid numbers to their gridTable_ index, and repeat keys (RepeatKey) to their repeats_ index.
    std::unordered_map<int, int> gridIndex_;
    std::unordered_map<int64_t, int> repeatIndex_;

    // Value reader: IGNORE-edited copy of the current value text (when edited_ is set), how far
    // the reader has gone (lines read, then ValueIndex) so that an iteration that read nothing is
    // noticed, and the file position of the current line.
    QString editedText_;
    bool edited_ = false;
    // The running import's repeat table, whose entries carry the occurrence of the block being
    // run (the compiled table keeps the last one); null outside an import.
    const std::vector<SRepeatInfo>* runRepeats_ = nullptr;
    int64_t linesRead_ = 0;
    int64_t linePosition_ = 0;
    bool lineTooLong_ = false;
    // Variable and count-variable numbers to their table index (numbers are unique there).
    std::unordered_map<int, int> variableNumbers_;
    std::unordered_map<int, int> countNumbers_;

    // Tests damage a loaded store through it to show that its readers survive bad links.
    friend struct StoreDamage;

    // The store; only the interpreter writes it.
    std::vector<StoreGrid> grids_;
    DynamicArray<SElementTable> elementTables_;
    DynamicArray<SScalarTable> scalarTable_;
    DynamicArray<SNTable> nTable_;
    DataValueArray values_;
    int64_t valueCount_ = 0;
    std::vector<AddressRun> runs_;
    std::vector<VariableIndex> variables_;
};

} // namespace korva
