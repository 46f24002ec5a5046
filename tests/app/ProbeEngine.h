/*
 * Stands in for the real engine in tests and stores what the platform calls on it, for checking
 * afterwards. Mouse callbacks go into one list in order of arrival, while frames, focus, restores
 * and mode changes have their own lists or counters.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/DezozeduVaviva.h"
#include "app/Platform.h"

// An engine that records what the platform calls on it.
class ProbeEngine : public DezozeduVaviva {
public:
    struct Call {
        // The name of the callback, kept apart from event.kind because the two can differ: a
        // clicked call carries MouseReleasedKind.
        std::string what;
        MouseEvent event;
    };
    std::vector<Call> calls;
    std::vector<std::pair<bool, bool>> modeChanges;
    std::vector<double> frameTimes;
    int focusGainedCount = 0;
    int focusLostCount = 0;
    int restoredCount = 0;
    std::function<void(int frameIndex)> onFrame;

    void frame() override {
        // The time is stored before onFrame runs, so the hook gets index 0 on the first frame and
        // can already read that frame's entry. An empty hook is skipped.
        frameTimes.push_back(frameSeconds());
        if (onFrame) onFrame(static_cast<int>(frameTimes.size()) - 1);
    }
    void focusGained() override { ++focusGainedCount; }
    void focusLost() override { ++focusLostCount; }
    void deviceRestored() override { ++restoredCount; }
    void displayModeChanged(bool fullscreenChanged, bool resolutionChanged) override {
        modeChanges.emplace_back(fullscreenChanged, resolutionChanged);
    }

    void mouseDragged(MouseEvent e) override { calls.push_back({"dragged", e}); }
    void mouseMoved(MouseEvent e) override { calls.push_back({"moved", e}); }
    void mouseExited(MouseEvent e) override { calls.push_back({"exited", e}); }
    void mouseEntered(MouseEvent e) override { calls.push_back({"entered", e}); }
    void mouseClicked(MouseEvent e) override { calls.push_back({"clicked", e}); }
    void mousePressed(MouseEvent e) override { calls.push_back({"pressed", e}); }
    void mouseReleased(MouseEvent e) override { calls.push_back({"released", e}); }

    std::vector<std::string> callNames() const {
        std::vector<std::string> names;
        for (const Call& c : calls) names.push_back(c.what);
        return names;
    }

    // Registers this engine the way the entry does.
    void registerWithPlatform() {
        // The platform gets plain pointers to this object, so it must stay alive while the
        // platform can still call it.
        setKeyListener(this);
        setMouseListener(this);
        setMouseMotionListener(this);
        setRunnable(this);
        setCanvas(this);
    }
};
