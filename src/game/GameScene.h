#pragma once

#include "app/InputEvents.h"
#include "core/String.h"

class Graphics;

// What the game shell asks of the scene engine: per-frame update and paint,
// input, the debug switches and the few screen operations of the debug
// keys. The scene engine is reached only through this face, so the shell
// can be run against a stand-in (tests, benchmarks).
class GameScene {
public:
    virtual ~GameScene() = default;

    virtual void update(float seconds) = 0;
    virtual void paint(Graphics& g) = 0;

    virtual void keyPressed(int code) = 0;
    virtual void mouseDragged(MouseEvent event) = 0;
    virtual void mouseMoved(MouseEvent event) = 0;
    virtual void mouseClicked(MouseEvent event) = 0;
    virtual void mousePressed(MouseEvent event) = 0;
    virtual void mouseReleased(MouseEvent event) = 0;

    // Starts the change to the screen with that id, without a transition.
    virtual void changeScreen(const String& screenId) = 0;
    virtual void setVisibleById(const String& id) = 0;
    virtual void reloadAll() = 0;

    virtual void toggleIdDebug() = 0;
    virtual void togglePolygonDebug() = 0;
    virtual void toggleShowCoordinates() = 0;
};
