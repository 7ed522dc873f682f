#pragma once
// The compiled program's vocabulary: the instruction codes of the code array and the kinds of
// repeat, shared by the compiler that writes them and the interpreter that runs them.
#include "loader/DataStoreRecords.h"

namespace korva {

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
