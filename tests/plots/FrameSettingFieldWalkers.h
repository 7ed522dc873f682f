#pragma once
// Test walkers over the frame-setting field list: one that fills every listed field with its own
// value, one that writes every listed field down as text with the lists it meets, and one that
// marks which bytes of a record the list reaches.
#include "plots/FrameSettingFields.h"

#include <QString>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace korva::test {

// Gives every listed field a value of its own, unlike any default, and every list two elements.
class FieldFiller {
public:
    void Begin() { }
    void End() { }
    template <typename... Rest> void Int(const char*, int& field, const Rest&...) { field = Next(); }
    void Bool(const char*, bool& field) { field = !field; }
    template <typename... Rest> void Text(const char*, QString& field, const Rest&...)
    {
        field = QStringLiteral("text %1").arg(Next());
    }
    template <typename... Rest> void Double(const char*, double& field, const Rest&...) { field = Next() + 0.25; }
    void Ranged(const char*, int& field, int, int high) { field = high; }
    void Mask(const char*, int& field, int allowed) { field = allowed; }
    void CopyOnly(const char* name, int& field) { Int(name, field); }
    void CopyOnly(const char* name, QString& field) { Text(name, field); }
    void ChildGrids(const char* name, int (&grids)[2], int)
    {
        for (int& grid : grids)
            Int(name, grid);
    }
    void Doubles(const char* name, DynamicArray<double>& values)
    {
        values.SetLength(kLength);
        for (double& v : values)
            Double(name, v);
    }
    template <typename T> int Count(const char*, const DynamicArray<T>&) { return kLength; }
    int SelectionCount(int, const DynamicArray<RSelection>&) { return kLength; }
    template <typename T, typename Fields> void Elements(DynamicArray<T>& list, int count, Fields fields)
    {
        list.SetLength(count);
        for (T& element : list)
            fields(element);
    }
    template <typename Fields>
    void Selections(int& ownerCount, DynamicArray<RSelection>& selections, int count, Fields fields)
    {
        Elements(selections, count, fields);
        ownerCount = count;
    }

private:
    static constexpr int kLength = 2;
    int Next() { return ++counter_ * 7; }
    int counter_ = 0;
};

// Every listed field as "name=value" in walking order, and the storage of every list and
// selection array met (null for an empty one).
class FieldSnapshot {
public:
    std::vector<std::string> fields;
    std::vector<const void*> arrays;

    void Begin() { }
    void End() { }
    template <typename... Rest> void Int(const char* name, int value, const Rest&...) { Add(name, value); }
    void Bool(const char* name, bool value) { Add(name, value ? 1 : 0); }
    template <typename... Rest> void Text(const char* name, const QString& value, const Rest&...)
    {
        fields.push_back(std::string(name) + '=' + value.toStdString());
    }
    template <typename... Rest> void Double(const char* name, double value, const Rest&...)
    {
        fields.push_back(std::string(name) + '=' + QString::number(value, 'g', 17).toStdString());
    }
    void Ranged(const char* name, int value, int, int) { Add(name, value); }
    void Mask(const char* name, int value, int) { Add(name, value); }
    void CopyOnly(const char* name, int value) { Add(name, value); }
    void CopyOnly(const char* name, const QString& value) { Text(name, value); }
    void ChildGrids(const char* name, const int (&grids)[2], int)
    {
        for (int grid : grids)
            Add(name, grid);
    }
    void Doubles(const char* name, const DynamicArray<double>& values)
    {
        arrays.push_back(values.begin());
        Add(name, values.Length());
        for (double v : values)
            Double(name, v);
    }
    template <typename T> int Count(const char* name, const DynamicArray<T>& list)
    {
        arrays.push_back(list.begin());
        Add(name, list.Length());
        return list.Length();
    }
    int SelectionCount(int ownerCount, const DynamicArray<RSelection>& selections)
    {
        arrays.push_back(selections.begin());
        Add("selection count", ownerCount);
        return ownerCount;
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
    void Add(const char* name, int value) { fields.push_back(std::string(name) + '=' + std::to_string(value)); }
};

// Marks the bytes of one record that the listed fields occupy. The elements of a list are
// records of their own and are not walked.
class FieldCoverage {
public:
    FieldCoverage(const void* record, size_t size)
        : covered(size, false)
        , base_(static_cast<const unsigned char*>(record))
    {
    }

    std::vector<bool> covered;

    void Begin() { }
    void End() { }
    template <typename T, typename... Rest> void Int(const char*, const T& field, const Rest&...) { Mark(field); }
    template <typename T> void Bool(const char*, const T& field) { Mark(field); }
    template <typename T, typename... Rest> void Text(const char*, const T& field, const Rest&...) { Mark(field); }
    template <typename T, typename... Rest> void Double(const char*, const T& field, const Rest&...) { Mark(field); }
    template <typename T> void Ranged(const char*, const T& field, int, int) { Mark(field); }
    template <typename T> void Mask(const char*, const T& field, int) { Mark(field); }
    template <typename T> void CopyOnly(const char*, const T& field) { Mark(field); }
    template <typename T> void ChildGrids(const char*, const T& grids, const int&) { Mark(grids); }
    template <typename T> void Doubles(const char*, const T& values) { Mark(values); }
    template <typename T> int Count(const char*, const T& list)
    {
        Mark(list);
        return 0;
    }
    int SelectionCount(const int& ownerCount, const DynamicArray<RSelection>& selections)
    {
        Mark(ownerCount);
        Mark(selections);
        return 0;
    }
    template <typename... Any> void Elements(const Any&...) { }
    template <typename... Any> void Selections(const Any&...) { }

private:
    template <typename T> void Mark(const T& field)
    {
        const auto* at = reinterpret_cast<const unsigned char*>(&field);
        for (size_t i = 0; i < sizeof(T); ++i)
            covered.at(static_cast<size_t>(at - base_) + i) = true;
    }

    const unsigned char* base_;
};

// The bytes of a record that its members occupy, as opposed to padding: constructed once over
// zeros and once over ones, a member's bytes come out alike and padding keeps what lay there.
// A member without an initialiser would pass for padding, so every member of these records has
// one.
template <typename T> std::vector<bool> MemberBytes()
{
    alignas(T) unsigned char zeros[sizeof(T)];
    alignas(T) unsigned char ones[sizeof(T)];
    std::memset(zeros, 0x00, sizeof(T));
    std::memset(ones, 0xFF, sizeof(T));
    T* a = new (zeros) T;
    T* b = new (ones) T;
    std::vector<bool> member(sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        member[i] = zeros[i] == ones[i];
    a->~T();
    b->~T();
    return member;
}

// The offsets of member bytes of a T that walking fields over one T does not reach.
template <typename T, typename Walk> std::vector<size_t> UnlistedBytes(Walk walk)
{
    const std::vector<bool> member = MemberBytes<T>();
    const T record;
    FieldCoverage coverage(&record, sizeof(T));
    walk(coverage, record);
    std::vector<size_t> missing;
    for (size_t i = 0; i < sizeof(T); ++i)
        if (member[i] && !coverage.covered[i])
            missing.push_back(i);
    return missing;
}

} // namespace korva::test
