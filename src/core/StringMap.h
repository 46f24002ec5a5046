#pragma once

#include "core/Array.h"
#include "core/String.h"

// An insertion-ordered map from String to pointers. Lookup is a linear scan
// in which the cached hashes make most comparisons cheap. When the map owns
// its values it deletes a value it replaces or removes, and all of them when
// it is destroyed.
template <typename T>
class StringMap : public Array<T*> {
public:
    explicit StringMap(bool ownsValues) : ownsValues_(ownsValues) {}
    ~StringMap() override {
        if (ownsValues_)
            for (T* value : this->items_) delete value;
    }
    StringMap(const StringMap&) = delete;
    StringMap& operator=(const StringMap&) = delete;

    int indexOf(const String& key) const {
        String probe(key);
        const int h = probe.hash();
        for (int i = 0; i < keys_.size(); ++i) {
            String& k = const_cast<String&>(keys_.get(i));
            if (k.hash() == h && k.equals(probe)) return i;
        }
        return -1;
    }

    void put(const String& key, T* value) {
        const int index = indexOf(key);
        if (index >= 0) {
            T*& slot = this->items_[static_cast<size_t>(index)];
            if (ownsValues_ && slot != value) delete slot;
            slot = value;
            return;
        }
        keys_.add(key);
        keys_.get(keys_.size() - 1).hash();
        this->items_.push_back(value);
    }

    T* get(const String& key) const {
        const int index = indexOf(key);
        return index < 0 ? nullptr : this->items_[static_cast<size_t>(index)];
    }
    T* valueAt(int index) const {
        return index < 0 || index >= this->size() ? nullptr : this->items_[static_cast<size_t>(index)];
    }
    String keyAt(int index) const { return index < 0 || index >= keys_.size() ? String() : keys_.get(index); }

    bool removeAt(int index) {
        if (index < 0 || index >= this->size()) return false;
        T* value = this->items_[static_cast<size_t>(index)];
        this->items_.erase(this->items_.begin() + index);
        keys_.removeAt(index);
        if (ownsValues_) delete value;
        return true;
    }
    bool remove(const String& key) { return removeAt(indexOf(key)); }

    void clear() {
        if (ownsValues_)
            for (T* value : this->items_) delete value;
        this->items_.clear();
        keys_.clear();
    }

    bool ownsValues() const { return ownsValues_; }

private:
    Array<String> keys_;
    bool ownsValues_;
};
