#pragma once

// Hands the free pages of the C heap back to the system now and then.
//
// A long session allocates and frees in many threads (ours, and the software
// rasteriser's), and the allocator keeps freed pages in its arenas: resident
// memory then creeps up although nothing stays allocated. A trim every half
// minute keeps it flat; it costs a walk over the heap's free lists.
class HeapTrimmer {
public:
    static constexpr double kDefaultIntervalSeconds = 30.0;

    explicit HeapTrimmer(double intervalSeconds = kDefaultIntervalSeconds) : interval_(intervalSeconds) {}

    // Called once a frame with a monotonic time in seconds. The first call
    // starts the clock; a trim follows whenever the interval has passed
    // since the previous one. Returns whether it trimmed.
    bool frameEnded(double nowSeconds);

private:
    double interval_;
    double last_ = -1.0;
};

// Returns free heap pages to the system at once. Returns false where the C
// library offers no such call (then it does nothing).
bool trimHeap();
