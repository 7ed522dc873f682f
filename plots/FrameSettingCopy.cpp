#include "plots/FrameSettingCopy.h"

#include "plots/FrameSettingFields.h"
#include "plots/PlotKindDescriptor.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace korva {
namespace {

// A copy walks the record's field list twice: over the source, taking every field's value onto
// a tape, then over the destination, giving the values back in the same order. Taking all of
// the source first makes a copy onto itself, or onto a record that shares lists with the
// source, read the source as it was.
using FieldValue = std::variant<int, bool, double, QString>;
using FieldTape = std::vector<FieldValue>;

class FieldTaker {
public:
    explicit FieldTaker(FieldTape& tape)
        : tape_(tape)
    {
    }

    void Begin() { }
    void End() { }
    void Int(const char*, int value) { Put<int>(value); }
    void Int(const char*, int value, Since, int) { Put<int>(value); }
    void Bool(const char*, bool value) { Put<bool>(value); }
    void Text(const char*, const QString& value) { Put<QString>(value); }
    void Text(const char*, const QString& value, Since, const QString&) { Put<QString>(value); }
    void Double(const char*, double value) { Put<double>(value); }
    void Double(const char*, double value, Since, double) { Put<double>(value); }
    void Ranged(const char*, int value, int, int) { Put<int>(value); }
    void Mask(const char*, int value, int) { Put<int>(value); }
    void CopyOnly(const char*, int value) { Put<int>(value); }
    void CopyOnly(const char*, const QString& value) { Put<QString>(value); }
    void ChildGrids(const char*, const int (&grids)[2], int)
    {
        for (int grid : grids)
            Put<int>(grid);
    }
    void Doubles(const char*, const DynamicArray<double>& values)
    {
        Put<int>(values.Length());
        for (double v : values)
            Put<double>(v);
    }
    template <typename T> int Count(const char*, const DynamicArray<T>& list)
    {
        Put<int>(list.Length());
        return list.Length();
    }
    // The count decides how many selections are copied; a negative one (only a damaged record
    // can carry it) copies none.
    int SelectionCount(int ownerCount, const DynamicArray<RSelection>&)
    {
        const int count = std::max(0, ownerCount);
        Put<int>(count);
        return count;
    }
    template <typename T, typename Fields> void Elements(const DynamicArray<T>& list, int, Fields fields)
    {
        for (const T& element : list)
            fields(element);
    }
    template <typename Fields>
    void Selections(int, const DynamicArray<RSelection>& selections, int count, Fields fields)
    {
        for (int i = 0; i < count; ++i)
            fields(selections[i]);
    }

private:
    template <typename T> void Put(const T& value) { tape_.emplace_back(std::in_place_type<T>, value); }

    FieldTape& tape_;
};

// Gives the tape back to the destination. Its named exceptions to a plain assignment:
// - a list (verticals, curves) takes the source's length keeping its own first elements, as
//   growing a list does, while a selection array and the levels are made afresh;
// - of the two child grids, only the first childCount are given: the others keep the
//   destination's values.
class FieldGiver {
public:
    explicit FieldGiver(const FieldTape& tape)
        : tape_(tape)
    {
    }

    void Begin() { }
    void End() { }
    void Int(const char*, int& field) { field = Next<int>(); }
    void Int(const char*, int& field, Since, int) { field = Next<int>(); }
    void Bool(const char*, bool& field) { field = Next<bool>(); }
    void Text(const char*, QString& field) { field = Next<QString>(); }
    void Text(const char*, QString& field, Since, const QString&) { field = Next<QString>(); }
    void Double(const char*, double& field) { field = Next<double>(); }
    void Double(const char*, double& field, Since, double) { field = Next<double>(); }
    void Ranged(const char*, int& field, int, int) { field = Next<int>(); }
    void Mask(const char*, int& field, int) { field = Next<int>(); }
    void CopyOnly(const char*, int& field) { field = Next<int>(); }
    void CopyOnly(const char*, QString& field) { field = Next<QString>(); }
    // A count outside 0..2 (a damaged record) never reaches past the two entries.
    void ChildGrids(const char*, int (&grids)[2], int childCount)
    {
        const int given = std::clamp(childCount, 0, 2);
        for (int k = 0; k < 2; ++k) {
            const int grid = Next<int>();
            if (k < given)
                grids[k] = grid;
        }
    }
    void Doubles(const char*, DynamicArray<double>& values)
    {
        DynamicArray<double> fresh(Next<int>());
        for (double& v : fresh)
            v = Next<double>();
        values = fresh;
    }
    template <typename T> int Count(const char*, const DynamicArray<T>&) { return Next<int>(); }
    int SelectionCount(int, const DynamicArray<RSelection>&) { return Next<int>(); }
    template <typename T, typename Fields> void Elements(DynamicArray<T>& list, int count, Fields fields)
    {
        list.SetLength(count);
        for (T& element : list)
            fields(element);
    }
    template <typename Fields>
    void Selections(int& ownerCount, DynamicArray<RSelection>& selections, int count, Fields fields)
    {
        DynamicArray<RSelection> fresh(count);
        for (RSelection& selection : fresh)
            fields(selection);
        selections = fresh;
        ownerCount = count;
    }

private:
    template <typename T> const T& Next() { return std::get<T>(tape_[next_++]); }

    const FieldTape& tape_;
    size_t next_ = 0;
};

template <typename Record, typename Fields> void CopyFields(const Record& source, Record& destination, Fields fields)
{
    FieldTape tape;
    FieldTaker taker(tape);
    fields(taker, source);
    FieldGiver giver(tape);
    fields(giver, destination);
}

} // namespace

void SelectionCopy(const RSelection* source, RSelection* destination)
{
    // Listed as a normal plot's selection, which holds every field.
    CopyFields(*source, *destination, [](auto& io, auto& s) { SelectionFields(io, s, true); });
}

void VaxisScalarCopy(const SVaxisScalar* source, SVaxisScalar* destination)
{
    CopyFields(*source, *destination, [](auto& io, auto& v) { VerticalFields(io, v); });
}

void GraphSettingCopy(const SGraphSetting* source, SGraphSetting* destination)
{
    CopyFields(*source, *destination, [](auto& io, auto& g) { GraphFields(io, g); });
}

void ParamPlotCurveCopy(const SParamCurve* source, SParamCurve* destination)
{
    CopyFields(*source, *destination, [](auto& io, auto& c) { CurveFields(io, c); });
}

void ParamPlotSettingCopy(const SParamPlotSetting* source, SParamPlotSetting* destination)
{
    CopyFields(*source, *destination, [](auto& io, auto& p) { ParametricFields(io, p); });
}

void ContourSettingCopy(const SContourSetting* source, SContourSetting* destination)
{
    CopyFields(*source, *destination, [](auto& io, auto& c) { ContourFields(io, c); });
}

// Unlike a document, which stores no block for a kind it does not know, the copy carries the
// contour block of such a frame (its BlockKind).
void FrameSettingCopy(const RFrameSetting* source, RFrameSetting* destination)
{
    const RFrameSetting from = *source;
    CopyFields(from, *destination, [](auto& io, auto& frame) { FrameLineFields(io, frame); });
    DescriptorOf(from.BlockKind()).CopyBlock(from, *destination);
}

} // namespace korva
