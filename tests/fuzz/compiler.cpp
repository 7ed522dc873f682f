// Fuzz target for the format-script compiler: any bytes, read as a UTF-8 script, must compile
// or give a format error, and a compiled program must be well formed for the interpreter.
#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korva;

namespace {

// Aborting turns any broken property into a crash the fuzzer keeps, with the property named on
// stderr.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "compiled program broken: %s\n", what);
        std::abort();
    }
}

// The accepted failures are -2 and 1 through 22, except 14 and 18.
bool IsFormatErrorCode(int code) { return code == -2 || (code >= 1 && code <= 22 && code != 14 && code != 18); }

// Every word sits where the interpreter expects an instruction, and every jump lands on one.
void CheckProgram(const RKorvaDataLoader& loader)
{
    // The walk steps through the code by each instruction's width. Opcodes 1, 2, 3, 6, 7, 9 and 10
    // take one word. Opcodes 4 and 5 take a non-negative variable number. Block begins 50 and 52
    // carry a repeat index, occurrence, loop head 51 and exit. For 52 these fields start one word
    // later. Block end 60 points back at its loop head.
    const DynamicArray<int>& code = loader.Code();
    const int length = code.Length();
    const int repeats = loader.RepeatInfo().Length();
    Check(loader.Compiler().Depth == 0, "blocks left open");
    for (int pc = 0; pc < length;) {
        switch (code[pc]) {
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
        case 9:
        case 10:
            pc += 1;
            break;
        case 4:
        case 5:
            Check(pc + 1 < length && code[pc + 1] >= 0, "variable number");
            pc += 2;
            break;
        case 50:
        case 52: {
            const int at = code[pc] == 52 ? pc + 1 : pc;
            Check(at + 4 < length, "block begin truncated");
            const int r = code[at + 1];
            Check(r >= 0 && r < repeats, "repeat index");
            Check(code[at + 2] >= 0 && code[at + 2] <= loader.RepeatInfo()[r].occurrence, "occurrence");
            Check(code[at + 2] < loader.RepeatInfo()[r].ignoreTexts.Length(), "ignore list");
            // Opcode 52 is used exactly when the repeat entry's kind is 64.
            Check((code[pc] == 52) == (loader.RepeatInfo()[r].kind == 64), "polygon kind");
            Check(code[at + 3] == 51, "loop head");
            const int exit = code[at + 4];
            Check(exit > at + 4 && exit <= length, "block exit");
            // For example, with 50 at 0 the loop head sits at 3 and the exit at 4. If the exit is
            // 12, then code[10] is 60 and code[11] is 3.
            Check(code[exit - 2] == 60 && code[exit - 1] == at + 3, "block end");
            pc = at + 5;
            break;
        }
        case 60: {
            Check(pc + 1 < length, "block end truncated");
            const int h = code[pc + 1];
            // Continuing that example, 60 at 10 points to h = 3, and code[4] must be 12, that is
            // pc + 2, so head and end agree on the exit.
            Check(h >= 0 && h + 1 < length && code[h] == 51 && code[h + 1] == pc + 2, "loop back");
            pc += 2;
            break;
        }
        default:
            Check(false, "unknown word");
        }
    }
    // Every repeat entry holds exactly kMaxOccurrences ignore texts and an occurrence below that
    // count.
    for (const SRepeatInfo& entry : loader.RepeatInfo())
        Check(entry.ignoreTexts.Length() == kMaxOccurrences && entry.occurrence < kMaxOccurrences, "repeat entry");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A leading byte-order mark is dropped so it does not become part of the first script line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    RKorvaDataLoader loader(SplitScriptLines(text), 0, 1, nullptr);
    const int result = loader.AssembleCode();
    QString message;
    // The message is fetched on both paths; only a failure has its prefix checked.
    loader.GetLoaderErrorMsg(message);
    // Success needs Compiled 1, a non-negative dimension and a well-formed program. Failure needs
    // a format error code that is mirrored in ErrorCode, with Compiled left at 0.
    if (result == 0) {
        Check(loader.Compiled == 1 && loader.Dimension() >= 0, "compile state");
        CheckProgram(loader);
    } else {
        Check(IsFormatErrorCode(result) && loader.ErrorCode == result && loader.Compiled == 0, "error code");
        Check(message.startsWith(QStringLiteral("Error in format (CODE:")), "error message");
    }
    return 0;
}
