#pragma once
// The data loader: holds the compiler, the compiled program and the data store, and runs one
// import at a time. A loader is made for one import: compiled once, run once over a data file,
// queried, then deleted.
#include "loader/DataStore.h"
#include "loader/DataStoreRecords.h"
#include "loader/FormatCompiler.h"
#include "loader/ImportProgram.h"
#include "loader/LoaderErrors.h"
#include "loader/LoaderProgress.h"
#include "loader/ValueReader.h"
#include "platform/TextFile.h"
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

    // Tokenizer and compiler (see FormatCompiler), reachable under their own names.
    int PeekLetter(QChar& ch) const { return compiler_.PeekLetter(ch); }
    int PeekLetterWithCase(QChar& ch) const { return compiler_.PeekLetterWithCase(ch); }
    int SkipWhiteSpace(QChar& ch) { return compiler_.SkipWhiteSpace(ch); }
    int GetWord() { return compiler_.GetWord(); }
    int AnalizeWord(int& number) const { return compiler_.AnalizeWord(number); }
    static int GetSuffixNumber(const QString& word, const QString& prefix)
    {
        return FormatCompiler::GetSuffixNumber(word, prefix);
    }
    int GetQuotedText(QString& text, int& quote) { return compiler_.GetQuotedText(text, quote); }
    // Compiles the script into the program; 0 or the format error.
    int AssembleCode();
    int GetRepeatInfoIndex(int kind, int number) const { return compiler_.GetRepeatInfoIndex(kind, number); }
    int GetGridTableIndex(int number) const { return compiler_.GetGridTableIndex(number); }
    // The compiler's state (script position, last word, open blocks).
    FormatCompiler& Compiler() { return compiler_; }
    const FormatCompiler& Compiler() const { return compiler_; }

    // Interpreter: runs the compiled program over a data file into the store. 0 success, 1 not
    // compiled, 3 the file cannot be opened in the chosen encoding, else an import error code.
    int LoadData(const TInputName& path);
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
    // Value texts the last import cut from the data lines (those read ahead included): its work
    // on the text, which ends where the import stops however long the line.
    int64_t ValueTextsCut() const { return valueTextsCut_; }

    LoaderProgress* ProgressBar = nullptr;
    // 1 once the script compiled; the error of the last compile or import (0 for none).
    int Compiled = 0;
    int Encoding = 0;
    int64_t Capacity = 0;
    int ErrorCode = 0;
    // After an import that failed while reading, the data line it failed on.
    QString DataLine;
    // Set from the user-interface thread to stop a running import.
    std::atomic<bool> CancelFlag = false;

private:
    friend class ImportRun;
    FormatCompiler compiler_;
    ImportProgram program_;
    // The running import's value reader; null outside an import.
    ValueReader* valueReader_ = nullptr;
    // The last import met a data line too long to read (DataLine holds its start).
    bool lineTooLong_ = false;
    // Where in DataLine the value being read stands, for the message to quote around it.
    SValueText dataValue_;
    int64_t valueTextsCut_ = 0;
    // The last import was given an encoding number that names no encoding.
    bool unknownEncoding_ = false;

    // The store; only the import run writes it.
    DataStore store_;
};

} // namespace korva
