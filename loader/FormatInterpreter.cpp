// The interpreter: runs the compiled program over a data file, fills the store, checks it at
// the end and derives the variable descriptions.
#include "loader/CDetectCodepage.h"
#include "loader/DataLineSource.h"
#include "loader/ImportProgram.h"
#include "loader/RKorvaDataLoader.h"
#include "loader/StartThreads.h"
#include "loader/ValueReader.h"
#include "platform/TextFile.h"
#include "platform/UsableCores.h"

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace korva {
namespace {

// Values are addressed by int indices (RParam::index, GetScalar), which bounds a store.
constexpr int64_t kMaxAddressableValues = INT_MAX;

// Grids by number and parent point, to find the first grid a later block walks.
struct GridKey {
    int number;
    bool element;
    SGridIndex parent;
    bool operator==(const GridKey&) const = default;
};
struct GridKeyHash {
    size_t operator()(const GridKey& k) const
    {
        uint64_t h = static_cast<uint32_t>(k.number) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint64_t>(static_cast<uint32_t>(k.parent.grid)) << 32 | static_cast<uint32_t>(k.parent.point))
            + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h ^ (k.element ? 0x5555 : 0));
    }
};

// ⌊v + 0.5⌋ as an int, false outside the int range.
bool RoundToInt(double v, int& out)
{
    const double r = std::floor(v + 0.5);
    if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX)))
        return false;
    out = static_cast<int>(r);
    return true;
}

// Calls f(0) ... f(count - 1), spread over threads when the work (about `weight` steps in all)
// is large enough to pay for them. The first exception of any thread (memory running out) ends
// the work and is rethrown on the caller's thread once every helper has stopped.
template <typename F> void ForEachInParallel(size_t count, int64_t weight, F&& f)
{
    const size_t threads
        = weight < 100000 ? 1 : std::min<size_t>(count, UsableCores());
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i)
            f(i);
        return;
    }
    std::atomic<size_t> next = 0;
    std::mutex failedMutex;
    std::exception_ptr failed;
    auto work = [&] {
        try {
            for (size_t i = next++; i < count; i = next++)
                f(i);
        } catch (...) {
            next = count;
            std::lock_guard lock(failedMutex);
            if (!failed)
                failed = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    StartThreads(helpers, threads - 1, work, [&next, count] { next = count; });
    work();
    for (std::thread& t : helpers)
        t.join();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace

// One run of the compiled program over a data file: the reader, the store's tables while they
// grow, and the interpreter's position. Each instruction family is one member function.
class ImportRun {
public:
    using AddressRun = DataStore::AddressRun;
    using VariableIndex = DataStore::VariableIndex;
    using IndexSegment = DataStore::IndexSegment;
    using AddressKey = DataStore::AddressKey;
    // The store while an import runs: tables that grow one record at a time, taken over by
    // the store when the import ends (whatever its outcome).
    struct WorkElementTable {
        int number = 0;
        int vertexGrid = -1;
        SGridIndex parent = {-1, -1};
        int elementGrid = -1;
        std::vector<SPolygon> polygons;
    };

    explicit ImportRun(RKorvaDataLoader& loader)
        : L(loader)
        , S(loader.store_)
    {
        S.loaded_ = 0;
        L.valueReader_ = &values;
    }
    ~ImportRun() { L.valueReader_ = nullptr; }
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    RKorvaDataLoader& L;
    DataStore& S;
    TextFileReader file;
    std::unique_ptr<DataLineSource> lines;
    std::vector<SRepeatInfo> repeats;
    // The current data line and how far it is read; IGNORE texts come from repeats.
    ValueReader values {repeats};
    // The entries registered with each repeat while it runs (kept here to grow by doubling).
    std::vector<std::vector<int>> children;
    // Reader position (lines read, value index) when each repeat began its last iteration.
    std::vector<std::pair<int64_t, int>> iterationMarks;
    std::vector<StoreGrid> grids;
    std::vector<WorkElementTable> tables;
    std::vector<SScalarTable> scalars;
    // Per variable its values' storage indices, and the addresses of all values, as they grow.
    std::vector<VariableIndex> variables;
    std::vector<AddressRun> runs;
    // Values stored so far at the current point of the last run.
    int onPoint = 0;
    // The address of the last value stored.
    SGridIndex lastAt[4] = {};
    // The description bits of the grids (t, x, y) and element the last value lay on.
    int frame[4] = {-2, -2, -2, -2};
    int frameParameters = 0;
    int frameCount = 0;
    int frameIndependent = 0;
    // Repeat entries with an IGNORE list in any of their blocks; values read for other entries
    // come straight from the converted line.
    std::vector<char> mayIgnore;
    std::vector<SNTable> counts;
    std::unordered_map<GridKey, int, GridKeyHash> gridLookup;
    int pc = 0;
    // The open blocks (their repeat entries, levels from 1), and of them the grid repeats with
    // their parameter masks, outermost first, and the plain blocks.
    std::array<int, kMaxBlockDepth + 1> BlockStack = {};
    int Depth = 0;
    std::array<int, 3> GridMasks = {};
    int GridDepth = 0;
    int PlainDepth = 0;
    SGridIndex T = {-1, -1};
    SGridIndex X = {-1, -1};
    SGridIndex Y = {-1, -1};
    SGridIndex E = {-1, -1};
    int current = -1;
    int variableRepeat = -1;
    SGridIndex pendingParent = {-1, -1};
    int64_t progressStep = 0;
    int64_t fileSize = 0;
    int64_t progressLines = -1;
    int64_t valueLimit = 0;
    // Table index of the variables with small numbers, the usual case, without hashing.
    std::vector<int> smallVariables = std::vector<int>(256, -1);

    // Runs the program from pc to its end; None or the import error.
    ImportError Run();
    // The checks of a store whose program ran to its end; None or the import error.
    ImportError EndChecks();
    // Empties the store for this run, and hands it the run's tables when the run ends (complete
    // when the import succeeded).
    void ClearStore();
    void Publish(bool complete);

    // Instruction families.
    ImportError ReadParameter(int k);
    ImportError StoreValue(int number);
    void RecordAddress(int64_t index);
    ImportError ReadCount(int number);
    void SkipValue();
    ImportError BeginBlock(int r, int occurrence);
    ImportError BeginGrid(SRepeatInfo& ri);
    ImportError BeginElements(SRepeatInfo& ri);
    ImportError BeginPolygon(int gridNumber, int r);
    ImportError LoopHead(int exit);
    void EndIteration(int head);
    ImportError PolygonVertex();

    // Helpers of the instructions.
    bool LoopFinished(SRepeatInfo& ri, int r, bool& finished);
    ImportError FinishIteration(bool finished, int r, int exit);
    ImportError CountFromVariable(SRepeatInfo& ri);
    int AddCount(int number);
    int ParentGridRepeat();
    void RefreshRegistered(int r);
    int InnerMask() const { return GridDepth > 0 ? GridMasks[static_cast<size_t>(GridDepth - 1)] : 0; }
    bool ReadNumber(double& v)
    {
        const bool ignores = current >= 0 && static_cast<size_t>(current) < mayIgnore.size()
            && mayIgnore[static_cast<size_t>(current)];
        return values.TakeConverted(ignores, v) || values.GetValue(*lines, current, v) == kValueFound;
    }
    std::pair<int64_t, int> Position() const { return values.Position(); }
    void ShowProgress();

    SRepeatInfo& Repeat(int r)
    {
        if (r < 0 || r >= static_cast<int>(repeats.size()))
            DynamicArrayIndexFault(r, static_cast<long long>(repeats.size()));
        return repeats[static_cast<size_t>(r)];
    }

    int FindGrid(int number, SGridIndex parent, bool element) const
    {
        int found = -1;
        if (auto it = gridLookup.find(GridKey {number, element, {-1, -1}}); it != gridLookup.end())
            found = it->second;
        if (parent.grid >= 0) {
            if (auto it = gridLookup.find(GridKey {number, element, parent}); it != gridLookup.end())
                found = found < 0 ? it->second : std::min(found, it->second);
        }
        return found;
    }

    int AddGrid(int number, int mask, SGridIndex parent)
    {
        const int g = static_cast<int>(grids.size());
        StoreGrid grid;
        grid.number = number;
        grid.mask = mask;
        grid.points = PointTable(mask);
        grid.parent = parent.grid >= 0 ? parent : SGridIndex {-1, -1};
        grids.push_back(std::move(grid));
        gridLookup.emplace(GridKey {number, mask == kRepeatElement, grids.back().parent}, g);
        return g;
    }

    // Hangs grid g under its parent point; false when the point has two grids already.
    bool HangUnder(int g, SGridIndex parent)
    {
        if (parent.grid < 0)
            return true;
        return grids[static_cast<size_t>(parent.grid)].points.AddChild(parent.point, g);
    }
};

static_assert(std::is_trivially_copyable_v<RParam>);

bool RKorvaDataLoader::IsAllowedPtype(int parameters, int independent, int previousParameters, int previousIndependent)
{
    if (independent == previousIndependent)
        return true;
    if ((parameters & kParameterElement) != 0 && (previousParameters ^ previousIndependent) == kParameterXY)
        return true;
    return (parameters ^ independent) == kParameterXY && (previousParameters & kParameterElement) != 0;
}

int RKorvaDataLoader::LoadData(const TInputName& path)
{
    if (Compiled == 0)
        return ErrorNumber(ImportError::NotCompiled);
    auto run = std::make_unique<ImportRun>(*this);
    int codePage = 0;
    if (Encoding == EncodingAuto) {
        CDetectCodepage detector;
        codePage = detector.DetectEncoding(path);
    } else if (Encoding > EncodingAuto && Encoding < EncodingCount) {
        codePage = CodePageOfEncoding(Encoding);
    }
    valueTextsCut_ = 0;
    unknownEncoding_ = Encoding < EncodingAuto || Encoding >= EncodingCount;
    if (codePage <= 0 || !run->file.Open(path, codePage)) {
        ErrorCode = kImportOpenFailed;
        return ErrorCode;
    }
    run->fileSize = run->file.Size();
    if (ProgressBar) {
        ProgressBar->SetPosition(0);
        ProgressBar->SetVisible(true);
    }

    ErrorCode = 0;
    run->ClearStore();
    lineTooLong_ = false;
    DataLine.clear();
    // Threads pay off only on files that take longer to read than threads take to start, and
    // only with a second core to run on.
    const bool threaded = run->fileSize >= kThreadedImportBytes && UsableCores() > 1;
    run->lines = std::make_unique<DataLineSource>(run->file, threaded);
    run->repeats.assign(program_.RepeatInfo().begin(), program_.RepeatInfo().end());
    run->iterationMarks.assign(run->repeats.size(), {-1, -1});
    run->mayIgnore.assign(run->repeats.size(), 0);
    for (size_t r = 0; r < run->repeats.size(); ++r) {
        for (const DynamicArray<SText>& ignore : run->repeats[r].ignoreTexts)
            run->mayIgnore[r] |= ignore.Empty() ? 0 : 1;
    }
    run->children.assign(run->repeats.size(), {});

    {
        // Chunks for the values are made ready beside the interpreter only while it runs.
        struct PrepareGuard {
            DataValueArray& values;
            ~PrepareGuard() { values.PrepareAhead(false); }
        } prepare {store_.values_};
        // A file of several chunks' worth of numbers (each takes a few bytes of text at least)
        // has its first chunk prepared too.
        store_.values_.PrepareAhead(threaded, run->fileSize / 4 > DataValueArray::kChunkSize);
        // The first chunk is prepared while the first lines are read.
        QStringView first;
        run->values.PeekNextValue(*run->lines, -1, first);
        run->valueLimit = std::min<int64_t>(Capacity, kMaxAddressableValues);
        ErrorCode = ErrorNumber(run->Run());
        // The program saw the end of the data at the overlong line, whatever it made of that.
        lineTooLong_ = run->values.LineTooLong();
        if (lineTooLong_ && ErrorCode != kImportCancelled)
            ErrorCode = kImportLineTooLong;
    }
    // The reader's thread and batches go before the end checks; the line on view is kept. The
    // file (whose buffer holds a long line whole) goes before that line is copied.
    run->lines->Stop();
    run->file.Close();
    DataLine = run->values.DetachedLine();
    dataValue_ = run->values.CurrentValue();
    // The batches read ahead but never taken count too.
    valueTextsCut_ = run->values.TextsCut() + run->lines->TextsCut();
    run->lines.reset();
    if (ErrorCode == 0)
        ErrorCode = ErrorNumber(run->EndChecks());
    run->Publish(ErrorCode == 0);

    run.reset();
    if (ProgressBar)
        ProgressBar->SetVisible(false);
    return ErrorCode;
}

void ImportRun::ClearStore()
{
    S.valueCount_ = 0;
    S.values_.Clear();
    S.scalarTable_ = {};
    S.nTable_ = {};
    S.grids_.clear();
    S.elementTables_ = {};
    S.runs_ = {};
    S.variables_ = {};
    S.variableNumbers_.clear();
    S.countNumbers_.clear();
}

ImportError ImportRun::Run()
{
    const DynamicArray<int> program = L.program_.Code();
    const int* code = program.Empty() ? nullptr : &program[0];
    const int length = program.Length();
    // Operands lie inside the array: the compiler writes each instruction whole.
    auto operand = [&](int i) {
        if (pc + i >= length)
            DynamicArrayIndexFault(pc + i, length);
        return code[pc + i];
    };
    while (pc >= 0 && pc < length) {
        if (L.CancelFlag.load(std::memory_order_relaxed))
            return ImportError::Cancelled;
        ImportError error = ImportError::None;
        switch (static_cast<Op>(code[pc])) {
        case Op::ReadT:
        case Op::ReadX:
        case Op::ReadY:
            error = ReadParameter(code[pc] - OpCode(Op::ReadT));
            ++pc;
            break;
        case Op::StoreValue:
            error = StoreValue(operand(1));
            pc += 2;
            break;
        case Op::StoreRepeatValue:
            if (variableRepeat < 0)
                return ImportError::ValueOutsideBlock;
            error = StoreValue(Repeat(variableRepeat).iterations);
            ++pc;
            break;
        case Op::ReadCount:
            error = ReadCount(operand(1));
            pc += 2;
            break;
        case Op::Skip:
            SkipValue();
            ++pc;
            break;
        case Op::LineFeed:
            values.DoLineFeed(*lines);
            ++pc;
            break;
        case Op::BeginBlock:
            error = BeginBlock(operand(1), operand(2));
            break;
        case Op::BeginPolygon:
            error = BeginPolygon(operand(1), operand(2));
            break;
        case Op::LoopHead:
            error = LoopHead(operand(1));
            break;
        case Op::EndIteration:
            EndIteration(operand(1));
            break;
        case Op::PolygonVertex:
            error = PolygonVertex();
            break;
        default:
            DynamicArrayIndexFault(pc, length);
        }
        if (error != ImportError::None)
            return error;
        ShowProgress();
    }
    return ImportError::None;
}

void ImportRun::ShowProgress()
{
    if (!L.ProgressBar || fileSize <= 0 || values.LinesRead() == progressLines)
        return;
    progressLines = values.LinesRead();
    if (values.LinePosition() * 100 / fileSize > progressStep) {
        L.ProgressBar->SetPosition(static_cast<int>(progressStep));
        ++progressStep;
    }
}

// COUNT(Nk) of a repeat about to run.
ImportError ImportRun::CountFromVariable(SRepeatInfo& ri)
{
    if (ri.endKind != 1 || ri.countVariable < 0)
        return ImportError::None;
    const int k = L.FindN(ri.countVariable);
    if (k < 0)
        return ImportError::CountNotRead;
    ri.count = counts[static_cast<size_t>(k)].value;
    return ImportError::None;
}

int ImportRun::AddCount(int number)
{
    int k = L.FindN(number);
    if (k < 0) {
        k = static_cast<int>(counts.size());
        counts.push_back(SNTable {number, 0});
        S.countNumbers_.emplace(number, k);
    }
    return k;
}

// The innermost grid repeat around the current block, or -1.
int ImportRun::ParentGridRepeat()
{
    for (int level = Depth - 1; level >= 1; --level) {
        const int entry = BlockStack[static_cast<size_t>(level)];
        if (IsGridKind(Repeat(entry).kind))
            return entry;
    }
    return -1;
}

// Makes the entries registered with r fresh again, and theirs in turn.
void ImportRun::RefreshRegistered(int r)
{
    Repeat(r); // checks the index
    if (children[static_cast<size_t>(r)].empty())
        return;
    std::vector<int> pending;
    pending.push_back(r);
    while (!pending.empty()) {
        const int entry = pending.back();
        pending.pop_back();
        Repeat(entry); // checks the index
        const std::vector<int> registered = std::move(children[static_cast<size_t>(entry)]);
        children[static_cast<size_t>(entry)].clear();
        for (int c : registered) {
            Repeat(c).fresh = 1;
            pending.push_back(c);
        }
    }
}

ImportError ImportRun::ReadParameter(int k)
{
    double v = 0.0;
    if (!ReadNumber(v))
        return ImportError::NoNumber;
    SGridIndex& at = k == 0 ? T : k == 1 ? X : Y;
    if (at.grid < 0)
        return ImportError::NoPosition;
    PointTable& points = grids[static_cast<size_t>(at.grid)].points;
    if (at.point < 0 || at.point >= points.Length())
        return ImportError::NoPosition;
    // The points of a coupled grid may lie in any order, whichever block ran last in its iteration.
    const bool coupled = k > 0 && grids[static_cast<size_t>(at.grid)].mask == kRepeatCoupled;
    if (!coupled && at.point > 0 && points.Coordinate(k, at.point - 1) > v)
        return ImportError::Decreasing;
    points.SetCoordinate(k, at.point, v);
    grids[static_cast<size_t>(at.grid)].assigned |= 1 << k;
    return ImportError::None;
}

ImportError ImportRun::StoreValue(int number)
{
    if (PlainDepth > 0)
        return ImportError::ValueInPlainBlock;
    double v = 0.0;
    if (!ReadNumber(v))
        return ImportError::NoNumber;
    if (current < 0)
        return ImportError::ValueOutsideBlock;
    if (S.valueCount_ >= valueLimit)
        return ImportError::CapacityExceeded;
    const bool small = number >= 0 && number < static_cast<int>(smallVariables.size());
    int s = small ? smallVariables[static_cast<size_t>(number)] : L.FindVariable(number);
    if (s < 0) {
        s = static_cast<int>(scalars.size());
        SScalarTable entry;
        entry.number = number;
        scalars.push_back(entry);
        variables.emplace_back();
        S.variableNumbers_.emplace(number, s);
        if (small)
            smallVariables[static_cast<size_t>(number)] = s;
    }
    const int64_t index = S.valueCount_;
    S.values_[index] = v;
    // The description follows the last value of its variable; it depends on the grids only,
    // which change seldom.
    if (T.grid != frame[0] || X.grid != frame[1] || Y.grid != frame[2] || (E.grid >= 0) != (frame[3] >= 0)) {
        const int bits = (T.grid >= 0 ? kParameterT : 0) | (X.grid >= 0 ? kParameterX : 0)
            | (Y.grid >= 0 ? kParameterY : 0);
        const bool onElement = E.grid >= 0;
        if (bits == 0 && !onElement)
            return ImportError::NoAddress;
        const int t = T.grid, x = X.grid, y = Y.grid;
        frame[0] = t;
        frame[1] = x;
        frame[2] = y;
        frame[3] = E.grid;
        frameParameters = bits | (onElement ? kParameterElement : 0);
        frameCount = std::popcount(static_cast<unsigned>(bits)) + (onElement ? 1 : 0);
        frameIndependent = (t >= 0 && t != x && t != y ? kParameterT : 0)
            | (x >= 0 && x != t && x != y ? kParameterX : 0) | (y >= 0 && y != x && y != t ? kParameterY : 0)
            | (onElement ? kParameterElement : 0);
    }
    SScalarTable& d = scalars[static_cast<size_t>(s)];
    d.parameters = frameParameters;
    d.parameterCount = frameCount;
    d.independentParameters = frameIndependent;
    RecordAddress(index);
    // The variable's indices grow as a run of equal strides while the layout repeats.
    std::vector<IndexSegment>& segments = variables[static_cast<size_t>(s)].segments;
    const auto i = static_cast<int32_t>(index);
    IndexSegment* last = segments.empty() ? nullptr : &segments.back();
    if (last && last->count == 1) {
        last->stride = i - last->first;
        last->count = 2;
    } else if (last && i == last->first + static_cast<int64_t>(last->stride) * last->count) {
        ++last->count;
    } else {
        segments.push_back(IndexSegment {i, 0, 1});
    }
    ++S.valueCount_;
    return ImportError::None;
}

namespace {

bool SameAddress(const SGridIndex (&a)[4], const SGridIndex (&b)[4])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// The fields in which b is a's next point of the same grid, when it differs only so; else 0.
int StepBetween(const SGridIndex (&a)[4], const SGridIndex (&b)[4])
{
    int step = 0;
    for (int f = 0; f < 4; ++f) {
        if (a[f] == b[f])
            continue;
        if (a[f].grid < 0 || a[f].grid != b[f].grid || b[f].point != a[f].point + 1) {
            step = 0;
            break;
        }
        step |= 1 << f;
    }
    return step;
}

} // namespace

// Extends the last address run by the value at index, or starts a new run.
void ImportRun::RecordAddress(int64_t index)
{
    const SGridIndex at[4] = {T, X, Y, E};
    if (!runs.empty()) {
        AddressRun& run = runs.back();
        if (SameAddress(at, lastAt) && (run.perPoint == 0 || onPoint < run.perPoint)) {
            ++onPoint;
            return;
        }
        const int step = StepBetween(lastAt, at);
        if (step != 0 && (run.perPoint == 0 || (step == run.step && onPoint == run.perPoint))) {
            if (run.perPoint == 0) {
                run.perPoint = onPoint;
                run.step = step;
            }
            std::copy(at, at + 4, lastAt);
            onPoint = 1;
            return;
        }
    }
    AddressRun run;
    run.first = index;
    std::copy(at, at + 4, run.at);
    runs.push_back(run);
    std::copy(at, at + 4, lastAt);
    onPoint = 1;
}

ImportError ImportRun::ReadCount(int number)
{
    double v = 0.0;
    int rounded = 0;
    if (!ReadNumber(v) || !RoundToInt(v, rounded))
        return ImportError::NoNumber;
    counts[static_cast<size_t>(AddCount(number))].value = rounded;
    return ImportError::None;
}

void ImportRun::SkipValue()
{
    values.Skip(*lines, current);
}

ImportError ImportRun::BeginBlock(int r, int occurrence)
{
    SRepeatInfo& ri = Repeat(r);
    current = r;
    ri.occurrence = occurrence;
    ri.iterations = 0;
    if (Depth >= kMaxBlockDepth)
        DynamicArrayIndexFault(Depth + 1, kMaxBlockDepth + 1);
    ++Depth;
    BlockStack[static_cast<size_t>(Depth)] = r;
    if (ri.fresh) {
        const int p = ParentGridRepeat();
        if (p >= 0) {
            Repeat(p); // checks the index
            children[static_cast<size_t>(p)].push_back(r);
        }
    }
    ImportError error = ImportError::None;
    if (IsGridKind(ri.kind)) {
        error = BeginGrid(ri);
    } else if (ri.kind == kRepeatElement) {
        error = BeginElements(ri);
    } else if (ri.kind == kRepeatPlain) {
        error = CountFromVariable(ri);
        if (error == ImportError::None)
            ++PlainDepth;
    } else if (ri.kind == kRepeatVariable) {
        error = CountFromVariable(ri);
        if (error == ImportError::None && variableRepeat >= 0)
            error = ImportError::NestedVariableRepeat;
        if (error == ImportError::None)
            variableRepeat = r;
    }
    if (error == ImportError::None)
        pc += 3;
    return error;
}

ImportError ImportRun::BeginGrid(SRepeatInfo& ri)
{
    if (E.grid >= 0)
        return ImportError::GridInElement;
    if (ri.fresh) {
        if (const ImportError error = CountFromVariable(ri); error != ImportError::None)
            return error;
    }
    const int inner = InnerMask();
    SGridIndex parent = {-1, -1};
    if (T.grid >= 0) {
        if (ri.kind & kParameterT)
            return ImportError::NestedT;
        if (inner & kParameterT)
            parent = T;
    }
    if (X.grid >= 0) {
        if (ri.kind & kParameterX)
            return ImportError::NestedX;
        if (inner & kParameterX)
            parent = X;
    }
    if (Y.grid >= 0) {
        if (ri.kind & kParameterY)
            return ImportError::NestedY;
        if (inner == kParameterY)
            parent = Y;
    }
    pendingParent = parent;
    int g;
    if (ri.fresh) {
        g = AddGrid(ri.number, ri.kind, parent);
        if (!HangUnder(g, parent))
            return ImportError::ThirdChildGrid;
    } else {
        // A later block over a grid that does not exist under this point.
        g = FindGrid(ri.number, parent, false);
        if (g < 0)
            return ImportError::ElementGridMisplaced;
        ri.count = grids[static_cast<size_t>(g)].points.Length();
    }
    if (ri.kind & kParameterT)
        T = {g, 0};
    if (ri.kind & kParameterX)
        X = {g, 0};
    if (ri.kind & kParameterY)
        Y = {g, 0};
    // Grid repeats of one parameter cannot nest, so at most three run at once.
    GridMasks[static_cast<size_t>(GridDepth)] = ri.kind;
    ++GridDepth;
    return ImportError::None;
}

ImportError ImportRun::BeginElements(SRepeatInfo& ri)
{
    // An element repeat inside another would leave the outer one without a table.
    if (E.grid >= 0)
        return ImportError::GridInElement;
    if (X.grid >= 0 || Y.grid >= 0)
        return ImportError::ElementGridMisplaced;
    int e;
    if (ri.fresh) {
        if (const ImportError error = CountFromVariable(ri); error != ImportError::None)
            return error;
        const SGridIndex parent = T.grid >= 0 && (InnerMask() & kParameterT) ? T : SGridIndex {-1, -1};
        pendingParent = parent;
        const int g = AddGrid(ri.number, kRepeatElement, parent);
        if (!HangUnder(g, parent))
            return ImportError::ThirdChildGrid;
        e = static_cast<int>(tables.size());
        WorkElementTable table;
        table.number = ri.number;
        table.elementGrid = g;
        tables.push_back(std::move(table));
        grids[static_cast<size_t>(g)].elementTable = e;
    } else {
        const int g = FindGrid(ri.number, T, true);
        if (g < 0)
            return ImportError::ElementGridMisplaced;
        e = grids[static_cast<size_t>(g)].elementTable;
        ri.count = static_cast<int>(tables[static_cast<size_t>(e)].polygons.size());
    }
    E = {e, 0};
    return ImportError::None;
}

ImportError ImportRun::BeginPolygon(int gridNumber, int r)
{
    SRepeatInfo& ri = Repeat(r);
    const int v = FindGrid(gridNumber, pendingParent, false);
    ri.number = v >= 0 ? v : ~gridNumber;
    current = r;
    ri.iterations = 0;
    if (Depth >= kMaxBlockDepth)
        DynamicArrayIndexFault(Depth + 1, kMaxBlockDepth + 1);
    ++Depth;
    BlockStack[static_cast<size_t>(Depth)] = r;
    if (const ImportError error = CountFromVariable(ri); error != ImportError::None)
        return error;
    pc += 4;
    return ImportError::None;
}

// Whether a fresh repeat's end condition holds before its next iteration; false and an error
// when the data cannot decide it.
bool ImportRun::LoopFinished(SRepeatInfo& ri, int r, bool& finished)
{
    DataLineSource& reader = *lines;
    QStringView text;
    finished = false;
    switch (ri.endKind) {
    case 0:
        finished = values.PeekNextValue(reader, r, text) != kValueFound;
        break;
    case 1:
        finished = ri.iterations >= ri.count;
        break;
    case 2:
        for (const SText& end : ri.endTexts) {
            if (end.text == QLatin1String("_FEED_")) {
                if (ri.iterations > 0 && values.LineDone()) {
                    values.PeekNextValue(reader, -1, text);
                    finished = true;
                    break;
                }
                continue;
            }
            if (values.PeekNextValue(reader, r, text) != kValueFound)
                return false;
            if (text.contains(end.text, end.quote == 1 ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
                values.DoLineFeed(reader);
                finished = true;
                break;
            }
        }
        break;
    case 3:
        for (const SText& next : ri.endTexts) {
            if (values.PeekNextValue(reader, r, text) != kValueFound) {
                finished = true;
                break;
            }
            if (text.contains(next.text, next.quote == 1 ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
                finished = true;
                break;
            }
        }
        break;
    default:
        break;
    }
    return true;
}

ImportError ImportRun::LoopHead(int exit)
{
    const int r = BlockStack[static_cast<size_t>(Depth)];
    SRepeatInfo& ri = Repeat(r);
    current = r;
    pc += 2;
    bool finished = false;
    if (!ri.fresh) {
        finished = ri.iterations >= ri.count;
    } else {
        if (!LoopFinished(ri, r, finished))
            return ImportError::EndTextAtEnd;
        // A repeat that ends on data must read some in each iteration, or it never ends.
        const auto& mark = iterationMarks[static_cast<size_t>(r)];
        if (!finished && ri.endKind != 1 && ri.iterations > 0 && mark == Position())
            return ImportError::NoProgress;
    }
    if (const ImportError error = FinishIteration(finished, r, exit); error != ImportError::None)
        return error;
    if (!finished)
        iterationMarks[static_cast<size_t>(r)] = Position();
    return ImportError::None;
}

// Before an iteration: a fresh grid or element repeat gets its new point or polygon. After the
// last: the block is left and what it set is undone.
ImportError ImportRun::FinishIteration(bool finished, int r, int exit)
{
    SRepeatInfo& ri = Repeat(r);
    if (!finished) {
        if (ri.fresh) {
            if (IsGridKind(ri.kind)) {
                const SGridIndex& at = (ri.kind & kParameterY) ? Y : (ri.kind & kParameterX) ? X : T;
                grids[static_cast<size_t>(at.grid)].points.Add();
            } else if (ri.kind == kRepeatElement) {
                tables[static_cast<size_t>(E.grid)].polygons.emplace_back();
            }
        }
        ++ri.iterations;
        RefreshRegistered(r);
        return ImportError::None;
    }
    pc = exit;
    --Depth;
    if (ri.kind == kRepeatVariable) {
        variableRepeat = -1;
        if (Depth > 0) {
            const SRepeatInfo& q = Repeat(BlockStack[static_cast<size_t>(Depth)]);
            if (q.iterations >= 2) {
                if (ri.iterations != ri.firstRunIterations)
                    return ImportError::VariableCountChanged;
            } else {
                ri.firstRunIterations = ri.iterations;
            }
        }
    }
    if (ri.kind == kRepeatElement)
        E.grid = -1;
    if (ri.fresh && (ri.endKind == 2 || ri.endKind == 3) && ri.countVariable >= 0)
        counts[static_cast<size_t>(AddCount(ri.countVariable))].value = ri.iterations;
    if (ri.kind == kRepeatPlain)
        --PlainDepth;
    ri.count = ri.iterations;
    if (IsGridKind(ri.kind)) {
        if (ri.kind & kParameterT)
            T.grid = -1;
        if (ri.kind & kParameterX)
            X.grid = -1;
        if (ri.kind & kParameterY)
            Y.grid = -1;
        --GridDepth;
    }
    ri.fresh = 0;
    RefreshRegistered(r);
    return ImportError::None;
}

// The end of a block's body: back to its loop head, on the next point or element.
void ImportRun::EndIteration(int head)
{
    pc = head;
    const int r = BlockStack[static_cast<size_t>(Depth)];
    current = r;
    const SRepeatInfo& ri = Repeat(r);
    if (IsGridKind(ri.kind)) {
        if (ri.kind & kParameterT)
            ++T.point;
        if (ri.kind & kParameterX)
            ++X.point;
        if (ri.kind & kParameterY)
            ++Y.point;
    } else if (ri.kind == kRepeatElement) {
        ++E.point;
    }
}

ImportError ImportRun::PolygonVertex()
{
    const int r = current;
    if (r < 0 || Repeat(r).kind != kRepeatPolygon || E.grid < 0)
        return ImportError::VertexOutsidePolygon;
    const int e = E.grid;
    WorkElementTable& table = tables[static_cast<size_t>(e)];
    const int g = table.elementGrid;
    if (grids[static_cast<size_t>(g)].elementTable != e)
        return ImportError::VertexOutsidePolygon;
    double v = 0.0;
    if (!ReadNumber(v))
        return ImportError::NoNumber;
    if (E.point < 0 || E.point >= static_cast<int>(table.polygons.size()))
        return ImportError::VertexOutsidePolygon;
    SPolygon& polygon = table.polygons[static_cast<size_t>(E.point)];
    const int c = polygon.vertexCount;
    if (c >= 3)
        return ImportError::FourthVertex;
    int vertex = 0;
    const SRepeatInfo& ri = Repeat(r);
    if (!RoundToInt(v + 1.0 - ri.base, vertex))
        return ImportError::NoNumber;
    polygon.vertexCount = c + 1;
    polygon.vertices[c] = vertex;
    table.vertexGrid = ri.number;
    const SGridIndex parent = T.grid >= 0 && (InnerMask() & kParameterT) ? T : SGridIndex {-1, -1};
    pendingParent = parent;
    table.parent = parent;
    grids[static_cast<size_t>(g)].assigned = kRepeatElement;
    ++pc;
    return ImportError::None;
}

ImportError ImportRun::EndChecks()
{
    ImportRun& run = *this;
    // Element tables: resolve vertex grids named before they were read, and keep every vertex
    // inside its grid so that no reader of the polygons leaves the points.
    for (WorkElementTable& table : run.tables) {
        if (table.vertexGrid < 0)
            table.vertexGrid = run.FindGrid(~table.vertexGrid, table.parent, false);
        if (table.vertexGrid < 0)
            return ImportError::ElementGridMisplaced;
        const int points = run.grids[static_cast<size_t>(table.vertexGrid)].points.Length();
        for (const SPolygon& polygon : table.polygons) {
            for (int i = 0; i < polygon.vertexCount; ++i) {
                if (polygon.vertices[i] < 1 || polygon.vertices[i] > points)
                    return ImportError::ElementGridMisplaced;
            }
        }
    }
    for (const StoreGrid& grid : run.grids) {
        if (grid.assigned != grid.mask)
            return ImportError::GridNotAssigned;
    }

    // The grids each variable uses, per parameter (t, x, y, element), found in one pass over
    // the variable's values; they are applied in the order of the variables and parameters
    // below. The same pass prepares the variable's lookups. Variables are independent, so
    // large stores share the passes out among threads.
    struct Scan {
        int lastGrid = -1;
        int lastParent = -1;
        int lastParentPoint = -1;
        int field = -1;
        int topLevel = -1;
        bool conflict = false;
    };
    const size_t variables = run.scalars.size();
    std::vector<std::array<Scan, 4>> scans(variables);
    auto visit = [&](Scan& scan, int g) {
        if (scan.conflict)
            return;
        const StoreGrid& grid = run.grids[static_cast<size_t>(g)];
        if (grid.parent.grid < 0) {
            if (scan.lastGrid == -1) {
                scan.topLevel = g;
                scan.field = g;
                scan.lastGrid = g;
            } else if (g != scan.lastGrid) {
                scan.conflict = true;
            }
        } else if (grid.parent.grid != scan.lastParent || grid.parent.point != scan.lastParentPoint) {
            scan.field = g;
            scan.lastGrid = g;
            scan.lastParent = grid.parent.grid;
            scan.lastParentPoint = grid.parent.point;
        } else if (g != scan.lastGrid) {
            scan.conflict = true;
        }
    };
    // Within one address run the grids stay and the points only advance, so the first value
    // of the variable in each run tells the grids, and the address order can only break
    // between runs.
    auto scanVariable = [&](size_t variable) {
        std::array<Scan, 4>& s = scans[variable];
        VariableIndex& vi = run.variables[variable];
        size_t hint = 0;
        AddressKey lastKey = {};
        bool first = true;
        for (const IndexSegment& segment : vi.segments) {
            for (int64_t n = 0; n < segment.count;) {
                const int64_t i = segment.first + static_cast<int64_t>(segment.stride) * n;
                const SDataValue v = DataStore::AddressIn(run.runs, i, hint);
                if (v.t.grid >= 0)
                    visit(s[0], v.t.grid);
                if (v.x.grid >= 0)
                    visit(s[1], v.x.grid);
                if (v.y.grid >= 0)
                    visit(s[2], v.y.grid);
                if (v.element.grid >= 0)
                    visit(s[3], run.tables[static_cast<size_t>(v.element.grid)].elementGrid);
                vi.hasT |= v.t.grid >= 0;
                vi.hasX |= v.x.grid >= 0;
                vi.hasY |= v.y.grid >= 0;
                AddressKey key = DataStore::KeyOf(v);
                if (!first && key < lastKey)
                    vi.addressIsStorage = false;
                first = false;
                // The variable's last value in this run.
                const int64_t runEnd = hint + 1 < run.runs.size() ? run.runs[hint + 1].first : INT64_MAX;
                int64_t last = n;
                if (segment.stride > 0)
                    last = std::min<int64_t>(segment.count - 1, n + (runEnd - 1 - i) / segment.stride);
                if (last > n)
                    key = DataStore::KeyOf(DataStore::AddressIn(run.runs, segment.first + static_cast<int64_t>(segment.stride) * last, hint));
                lastKey = key;
                n = last + 1;
            }
        }
        if (!vi.addressIsStorage)
            DataStore::SortByAddress(run.runs, vi);
    };
    int64_t steps = static_cast<int64_t>(run.runs.size() * variables);
    for (const VariableIndex& v : run.variables)
        steps += static_cast<int64_t>(v.segments.size());
    ForEachInParallel(variables, steps, scanVariable);

    for (size_t s = 0; s < variables; ++s) {
        SScalarTable& d = run.scalars[s];
        d.gridCount = 0;
        d.tGrid = d.xGrid = d.yGrid = d.elementTable = -1;
        int rest = d.parameters;
        if (s > 0) {
            const SScalarTable& previous = run.scalars[s - 1];
            if (!RKorvaDataLoader::IsAllowedPtype(
                    d.parameters, d.independentParameters, previous.parameters, previous.independentParameters))
                return ImportError::ParameterStructure;
        }
        int* fields[4] = {&d.tGrid, &d.xGrid, &d.yGrid, &d.elementTable};
        for (int k = 0; k < 4; ++k) {
            if ((rest & (k < 3 ? 1 << k : kParameterElement)) == 0)
                continue;
            const Scan& scan = scans[s][static_cast<size_t>(k)];
            if (scan.topLevel >= 0) {
                if (d.gridCount >= 3)
                    return ImportError::TwoGridsForParameter;
                d.grids[d.gridCount++] = scan.topLevel;
                if (k < 3)
                    rest &= ~run.grids[static_cast<size_t>(scan.topLevel)].mask;
            }
            *fields[k] = scan.field;
            if (scan.conflict)
                return ImportError::TwoGridsForParameter;
        }
        if (d.parameterCount < 2) {
            d.selectionKind = 0;
            d.selectionMask = 0;
        } else if (d.parameterCount == 3) {
            const bool all = d.parameters == d.independentParameters;
            d.selectionKind = all ? 3 : 1;
            d.selectionMask = all ? kParameterT | kParameterXY : kParameterXY;
        } else if (d.independentParameters == 0) {
            d.selectionKind = 0;
            d.selectionMask = 0;
        } else if (d.independentParameters == (kParameterT | kParameterElement)) {
            d.selectionKind = 1;
            d.selectionMask = kParameterElement;
        } else {
            d.selectionKind = 2;
            d.selectionMask = d.independentParameters;
        }
    }
    return ImportError::None;
}

void ImportRun::Publish(bool complete)
{
    ImportRun& run = *this;
    S.grids_ = std::move(run.grids);
    DynamicArray<SElementTable> tables(static_cast<int>(run.tables.size()));
    for (size_t i = 0; i < run.tables.size(); ++i) {
        WorkElementTable& w = run.tables[i];
        SElementTable& t = tables[static_cast<long long>(i)];
        t.number = w.number;
        t.vertexGrid = w.vertexGrid;
        t.parent = w.parent;
        t.elementGrid = w.elementGrid;
        t.polygons = DynamicArray<SPolygon>(static_cast<int>(w.polygons.size()));
        std::copy(w.polygons.begin(), w.polygons.end(), t.polygons.begin());
        std::vector<SPolygon>().swap(w.polygons);
    }
    S.elementTables_ = tables;
    DynamicArray<SScalarTable> scalars(static_cast<int>(run.scalars.size()));
    std::copy(run.scalars.begin(), run.scalars.end(), scalars.begin());
    S.scalarTable_ = scalars;
    DynamicArray<SNTable> counts(static_cast<int>(run.counts.size()));
    std::copy(run.counts.begin(), run.counts.end(), counts.begin());
    S.nTable_ = counts;
    // The values' addresses and indices are taken over as they are.
    for (VariableIndex& v : run.variables) {
        v.before.resize(v.segments.size());
        int64_t count = 0;
        for (size_t i = 0; i < v.segments.size(); ++i) {
            v.before[i] = count;
            count += v.segments[i].count;
        }
        v.count = count;
    }
    S.runs_ = std::move(run.runs);
    S.variables_ = std::move(run.variables);
    S.loaded_ = complete ? 1 : 0;
}

} // namespace korva
