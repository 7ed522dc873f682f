// The format-script compiler: turns its script into the code array, the repeat table
// and the grid table that the interpreter runs, or stops at the first format error.
#include "loader/ImportProgram.h"
#include "loader/FormatCompiler.h"
#include "platform/NumberText.h"

namespace korva {
namespace {

// Keyword codes of AnalizeWord that the compiler tests.
enum : int {
    // Codes as AnalizeWord returns them; any other code reaches a default branch of the compiler
    // and is reported as a format error.
    kKeyT = 1,
    kKeyX = 2,
    kKeyY = 3,
    kKeyV = 4,
    kKeyN = 5,
    kKeyPolygon = 6,
    kKeySkip = 9,
    kKeyIgnore = 11,
    kKeyCount = 21,
    kKeyEnd = 22,
    kKeyNext = 23,
    kKeyBase = 24,
    kKeyGrid = 31,
    kKeyElement = 32,
    kKeyVariable = 33,
};

// Copies element by element into an array of the same length; an empty vector gives a zero-length
// array.
template <typename T> DynamicArray<T> ToDynamicArray(const std::vector<T>& items)
{
    DynamicArray<T> array(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        array[static_cast<long long>(i)] = items[i];
    return array;
}

// Blocks over a grid share one entry whatever mask they were opened with, so all grid kinds
// share one key.
int64_t RepeatKey(int kind, int number)
{
    // Kind goes in the high 32 bits and the number, taken unsigned, in the low 32; two grid blocks
    // over grid 5 with different masks both key to (1 << 32) | 5.
    const int64_t kindKey = IsGridKind(kind) ? 1 : kind;
    return (kindKey << 32) | static_cast<uint32_t>(number);
}

} // namespace

void FormatCompiler::AppendCode(int word) { code_.push_back(word); }

int FormatCompiler::GetGridTableIndex(int number) const
{
    const auto it = gridIndex_.find(number);
    return it == gridIndex_.end() ? static_cast<int>(gridTable_.size()) : it->second;
}

int FormatCompiler::GetRepeatInfoIndex(int kind, int number) const
{
    // The table length doubles as the not-found answer, which PutRepeatMarker takes as the cue to
    // add an entry.
    const int length = static_cast<int>(repeats_.size());
    // Negative numbers mark unnamed blocks, plain braces and polygons, which are never looked up
    // or indexed, so each one gets an entry of its own.
    if (number < 0)
        return length;
    const auto it = repeatIndex_.find(RepeatKey(kind, number));
    return it == repeatIndex_.end() ? length : it->second;
}

CompileError FormatCompiler::PutRepeatMarker(int kind, int number)
{
    const int r = GetRepeatInfoIndex(kind, number);
    if (r == static_cast<int>(repeats_.size())) {
        SRepeatInfo entry;
        entry.kind = kind;
        entry.number = number;
        entry.occurrence = 0;
        entry.fresh = 1;
        entry.base = 1;
        // One IGNORE slot per occurrence; with the check below, occurrence runs from 0 to
        // kMaxOccurrences - 1, so an entry admits kMaxOccurrences blocks.
        entry.ignoreTexts.SetLength(kMaxOccurrences);
        if (number >= 0)
            repeatIndex_.emplace(RepeatKey(kind, number), r);
        repeats_.push_back(entry);
    } else {
        // Each block over an entry keeps its own IGNORE list; there is room for a fixed number.
        if (repeats_[static_cast<size_t>(r)].occurrence + 1 >= kMaxOccurrences)
            return CompileError::TooManyBlocks;
        ++repeats_[static_cast<size_t>(r)].occurrence;
    }
    // Depth is raised before the check, and BlockStack has kMaxBlockDepth + 1 slots, so every
    // accepted depth has a slot.
    ++Depth;
    if (Depth > kMaxBlockDepth)
        return CompileError::TooManyBlocks;
    // A polygon emits BeginPolygon, a grid slot and then r, occurrence, LoopHead and its operand;
    // other blocks omit the slot, so r sits two words before the loop head and a polygon's grid
    // slot three.
    if (kind == kRepeatPolygon) {
        AppendCode(OpCode(Op::BeginPolygon));
        AppendCode(0);
    } else {
        AppendCode(OpCode(Op::BeginBlock));
    }
    AppendCode(r);
    AppendCode(repeats_[static_cast<size_t>(r)].occurrence);
    BlockStack[Depth] = static_cast<int>(code_.size());
    // The operand is 0 until CloseBlock patches it with the code index just past the block.
    AppendCode(OpCode(Op::LoopHead));
    AppendCode(0);
    return CompileError::None;
}

CompileError FormatCompiler::ReadTextList(std::vector<SText>& texts, CompileError errorCode)
{
    // Starts as if a comma had been read, so at least one quoted text is always required; the
    // caller has already consumed the opening parenthesis.
    int token = kTokenComma;
    while (token == kTokenComma) {
        SText item;
        if (GetQuotedText(item.text, item.quote) != 0)
            return errorCode;
        texts.push_back(std::move(item));
        token = GetWord();
    }
    // The texts read so far stay in texts even when the list ends badly.
    return token == kTokenCloseParen ? CompileError::None : errorCode;
}

// Reads "(" already seen, then Nk and ")".
CompileError FormatCompiler::ReadCountVariable(int& variable, CompileError errorCode)
{
    int number = -1;
    // Only a count variable Nk is accepted; the number AnalizeWord reports becomes the variable
    // index.
    if (GetWord() != kTokenWord || AnalizeWord(number) != kKeyN)
        return errorCode;
    if (GetWord() != kTokenCloseParen)
        return errorCode;
    variable = number;
    return CompileError::None;
}

CompileError FormatCompiler::PutRepeatCondition(int repeat, int& token)
{
    // The reference stays valid because this function never grows repeats_.
    SRepeatInfo& entry = repeats_.at(static_cast<size_t>(repeat));
    token = GetWord();
    const int o = entry.occurrence;
    // The end condition belongs to the entry's first block only, so it is reset there and left
    // alone for later blocks over the same entry.
    if (o == 0) {
        entry.endKind = 0;
        entry.countVariable = -1;
    }
    // Texts are collected apart and stored once: growing a dynamic array one text at a time
    // copies it each time.
    std::vector<SText> ignore;
    // The destructor writes the IGNORE texts into this occurrence's slot on every return, error
    // returns included.
    struct StoreIgnore {
        DynamicArray<SText>& texts;
        const std::vector<SText>& items;
        ~StoreIgnore() { texts = ToDynamicArray(items); }
    } storeIgnore {entry.ignoreTexts[o], ignore};
    std::vector<SText> texts;
    // Conditions follow the closing brace as colon-and-word pairs, as in
    // "}:COUNT(5):IGNORE=(...)".
    while (token == kTokenColon) {
        if (GetWord() != kTokenWord)
            return CompileError::BadCondition;
        int number = -1;
        switch (AnalizeWord(number)) {
        case kKeyCount: {
            // COUNT, END and NEXT are allowed only on an entry's first block, and only one of
            // them.
            if (o != 0 || entry.endKind != 0)
                return CompileError::ConditionTwice;
            if (GetWord() != kTokenOpenParen)
                return CompileError::BadCount;
            const int t = GetWord();
            if (t == kTokenInteger) {
                int value = 0;
                if (!TryStrToInt(Word, value))
                    return CompileError::BadCount;
                entry.count = value;
                entry.countVariable = -1;
            } else if (t == kTokenWord && AnalizeWord(number) == kKeyN) {
                entry.countVariable = number;
            } else {
                return CompileError::BadCount;
            }
            if (GetWord() != kTokenCloseParen)
                return CompileError::BadCount;
            // endKind: 0 for no end condition or END=EOF, 1 for COUNT, 2 for END texts, 3 for NEXT
            // texts.
            entry.endKind = 1;
            break;
        }
        case kKeyEnd: {
            if (o != 0 || entry.endKind != 0)
                return CompileError::ConditionTwice;
            int k = -1;
            int t = GetWord();
            // An optional "(Nk)" after END stores the count variable; without it the variable is
            // -1.
            if (t == kTokenOpenParen) {
                if (ReadCountVariable(k, CompileError::BadEnd) != CompileError::None)
                    return CompileError::BadEnd;
                t = GetWord();
            }
            entry.countVariable = k;
            if (t != kTokenEquals)
                return CompileError::BadEnd;
            t = GetWord();
            // END=EOF leaves endKind 0 with no texts, the same as giving no end condition, though
            // a count variable may still be set.
            if (t == kTokenWord && Word == u"EOF") {
                entry.endKind = 0;
                entry.endTexts = DynamicArray<SText>();
            } else if (t == kTokenWord && Word == u"FEED") {
                entry.endKind = 2;
                entry.endTexts = DynamicArray<SText>(1);
                // END=FEED is stored as a one-text list with quote 0.
                entry.endTexts[0] = SText {QStringLiteral("_FEED_"), 0};
            } else if (t == kTokenOpenParen) {
                entry.endKind = 2;
                const CompileError result = ReadTextList(texts, CompileError::BadEnd);
                // The texts are stored before the result is checked, so a failing list still
                // leaves what was read.
                entry.endTexts = ToDynamicArray(texts);
                if (result != CompileError::None)
                    return CompileError::BadEnd;
            } else {
                return CompileError::BadEnd;
            }
            break;
        }
        case kKeyNext: {
            if (o != 0 || entry.endKind != 0)
                return CompileError::ConditionTwice;
            int k = -1;
            int t = GetWord();
            if (t == kTokenOpenParen) {
                if (ReadCountVariable(k, CompileError::BadNext) != CompileError::None)
                    return CompileError::BadNext;
                t = GetWord();
            }
            entry.countVariable = k;
            if (t != kTokenEquals || GetWord() != kTokenOpenParen)
                return CompileError::BadNext;
            entry.endKind = 3;
            const CompileError result = ReadTextList(texts, CompileError::BadNext);
            entry.endTexts = ToDynamicArray(texts);
            if (result != CompileError::None)
                return CompileError::BadNext;
            break;
        }
        case kKeyIgnore:
            // IGNORE may be given on any block and more than once; each list adds to this
            // occurrence's texts.
            if (GetWord() != kTokenEquals || GetWord() != kTokenOpenParen)
                return CompileError::BadIgnore;
            if (ReadTextList(ignore, CompileError::BadIgnore) != CompileError::None)
                return CompileError::BadIgnore;
            break;
        case kKeyBase: {
            // BASE is only for polygons; without it the base stays the 1 that PutRepeatMarker set.
            if (entry.kind != kRepeatPolygon)
                return CompileError::BadBase;
            int value = 0;
            if (GetWord() != kTokenOpenParen || GetWord() != kTokenInteger || !TryStrToInt(Word, value))
                return CompileError::BadBase;
            if (GetWord() != kTokenCloseParen)
                return CompileError::BadBase;
            entry.base = value;
            break;
        }
        default:
            return CompileError::BadCondition;
        }
        token = GetWord();
    }
    return CompileError::None;
}

CompileError FormatCompiler::CloseBlock(int& token)
{
    // h is the loop head's code index, as recorded when the block opened.
    const int h = BlockStack[Depth];
    AppendCode(OpCode(Op::EndIteration));
    AppendCode(h);
    // Points the loop head's operand just past EndIteration and its operand, so the interpreter
    // can jump out of the block.
    code_.at(static_cast<size_t>(h) + 1) = static_cast<int>(code_.size());
    // Reads the repeat index that PutRepeatMarker wrote two words before the loop head.
    const int r = code_.at(static_cast<size_t>(h) - 2);
    --Depth;
    const CompileError result = PutRepeatCondition(r, token);
    if (result != CompileError::None)
        return result;
    // Variable repeats are not tracked by depth, so closing any variable repeat turns the flag
    // off.
    if (repeats_.at(static_cast<size_t>(r)).kind == kRepeatVariable)
        variableFlag_ = false;
    return CompileError::None;
}

// Compiles REPEAT(...) up to and including its "{"; token receives the token after "{".
CompileError FormatCompiler::CompileRepeat(int& token)
{
    // The word after "(" names the repeat kind, and its numeric suffix comes back in n.
    if (GetWord() != kTokenOpenParen || GetWord() != kTokenWord)
        return CompileError::BadRepeat;
    int n = -1;
    int kind = 0;
    int number = 0;
    switch (AnalizeWord(n)) {
    case kKeyVariable:
        kind = kRepeatVariable;
        number = 0;
        variableFlag_ = true;
        if (GetWord() != kTokenCloseParen)
            return CompileError::BadRepeat;
        break;
    case kKeyElement:
        // dimension_ 0 means a "$1D" script.
        if (dimension_ == 0)
            return CompileError::ElementInOneDimension;
        if (GetWord() != kTokenCloseParen)
            return CompileError::BadRepeat;
        kind = kRepeatElement;
        number = n;
        break;
    case kKeyGrid: {
        const int t = GetWord();
        if (t == kTokenOpenParen) {
            int mask = 0;
            int p = GetWord();
            while (p == kTokenWord) {
                int unused = -1;
                const int code = AnalizeWord(unused);
                // T, X and Y give mask bits 1, 2 and 4; a repeated or other word ends in
                // BadGridList.
                const int bit = code == kKeyT ? 1 : code == kKeyX ? 2 : code == kKeyY ? 4 : 0;
                if (bit == 0 || (mask & bit) != 0)
                    return CompileError::BadGridList;
                mask |= bit;
                p = GetWord();
                // The comma between names is optional, so "(T X Y)" and "(T,X,Y)" both give mask
                // 7.
                if (p == kTokenComma)
                    p = GetWord();
            }
            if (p != kTokenCloseParen)
                return CompileError::BadGridList;
            if (GetWord() != kTokenCloseParen)
                return CompileError::BadRepeat;
            // T may stand alone or with both X and Y: "(T,X)" gives 3 and "(T,Y)" gives 5, both
            // rejected, while 1, 2, 4, 6 and 7 pass.
            if (mask == 3 || mask == 5)
                return CompileError::TWithOneOfXY;
            if (GetGridTableIndex(n) != static_cast<int>(gridTable_.size()))
                return CompileError::GridDeclaredTwice;
            gridIndex_.emplace(n, static_cast<int>(gridTable_.size()));
            gridTable_.push_back(SGridTable {n, mask});
            // The grid's mask serves directly as the repeat kind.
            kind = mask;
        } else if (t == kTokenCloseParen) {
            // A bare "GRIDn)" reuses the mask declared earlier for grid n and fails if there is
            // none.
            const int index = GetGridTableIndex(n);
            if (index == static_cast<int>(gridTable_.size()))
                return CompileError::BadGridList;
            kind = gridTable_[static_cast<size_t>(index)].mask;
        } else {
            return CompileError::BadRepeat;
        }
        number = n;
        break;
    }
    default:
        return CompileError::BadRepeat;
    }
    if (GetWord() != kTokenOpenBrace)
        return CompileError::BadRepeat;
    const CompileError result = PutRepeatMarker(kind, number);
    if (result != CompileError::None)
        return result;
    token = GetWord();
    return CompileError::None;
}

CompileError FormatCompiler::CompileStatement(int& token, Separator& separator)
{
    // The REPEAT keyword is matched on Word before AnalizeWord runs.
    if (Word == u"REPEAT") {
        const CompileError result = CompileRepeat(token);
        if (result == CompileError::None)
            separator = Separator::Open;
        return result;
    }
    int n = -1;
    const int code = AnalizeWord(n);
    switch (code) {
    case kKeyV:
        // Inside a variable repeat only an unnumbered value is allowed, and it emits no operand.
        if (variableFlag_) {
            if (n > 0)
                return CompileError::NumberedValueInVariableRepeat;
            AppendCode(OpCode(Op::StoreRepeatValue));
        } else {
            AppendCode(OpCode(Op::StoreValue));
            AppendCode(n);
        }
        break;
    case kKeyPolygon: {
        if (dimension_ == 0)
            return CompileError::ElementInOneDimension;
        int g = -1;
        if (GetWord() != kTokenOpenParen || GetWord() != kTokenWord || AnalizeWord(g) != kKeyGrid)
            return CompileError::BadPolygon;
        // The polygon block is opened before ")" is read. Its grid slot is filled afterwards from
        // the loop head position.
        const CompileError marker = PutRepeatMarker(kRepeatPolygon, -1);
        if (marker != CompileError::None)
            return marker;
        if (GetWord() != kTokenCloseParen)
            return CompileError::BadPolygon;
        AppendCode(OpCode(Op::PolygonVertex));
        const size_t head = static_cast<size_t>(BlockStack[Depth]);
        code_.at(head - 3) = g;
        // The repeat index is read before CloseBlock, since CloseBlock pops the level that locates
        // it.
        const size_t r = static_cast<size_t>(code_.at(head - 2));
        const CompileError result = CloseBlock(token);
        if (result != CompileError::None)
            return result;
        // A polygon needs a way to stop: an end condition other than EOF or a count variable.
        if (repeats_.at(r).endKind == 0 && repeats_.at(r).countVariable == -1)
            return CompileError::BadPolygon;
        separator = Separator::Item;
        return CompileError::None;
    }
    case kKeyT:
    case kKeyX:
    case kKeyY:
    case kKeyN:
    case kKeySkip:
        // Y needs a "$2D" script; T, X, N and SKIP are allowed in either.
        if (code == kKeyY && dimension_ == 0)
            return CompileError::YInOneDimension;
        switch (code) {
        case kKeyT:
            AppendCode(OpCode(Op::ReadT));
            break;
        case kKeyX:
            AppendCode(OpCode(Op::ReadX));
            break;
        case kKeyY:
            AppendCode(OpCode(Op::ReadY));
            break;
        case kKeyN:
            AppendCode(OpCode(Op::ReadCount));
            AppendCode(n);
            break;
        default:
            AppendCode(OpCode(Op::Skip));
            break;
        }
        break;
    default:
        return CompileError::UnknownStatement;
    }
    separator = Separator::Item;
    token = GetWord();
    return CompileError::None;
}

CompileError FormatCompiler::Compile(ImportProgram& program)
{
    code_.clear();
    repeats_.clear();
    gridTable_.clear();
    gridIndex_.clear();
    repeatIndex_.clear();
    // Resets the program before compiling; it is rebuilt from whatever was compiled, whether or
    // not CompileScript succeeds.
    program = ImportProgram();
    const CompileError result = CompileScript();
    program = ImportProgram(ToDynamicArray(code_), ToDynamicArray(repeats_), ToDynamicArray(gridTable_), dimension_);
    // Swapping with empty vectors frees their storage, not just their contents.
    std::vector<int>().swap(code_);
    std::vector<SRepeatInfo>().swap(repeats_);
    std::vector<SGridTable>().swap(gridTable_);
    gridIndex_ = {};
    repeatIndex_ = {};
    return result;
}

CompileError FormatCompiler::CompileScript()
{
    // Tokenizer position and block state are reset so that the same compiler can compile its
    // script again.
    Depth = 0;
    Line = 0;
    Column = 0;
    dimension_ = -1;
    variableFlag_ = false;
    Separator separator = Separator::Open;

    // The script must open with a "$1D" or "$2D" token.
    if (GetWord() != kTokenDollar)
        return CompileError::NoHeader;
    if (Word == u"$1D")
        dimension_ = 0;
    else if (Word == u"$2D")
        dimension_ = 1;
    else
        return CompileError::NoHeader;

    int token = GetWord();
    if (token == kTokenEnd)
        return CompileError::NothingAfterHeader;

    // separator tracks what came last: Open after the header, "{" or "/", Item after a statement
    // or "}", Comma after ",".
    while (token != kTokenEnd) {
        switch (token) {
        case kTokenOpenBrace: {
            const CompileError result = PutRepeatMarker(kRepeatPlain, -1);
            if (result != CompileError::None)
                return result;
            separator = Separator::Open;
            token = GetWord();
            break;
        }
        case kTokenCloseBrace: {
            if (Depth == 0)
                return CompileError::UnbalancedBlocks;
            // A comma may not stand directly before "}", "/" or the end of the script.
            if (separator == Separator::Comma)
                return CompileError::MisplacedSeparator;
            const CompileError result = CloseBlock(token);
            if (result != CompileError::None)
                return result;
            separator = Separator::Item;
            break;
        }
        case kTokenSlash:
            if (separator == Separator::Comma)
                return CompileError::MisplacedSeparator;
            AppendCode(OpCode(Op::LineFeed));
            separator = Separator::Open;
            token = GetWord();
            break;
        case kTokenComma:
            // A comma must follow a statement or a closing brace; a leading or doubled comma is
            // rejected.
            if (separator != Separator::Item)
                return CompileError::MisplacedSeparator;
            separator = Separator::Comma;
            token = GetWord();
            break;
        case kTokenWord: {
            const CompileError result = CompileStatement(token, separator);
            if (result != CompileError::None)
                return result;
            break;
        }
        default:
            return CompileError::UnknownStatement;
        }
    }

    if (separator == Separator::Comma)
        return CompileError::MisplacedSeparator;
    // Any block left open at the end makes the script unbalanced.
    if (Depth != 0)
        return CompileError::UnbalancedBlocks;
    if (code_.empty())
        return CompileError::NothingAfterHeader;
    return CompileError::None;
}

} // namespace korva
