#pragma once
// The display list's byte stream: records appended field by field in little-endian order, read
// back with every read checked against the end of the stream.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace korva {

// Record codes of the display list.
enum : int16_t {
    kRecSize = 1,
    kRecEnd = 2,
    kRecPlot = 3,
    kRecPen = 4,
    kRecText = 5,
    kRecTextCentre = 6,
    kRecTextRight = 7,
    kRecOrigin = 8,
    kRecFactor = 9,
    kRecArc = 10,
    kRecDash = 11,
    kRecFont = 12,
    kRecFillPoint = 13,
    kRecCloseRing = 14,
    kRecFill = 15,
    kRecFreePenColor = 16,
    kRecFreePenWidth = 17,
};

// Payload size in bytes of each record code (index 0 unused); the text records are followed by
// their characters.
inline constexpr int kPayloadSize[18] = {0, 24, 0, 24, 4, 40, 40, 40, 16, 8, 56, 40, 4, 16, 4, 32, 24, 8};

class TDisplayList {
public:
    TDisplayList() { Reallocate(4096); }
    ~TDisplayList() { Release(); }
    TDisplayList(TDisplayList&& other) noexcept
        : data_(std::exchange(other.data_, nullptr))
        , size_(std::exchange(other.size_, 0))
        , capacity_(std::exchange(other.capacity_, 0))
    {
    }
    TDisplayList& operator=(TDisplayList&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    TDisplayList(const TDisplayList&) = delete;
    TDisplayList& operator=(const TDisplayList&) = delete;

    size_t Size() const { return size_; }
    const uint8_t* Data() const { return data_; }

    // Room for n bytes in all, taken at once so that recording as much never moves the list.
    void Reserve(size_t n)
    {
        if (n > capacity_)
            Reallocate(n);
    }

    // Room for n more bytes at the end. The list grows geometrically, moving a large list's
    // pages rather than copying its bytes; fresh bytes are left for the caller to fill.
    uint8_t* Grow(size_t n)
    {
        if (n > capacity_ - size_)
            Reallocate(std::max({capacity_ * 2, size_ + n, size_t(4096)}));
        uint8_t* p = data_ + size_;
        size_ += n;
        return p;
    }

    static uint8_t* PutInt16(uint8_t* p, int16_t v)
    {
        const auto u = static_cast<uint16_t>(v);
        p[0] = static_cast<uint8_t>(u);
        p[1] = static_cast<uint8_t>(u >> 8);
        return p + 2;
    }
    static uint8_t* PutInt32(uint8_t* p, int32_t v)
    {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(u >> (8 * i));
        return p + 4;
    }
    static uint8_t* PutDouble(uint8_t* p, double v)
    {
        const auto u = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<uint8_t>(u >> (8 * i));
        return p + 8;
    }
    static uint8_t* PutZeros(uint8_t* p, size_t n)
    {
        std::memset(p, 0, n);
        return p + n;
    }

    static int16_t GetInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
    static int32_t GetInt32(const uint8_t* p)
    {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(p[i]) << (8 * i);
        return static_cast<int32_t>(u);
    }
    static double GetDouble(const uint8_t* p)
    {
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= static_cast<uint64_t>(p[i]) << (8 * i);
        return std::bit_cast<double>(u);
    }

private:
    // Small lists live on the heap; a list of a few large pages or more is a mapping of whole
    // large pages, which a page of millions of points fills with few page faults.
    void Reallocate(size_t capacity);
    void Release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Sequential reader over a display list; every read says whether the bytes were there.
class TDisplayListReader {
public:
    TDisplayListReader(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }

    bool Take(size_t n, const uint8_t*& out)
    {
        if (size_ - pos_ < n)
            return false;
        out = data_ + pos_;
        pos_ += n;
        return true;
    }
    size_t Remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace korva
