#pragma once
// Reference-counted, bounds-checked array. A plain copy shares the elements with the original;
// SetLength always makes a new array (keeping the old elements that fit), so other holders of
// the old array are untouched. Plot records rely on exactly this sharing.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace korva {

[[noreturn]] inline void DynamicArrayIndexFault(long long index, long long length)
{
    std::fprintf(stderr, "DynamicArray: index %lld outside 0..%lld\n", index, length - 1);
    std::abort();
}

template <typename T> class DynamicArray {
public:
    DynamicArray() = default;
    explicit DynamicArray(int length) { SetLength(length); }

    int Length() const { return data_ ? static_cast<int>(data_->size()) : 0; }
    bool Empty() const { return Length() == 0; }

    // A new array of the given length: the first min(old, new) elements are copied, the rest
    // value-initialised. A length of 0 or less releases this holder's reference.
    void SetLength(int length)
    {
        if (length <= 0) {
            data_.reset();
            return;
        }
        auto fresh = std::make_shared<std::vector<T>>(static_cast<size_t>(length));
        if (data_) {
            const size_t keep = std::min(fresh->size(), data_->size());
            std::copy(data_->begin(), data_->begin() + static_cast<std::ptrdiff_t>(keep), fresh->begin());
        }
        data_ = std::move(fresh);
    }

    // A const holder reads; writing goes through a holder that is not const (a plain copy shares
    // the elements, so whoever means to write can still do so deliberately).
    T& operator[](long long index)
    {
        const size_t i = Checked(index);
        return (*data_)[i];
    }
    const T& operator[](long long index) const
    {
        const size_t i = Checked(index);
        return (*data_)[i];
    }

    // Whether both holders share one array (a plain copy) rather than equal contents.
    bool SharesWith(const DynamicArray& other) const { return data_ && data_ == other.data_; }
    long UseCount() const { return data_.use_count(); }

    T* begin() { return data_ ? data_->data() : nullptr; }
    T* end() { return data_ ? data_->data() + data_->size() : nullptr; }
    const T* begin() const { return data_ ? data_->data() : nullptr; }
    const T* end() const { return data_ ? data_->data() + data_->size() : nullptr; }

private:
    size_t Checked(long long index) const
    {
        if (!data_ || index < 0 || index >= static_cast<long long>(data_->size()))
            DynamicArrayIndexFault(index, Length());
        return static_cast<size_t>(index);
    }

    std::shared_ptr<std::vector<T>> data_;
};

} // namespace korva
