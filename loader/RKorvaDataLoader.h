#pragma once
// The data loader: format-script compiler, interpreter and data store in one object. A loader
// is made for one import: compiled once, run once over a data file, queried, then deleted.
#include "loader/DataStore.h"
#include "loader/DataStoreRecords.h"
#include "loader/ImportProgram.h"
#include "loader/LoaderErrors.h"
#include "loader/LoaderProgress.h"
#include "loader/ValueReader.h"
#include "platform/DynamicArray.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <span>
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

    // Value reader: the running import's (see ValueReader); outside an import there is no
    // current line and no value.
    int PeekNextValue(DataLineSource& reader, int entry, QStringView& text)
    {
        return valueReader_ ? valueReader_->PeekNextValue(reader, entry, text) : kValueNone;
    }
    int GetValue(DataLineSource& reader, int entry, double& value)
    {
        return valueReader_ ? valueReader_->GetValue(reader, entry, value) : kValueNone;
    }
    void DoLineFeed(DataLineSource& reader)
    {
        if (valueReader_)
            valueReader_->DoLineFeed(reader);
    }
    static void SeparateText(QStringView line, std::vector<SValueText>& texts);
    static void SeparateText(const QString& line, QStringList& texts);
    static int ExtractValue(QStringView text, double& value);
    // Positions count from 1, as in the text it scans.
    static int ExtractValueSub(QStringView text, int position);

    // The compiled program (what was compiled so far after a failed compile).
    const ImportProgram& Program() const { return program_; }
    const DynamicArray<int>& Code() const { return program_.Code(); }
    const DynamicArray<SRepeatInfo>& RepeatInfo() const { return program_.RepeatInfo(); }
    const DynamicArray<SGridTable>& GridTable() const { return program_.GridTable(); }
    int Dimension() const { return program_.Dimension(); }

    // Store lookups and queries, answered by the store (see DataStore).
    const DataStore& Store() const { return store_; }
    int FindVariable(int number) const { return store_.FindVariable(number); }
    int VariableSuffixToIndex(int number) const { return store_.FindVariable(number); }
    int FindN(int number) const { return store_.FindN(number); }
    int NSuffixToIndex(int number) const { return store_.FindN(number); }
    int GridSuffixToIndex(int number, SGridIndex parent) const { return store_.GridSuffixToIndex(number, parent); }
    int ElementSuffixToIndex(int number, SGridIndex parent) const
    {
        return store_.ElementSuffixToIndex(number, parent);
    }
    int GetScalarCount() const { return store_.GetScalarCount(); }
    int GetTotalDataCount() const { return store_.GetTotalDataCount(); }
    int GetScalarInfo(int variable, SScalarTable* out) const { return store_.GetScalarInfo(variable, out); }
    int GetGridInfo(int grid, int& mask, int& pointCount, int& elementTable, SGridIndex* parent) const
    {
        return store_.GetGridInfo(grid, mask, pointCount, elementTable, parent);
    }
    int GetGridValues(int grid, std::vector<RParam>& out) const { return store_.GetGridValues(grid, out); }
    int GetElementInfo(int table, int& vertexGrid, int& polygonCount) const
    {
        return store_.GetElementInfo(table, vertexGrid, polygonCount);
    }
    int GetElementValues(int table, std::vector<SPolygon>& out) const { return store_.GetElementValues(table, out); }
    bool HasElement(int grid, int& table) const { return store_.HasElement(grid, table); }
    int GetGridSelectionIndex(int variable, int horizontal, int& grid1, int& grid2) const
    {
        return store_.GetGridSelectionIndex(variable, horizontal, grid1, grid2);
    }
    int GetElementIndex(
        int variable, const RParam* selection, double tolerance, int& table, SGridIndex* parameterIndex) const
    {
        return store_.GetElementIndex(variable, selection, tolerance, table, parameterIndex);
    }
    int GetCoupledXYIndex(int variable, const RParam* selection, double tolerance, int& xyGrid,
        SGridIndex* parameterIndex, int& tableCount, std::vector<int>& tables) const
    {
        return store_.GetCoupledXYIndex(variable, selection, tolerance, xyGrid, parameterIndex, tableCount, tables);
    }
    int GetXYIndex(int variable, const RParam* selection, double tolerance, int& xGrid, int& yGrid,
        SGridIndex* parameterIndex) const
    {
        return store_.GetXYIndex(variable, selection, tolerance, xGrid, yGrid, parameterIndex);
    }
    int CollectSelectionScalar(int variable, int mode, const RParam* selection, DynamicArray<RParam>& out) const
    {
        return store_.CollectSelectionScalar(variable, mode, selection, out);
    }
    using ParamBlockVisitor = DataStore::ParamBlockVisitor;
    void VisitSelectionScalar(int variable, int mode, const RParam* selection, const ParamBlockVisitor& visit) const
    {
        store_.VisitSelectionScalar(variable, mode, selection, visit);
    }
    int CollectSelectionScalarOnElement(int variable, const RParam* selection, DynamicArray<RParam>& out) const
    {
        return store_.CollectSelectionScalarOnElement(variable, selection, out);
    }
    double GetScalar(int index) const { return store_.GetScalar(index); }
    int GetCoupledXYScalar(int variable, int xyGrid, SGridIndex parameterIndex, std::span<double> out) const
    {
        return store_.GetCoupledXYScalar(variable, xyGrid, parameterIndex, out);
    }
    double GetScalarByParameterIndex(int variable, SGridIndex t, SGridIndex x, SGridIndex y) const
    {
        return store_.GetScalarByParameterIndex(variable, t, x, y);
    }
    int GetElementScalar(int variable, int table, SGridIndex parameterIndex, std::span<double> out) const
    {
        return store_.GetElementScalar(variable, table, parameterIndex, out);
    }
    DataStore::GridTableView Grids() const { return store_.Grids(); }
    const DynamicArray<SElementTable>& ElementTable() const { return store_.ElementTable(); }
    const DynamicArray<SScalarTable>& ScalarTable() const { return store_.ScalarTable(); }
    const DynamicArray<SNTable>& NTable() const { return store_.NTable(); }
    int64_t StoredValueCount() const { return store_.StoredValueCount(); }
    SDataValue ValueRecord(int64_t index) const { return store_.ValueRecord(index); }
    int64_t StoreBytes() const { return store_.StoreBytes(); }
    // 1 while the store holds a complete import.
    int Loaded() const { return store_.Loaded(); }

    LoaderProgress* ProgressBar = nullptr;
    QStringList Script;
    int Line = 0;
    int Column = 0;
    // While compiling, the code index of each open level's loop head; levels 1 to kMaxBlockDepth.
    std::array<int, kMaxBlockDepth + 1> BlockStack = {};
    int Depth = 0;
    QString Word;
    int Compiled = 0;
    int Encoding = 0;
    // After an import that failed while reading, the data line it failed on.
    QString DataLine;
    int64_t Capacity = 0;
    int ErrorCode = 0;
    // Set from the user-interface thread to stop a running import.
    std::atomic<bool> CancelFlag = false;

private:
    friend class ImportRun;
    enum class Separator { Open, Comma, Item };

    CompileError CompileScript();
    CompileError CompileStatement(int& token, Separator& separator);
    CompileError CompileRepeat(int& token);
    CompileError CloseBlock(int& token);
    CompileError ReadTextList(std::vector<SText>& texts, CompileError errorCode);
    CompileError ReadCountVariable(int& variable, CompileError errorCode);
    void AppendCode(int word);

    ImportProgram program_;
    // While compiling: 0 for a "$1D" script, 1 for "$2D", -1 before the header.
    int dimension_ = -1;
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

    // The running import's value reader; null outside an import.
    ValueReader* valueReader_ = nullptr;
    // The last import met a data line too long to read (DataLine holds its start).
    bool lineTooLong_ = false;

    // The store; only the import run writes it.
    DataStore store_;
};

} // namespace korva
