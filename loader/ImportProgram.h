#pragma once
// The compiled program's vocabulary: the instruction codes of the code array and the kinds of
// repeat, shared by the compiler that writes them and the interpreter that runs them.
#include "loader/DataStoreRecords.h"
#include "platform/DynamicArray.h"

#include <QString>

#include <utility>

namespace korva {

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

// The compiled program: the code array, the repeat table, the grids the script declares and
// its dimension. It does not change once the compiler has made it; an import run copies the
// repeat entries whose counters it moves.
class ImportProgram {
public:
    ImportProgram() = default;
    ImportProgram(DynamicArray<int> code, DynamicArray<SRepeatInfo> repeats, DynamicArray<SGridTable> grids,
        int dimension)
        : code_(std::move(code))
        , repeats_(std::move(repeats))
        , grids_(std::move(grids))
        , dimension_(dimension)
    {
    }

    const DynamicArray<int>& Code() const { return code_; }
    const DynamicArray<SRepeatInfo>& RepeatInfo() const { return repeats_; }
    const DynamicArray<SGridTable>& GridTable() const { return grids_; }
    // 0 for a "$1D" script, 1 for "$2D", -1 when no header was read.
    int Dimension() const { return dimension_; }

private:
    DynamicArray<int> code_;
    DynamicArray<SRepeatInfo> repeats_;
    DynamicArray<SGridTable> grids_;
    int dimension_ = -1;
};

// One code word each; the operands follow the code in the array.
enum class Op : int {
    ReadT = 1, // t of the current t grid point
    ReadX = 2,
    ReadY = 3,
    StoreValue = 4, // operand: the variable number
    ReadCount = 5, // operand: the count variable number
    PolygonVertex = 6,
    StoreRepeatValue = 7, // the variable numbered by the variable repeat's iteration
    Skip = 9,
    LineFeed = 10,
    BeginBlock = 50, // operands: repeat entry, occurrence; a LoopHead follows
    LoopHead = 51, // operand: the address after the block
    BeginPolygon = 52, // operands: vertex grid number, repeat entry, occurrence; a LoopHead follows
    EndIteration = 60, // operand: the address of the block's LoopHead
};

constexpr int OpCode(Op op) { return static_cast<int>(op); }

// Repeat kinds (SRepeatInfo::kind). A grid repeat's kind is the mask of the parameters it
// walks: 1 t, 2 x, 4 y, 6 a coupled x-y grid; other masks up to 7 walk several grids at once.
constexpr int kRepeatPlain = 0;
constexpr int kRepeatCoupled = kParameterXY;
constexpr int kRepeatElement = kParameterElement;
constexpr int kRepeatVariable = 32;
constexpr int kRepeatPolygon = 64;

constexpr bool IsGridKind(int kind) { return kind >= 1 && kind <= 7; }

} // namespace korva
