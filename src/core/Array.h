#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

// A growable array over std::vector. An array of pointers never deletes what
// it points to; the owners do.
template <typename T>
class Array {
public:
    explicit Array(int initialCount = 0) : items_(static_cast<size_t>(initialCount < 0 ? 0 : initialCount)) {}
    virtual ~Array() = default;

    int size() const { return static_cast<int>(items_.size()); }
    void add(const T& value) { items_.push_back(value); }
    T& get(int index) { return items_[static_cast<size_t>(index)]; }
    const T& get(int index) const { return items_[static_cast<size_t>(index)]; }
    T& operator[](int index) { return get(index); }
    const T& operator[](int index) const { return get(index); }

    int indexOf(const T& value) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == value) return static_cast<int>(i);
        return -1;
    }

    // Removes and returns the element; for pointer arrays an index out of
    // range returns null, for value arrays a default value.
    T removeAt(int index) {
        if (index < 0 || index >= size()) return T();
        T value = items_[static_cast<size_t>(index)];
        items_.erase(items_.begin() + index);
        return value;
    }
    T remove(const T& value) { return removeAt(indexOf(value)); }

    void clear() { items_.clear(); }
    void reserve(int n) { items_.reserve(static_cast<size_t>(n)); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    std::vector<T> items_;
};
