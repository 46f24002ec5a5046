#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/BufferRing.h"

namespace {

// What a stream of frames did to the ring, seen from outside: the test keeps
// its own record of which buffer was written in which frame.
struct RingRun {
    int size = 0;
    int replaced = 0;      // storage replaced in the last half of the run
    int unsafeReuses = 0;  // a buffer written again while a frame that wrote it may be drawing
};

// `frames` frames, each filling `fillsPerFrame` buffers (moving the ring on
// after each); during frame p the draws of frames up to p - lag are known
// finished (lag 0: none ever is).
RingRun runFrames(int limit, int frames, int fillsPerFrame, int lag) {
    BufferRing ring(limit);
    ring.reset();
    // The frame each buffer (in slot order) was last written in, 0 never.
    std::vector<uint64_t> written(1, 0);
    RingRun run;
    for (uint64_t p = 1; p <= uint64_t(frames); ++p) {
        const uint64_t finished = lag > 0 && p > uint64_t(lag) ? p - uint64_t(lag) : 0;
        for (int fill = 0; fill < fillsPerFrame; ++fill) {
            ring.use(p);
            written[size_t(ring.current())] = p;
            switch (ring.advance(finished)) {
            case BufferRing::Step::Reuse:
                if (written[size_t(ring.current())] > finished) ++run.unsafeReuses;
                break;
            case BufferRing::Step::Grow: written.insert(written.begin() + ring.current(), 0); break;
            case BufferRing::Step::Replace:
                written[size_t(ring.current())] = 0;  // fresh storage
                if (p > uint64_t(frames / 2)) ++run.replaced;
                break;
            }
            EXPECT_EQ(int(written.size()), ring.size());
        }
        ring.use(p);
        written[size_t(ring.current())] = p;
    }
    run.size = ring.size();
    return run;
}

TEST(BufferRing, ReusesABufferOnlyOnceTheFramesThatWroteItAreFinished) {
    struct Case {
        int limit, fillsPerFrame, lag;
        int size;       // buffers the ring ends with
        bool replaces;  // still replacing storage in steady state
    } cases[] = {
        // Frames finish two behind (the device's fence at each present):
        // a buffer filled every frame, or every few frames, needs three.
        {6, 1, 2, 3, false},
        {6, 2, 2, 5, false},
        // Frames finish one behind: the buffer a frame filled is free by
        // the next frame's fill.
        {6, 1, 1, 2, false},
        {6, 3, 1, 4, false},
        // Nothing ever finishes (no frame is presented): the ring grows to
        // its limit, then gives each buffer fresh storage in turn.
        {6, 1, 0, 6, true},
        {1, 2, 0, 1, true},
        // More fills per frame than the limit allows: fresh storage, never
        // a buffer still being read.
        {4, 3, 2, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", fills " << c.fillsPerFrame << ", lag " << c.lag);
        const RingRun run = runFrames(c.limit, 40, c.fillsPerFrame, c.lag);
        EXPECT_EQ(run.unsafeReuses, 0);
        EXPECT_EQ(run.size, c.size);
        EXPECT_EQ(run.replaced > 0, c.replaces);
    }
}

TEST(BufferRing, AFrameThatNeverFillsABufferKeepsWritingTheSameOne) {
    BufferRing ring(6);
    ring.reset();
    for (uint64_t p = 1; p <= 10; ++p) {
        ring.use(p);
        EXPECT_EQ(ring.current(), 0);
    }
    // The first fill after a long quiet run finds its only buffer busy (the
    // last two frames wrote it) and takes a second one.
    EXPECT_EQ(ring.advance(8), BufferRing::Step::Grow);
    EXPECT_EQ(ring.current(), 1);
    EXPECT_EQ(ring.size(), 2);
    // Once frame 10 is finished the first buffer is free again.
    ring.use(11);
    EXPECT_EQ(ring.advance(10), BufferRing::Step::Reuse);
    EXPECT_EQ(ring.current(), 0);
    // A reset (device lost) starts from one unwritten buffer.
    ring.reset();
    EXPECT_EQ(ring.size(), 1);
    EXPECT_EQ(ring.advance(0), BufferRing::Step::Reuse);
}

}  // namespace
