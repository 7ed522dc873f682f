#pragma once
// The loader's result codes. The numbers are the ones the user sees: a format error as
// "Error in format (CODE:n)" ("Error (code:n)" from "Check syntax"), an import error as
// "Error during importing data (CODE:n + 1000)", so they never change.
#include <array>

namespace korva {

// Format errors of AssembleCode. 14 and 18 are not used.
enum class CompileError : int {
    None = 0,
    NothingAfterHeader = -2,
    NoHeader = 1,
    TooManyBlocks = 2,
    BadCondition = 3,
    BadCount = 4,
    ConditionTwice = 5,
    BadEnd = 6,
    BadNext = 7,
    BadIgnore = 8,
    BadBase = 9,
    UnbalancedBlocks = 10,
    NumberedValueInVariableRepeat = 11,
    MisplacedSeparator = 12,
    YInOneDimension = 13,
    BadPolygon = 15,
    ElementInOneDimension = 16,
    UnknownStatement = 17,
    BadRepeat = 19,
    BadGridList = 20,
    GridDeclaredTwice = 21,
    TWithOneOfXY = 22,
};

// Results of LoadData: 1 is a loader that was not compiled (never shown), 3 a data file that
// cannot be opened, the rest import errors. 10 is not used.
enum class ImportError : int {
    None = 0,
    NotCompiled = 1,
    NoNumber = 2,
    OpenFailed = 3,
    NestedT = 4,
    NestedX = 5,
    NestedY = 6,
    EndTextAtEnd = 7,
    ValueOutsideBlock = 8,
    ValueInPlainBlock = 9,
    FourthVertex = 11,
    GridNotAssigned = 12,
    NoPosition = 13,
    NestedVariableRepeat = 14,
    CapacityExceeded = 15,
    VertexOutsidePolygon = 16,
    ElementGridMisplaced = 17,
    GridInElement = 18,
    TwoGridsForParameter = 19,
    NoAddress = 20,
    ParameterStructure = 21,
    ThirdChildGrid = 22,
    VariableCountChanged = 23,
    Decreasing = 24,
    CountNotRead = 25,
    // A repeat that ends on data (END=EOF, FEED, NEXT, END texts) went through a whole
    // iteration without reading anything, so it would never end.
    NoProgress = 26,
    // A data line longer than the reader takes.
    LineTooLong = 27,
    Cancelled = 99,
};

constexpr int ErrorNumber(CompileError e) { return static_cast<int>(e); }
constexpr int ErrorNumber(ImportError e) { return static_cast<int>(e); }
// The number an import error shows in its message.
constexpr int ShownNumber(ImportError e) { return ErrorNumber(e) + 1000; }

// Every code each stage can return, with what raises it. The messages carry only the number;
// these texts say what it means.
template <typename E> struct ErrorEntry {
    E error;
    const char* meaning;
};

inline constexpr std::array kAllCompileErrors = {
    ErrorEntry<CompileError> {CompileError::NothingAfterHeader, "no token follows the header"},
    ErrorEntry<CompileError> {CompileError::NoHeader, "the script does not begin with $1D or $2D"},
    ErrorEntry<CompileError> {CompileError::TooManyBlocks,
        "a block would open a 1001st nested level, or a 101st block uses one grid, element table or "
        "the variable repeat"},
    ErrorEntry<CompileError> {
        CompileError::BadCondition, "after : comes no word, or one that is not COUNT, END, NEXT, IGNORE or BASE"},
    ErrorEntry<CompileError> {CompileError::BadCount, "COUNT is not followed by (, an integer or Nk, and )"},
    ErrorEntry<CompileError> {CompileError::ConditionTwice,
        "COUNT, END or NEXT on a repeat that has an end condition already, or on a later block of a repeat"},
    ErrorEntry<CompileError> {
        CompileError::BadEnd, "END is not followed by an optional (Nk), = and EOF, FEED or a text list"},
    ErrorEntry<CompileError> {CompileError::BadNext, "NEXT is not followed by an optional (Nk), = and a text list"},
    ErrorEntry<CompileError> {CompileError::BadIgnore, "IGNORE is not followed by = and a text list"},
    ErrorEntry<CompileError> {
        CompileError::BadBase, "BASE on anything but a polygon, or not followed by (, an integer and )"},
    ErrorEntry<CompileError> {
        CompileError::UnbalancedBlocks, "} without an open block, or blocks still open at the end of the script"},
    ErrorEntry<CompileError> {
        CompileError::NumberedValueInVariableRepeat, "V with a number above 0 inside a variable repeat"},
    ErrorEntry<CompileError> {CompileError::MisplacedSeparator,
        ", not after a statement or block; / or } after ,; the script ends after ,"},
    ErrorEntry<CompileError> {CompileError::YInOneDimension, "Y in a $1D script"},
    ErrorEntry<CompileError> {
        CompileError::BadPolygon, "POLYGON not followed by (, GRIDn and ), or a polygon without an end condition"},
    ErrorEntry<CompileError> {
        CompileError::ElementInOneDimension, "REPEAT(ELEMENT ...) or POLYGON in a $1D script"},
    ErrorEntry<CompileError> {
        CompileError::UnknownStatement, "a token that cannot begin a statement, or a word that is no statement"},
    ErrorEntry<CompileError> {
        CompileError::BadRepeat, "REPEAT not followed by (, one of GRID, ELEMENT, VARIABLE, ) and {"},
    ErrorEntry<CompileError> {CompileError::BadGridList,
        "a grid parameter list with a word other than T, X, Y, a parameter twice or no closing ); "
        "REPEAT(GRIDn) for a grid not declared"},
    ErrorEntry<CompileError> {CompileError::GridDeclaredTwice, "a grid declared a second time"},
    ErrorEntry<CompileError> {CompileError::TWithOneOfXY, "a grid parameter list with T and X, or with T and Y"},
};

inline constexpr std::array kAllImportErrors = {
    ErrorEntry<ImportError> {ImportError::NotCompiled, "the script was not compiled (never shown)"},
    ErrorEntry<ImportError> {ImportError::NoNumber, "a number is needed and the data has none left, or the "
                                                    "value text holds no number"},
    ErrorEntry<ImportError> {ImportError::OpenFailed, "the data file cannot be opened in the chosen encoding"},
    ErrorEntry<ImportError> {ImportError::NestedT, "a grid repeat holding t begins while a t position is set"},
    ErrorEntry<ImportError> {ImportError::NestedX, "a grid repeat holding x begins while an x position is set"},
    ErrorEntry<ImportError> {ImportError::NestedY, "a grid repeat holding y begins while a y position is set"},
    ErrorEntry<ImportError> {ImportError::EndTextAtEnd, "an END text is tested at the end of the data file"},
    ErrorEntry<ImportError> {ImportError::ValueOutsideBlock, "a variable value before any block has begun"},
    ErrorEntry<ImportError> {ImportError::ValueInPlainBlock, "a variable value inside a plain block"},
    ErrorEntry<ImportError> {ImportError::FourthVertex, "a fourth vertex for one polygon"},
    ErrorEntry<ImportError> {ImportError::GridNotAssigned,
        "at the end: a grid some parameter of which never received a value, or an element grid without a vertex"},
    ErrorEntry<ImportError> {ImportError::NoPosition, "T, X or Y while that parameter's position is not set"},
    ErrorEntry<ImportError> {ImportError::NestedVariableRepeat, "a variable repeat begins inside another"},
    ErrorEntry<ImportError> {ImportError::CapacityExceeded, "more variable values than the store holds"},
    ErrorEntry<ImportError> {
        ImportError::VertexOutsidePolygon, "a polygon vertex outside a polygon of an element repeat"},
    ErrorEntry<ImportError> {ImportError::ElementGridMisplaced,
        "an element repeat begins inside an x or y grid repeat; a later block over a grid or element table "
        "that is not there; at the end, an element table whose vertex grid is not found or a vertex outside it"},
    ErrorEntry<ImportError> {ImportError::GridInElement, "a grid or element repeat begins inside an element repeat"},
    ErrorEntry<ImportError> {
        ImportError::TwoGridsForParameter, "a variable's values use two different grids for one parameter"},
    ErrorEntry<ImportError> {ImportError::NoAddress, "a variable value with no t, x or y position and no element"},
    ErrorEntry<ImportError> {
        ImportError::ParameterStructure, "a variable's parameter structure does not fit the previous variable's"},
    ErrorEntry<ImportError> {ImportError::ThirdChildGrid, "a third grid under one grid point"},
    ErrorEntry<ImportError> {ImportError::VariableCountChanged,
        "a variable repeat gives another number of variables than in the first iteration of its enclosing block"},
    ErrorEntry<ImportError> {ImportError::Decreasing,
        "a t value smaller than the previous point's in the same grid; the same for x and y outside coupled grids"},
    ErrorEntry<ImportError> {ImportError::CountNotRead, "COUNT(Nk) while Nk has not been read"},
    ErrorEntry<ImportError> {ImportError::NoProgress,
        "a repeat that ends on data went through a whole iteration without reading anything"},
    ErrorEntry<ImportError> {ImportError::LineTooLong, "a data line longer than the reader takes"},
    ErrorEntry<ImportError> {ImportError::Cancelled, "the import was cancelled"},
};

// Results of the store's description and lookup queries; the lookups answer "not found" with
// NotFound, and GetGridSelectionIndex "no selection grid" with NoSelectionGrid.
enum : int {
    kQueryNoData = -2,
    kQueryBadIndex = -1,
    kQueryOk = 0,
    kQueryNotFound = 1,
    kQueryNoSelectionGrid = 2,
};

// Results of the tokenizer's character and text readers.
enum : int {
    kScanLetter = 0,
    kScanLineEnd = 1,
    kScanScriptEnd = 2,
    kScanBadText = 3,
};

// Results of the value reader: a value (or number) found, none left, or a value text that
// holds no number.
enum : int {
    kValueFound = 0,
    kValueNone = 1,
    kValueNotNumber = 2,
};

} // namespace korva
