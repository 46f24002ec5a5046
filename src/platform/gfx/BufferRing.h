#pragma once

// Chooses which of a few fixed vertex buffers a stream of uploads writes
// next. Replacing a buffer's storage each time it fills up makes a software
// rasteriser allocate, clear and page in fresh memory again and again;
// writing into a buffer a queued draw may still read makes a driver wait or
// copy. The ring keeps a small set of buffers and moves to the next one only
// when that one is known to be idle.
//
// Time is counted in periods that the device numbers (one per presented
// frame): every buffer remembers the last period it was written in, and a
// buffer may be written again once the device knows every draw of that
// period has finished (a fence at the present). This class only keeps the
// books; the device owns the buffers, in the same order as the slots.

#include <cstdint>
#include <vector>

class BufferRing {
public:
    // What the caller does with the slot current() after advance().
    enum class Step {
        Reuse,   // write into its buffer as it is
        Grow,    // a new slot: make a buffer for it (inserted at current())
        Replace  // give its buffer fresh storage: it may still be read
    };

    explicit BufferRing(int limit) : limit_(limit < 1 ? 1 : limit) {}

    // One slot, never written; room for the limit is made now, so that
    // growing allocates nothing while frames are drawn.
    void reset() {
        lastUse_.reserve(size_t(limit_));
        lastUse_.assign(1, kNever);
        current_ = 0;
    }
    int current() const { return current_; }
    int size() const { return int(lastUse_.size()); }

    // The current slot's buffer receives data drawn in `period`.
    void use(uint64_t period) { lastUse_[size_t(current_)] = period; }

    // The current buffer is full: moves on, round-robin, to the next slot.
    // Every draw of periods up to `finished` is known to be complete. A
    // next slot still in use is passed over for a new slot while there are
    // fewer than the limit; at the limit its storage must be replaced.
    Step advance(uint64_t finished) {
        const int next = (current_ + 1) % size();
        if (idle(next, finished)) {
            current_ = next;
            return Step::Reuse;
        }
        if (size() < limit_) {
            current_ += 1;
            lastUse_.insert(lastUse_.begin() + current_, kNever);
            return Step::Grow;
        }
        current_ = next;
        return Step::Replace;
    }

private:
    static constexpr uint64_t kNever = 0;
    bool idle(int slot, uint64_t finished) const {
        const uint64_t last = lastUse_[size_t(slot)];
        return last == kNever || last <= finished;
    }

    int limit_;
    std::vector<uint64_t> lastUse_ = std::vector<uint64_t>(1, kNever);
    int current_ = 0;
};
