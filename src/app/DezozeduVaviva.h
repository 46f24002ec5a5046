#pragma once

#include "app/Canvas.h"

// The engine base: a canvas that is run once per frame and keeps a key
// state table and a key queue (one of each per process).
class DezozeduVaviva : public Canvas, public Runnable {
public:
    static constexpr int kKeyCodes = 270;  // 0..269
    static constexpr int kQueueSize = 256;

    DezozeduVaviva();
    ~DezozeduVaviva() override;

    // The engine constructed last (and still alive), or null.
    static DezozeduVaviva* current();

    virtual void frame();
    virtual void startUp();

    void paintContents(Graphics& g) override;
    // Key table and queue: codes above 269 are ignored. A press queues the
    // code, a release the negative code; gamepad codes (256 and up) are
    // queued as code | 0x8000 both ways. A full queue drops the new entry.
    void keyDown(int code) override;
    void keyUp(int code) override;
    void focusLost() override;
    void focusGained() override;
    void run() override;

    static bool isKeyDown(int code);
    static bool isKeyUp(int code);
    static bool isAnyKeyDown();
    static bool hasQueuedKey();
    // The oldest queued entry (removed), or -1 when the queue is empty.
    static int popKey();
    static void clearKeyStates();
    static void clearKeyQueue();
    static void clearKeys();
};
