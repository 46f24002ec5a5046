/*
 * Records key presses and releases twice: in a table of what is held now and in a first-in,
 * first-out queue of events. Both live at file scope, so all engine instances share them, and they
 * can be cleared separately. Codes outside the table are dropped before either is touched.
 */
#include "app/DezozeduVaviva.h"

#include <cstring>

namespace {

DezozeduVaviva* currentEngine = nullptr;
signed char keyTable[DezozeduVaviva::kKeyCodes];
int keyQueue[DezozeduVaviva::kQueueSize];
int keyQueueCount = 0;

constexpr int kGamepadFlag = 0x8000;

void pushKey(int entry) {
    if (keyQueueCount >= DezozeduVaviva::kQueueSize) return;
    keyQueue[keyQueueCount++] = entry;
}

bool validCode(int code) { return code >= 0 && code < DezozeduVaviva::kKeyCodes; }

}  // namespace

DezozeduVaviva::DezozeduVaviva() { currentEngine = this; }

DezozeduVaviva::~DezozeduVaviva() {
    // A newer engine may have taken over, and destroying an older one must not unset it.
    if (currentEngine == this) currentEngine = nullptr;
}

DezozeduVaviva* DezozeduVaviva::current() { return currentEngine; }

void DezozeduVaviva::frame() {}
void DezozeduVaviva::startUp() {}
void DezozeduVaviva::paintContents(Graphics&) {}
void DezozeduVaviva::focusLost() {}
void DezozeduVaviva::focusGained() {}
void DezozeduVaviva::run() { frame(); }

void DezozeduVaviva::keyDown(int code) {
    if (!validCode(code)) return;
    keyTable[code] = 1;
    pushKey(code >= 256 ? (code | kGamepadFlag) : code);
}

void DezozeduVaviva::keyUp(int code) {
    if (!validCode(code)) return;
    keyTable[code] = 0;
    // Button code 256 queues 33024 on release just as on press, so only the table tells whether it
    // is held.
    pushKey(code >= 256 ? (code | kGamepadFlag) : -code);
}

bool DezozeduVaviva::isKeyDown(int code) { return validCode(code) && keyTable[code] > 0; }
bool DezozeduVaviva::isKeyUp(int code) { return validCode(code) && keyTable[code] == 0; }

bool DezozeduVaviva::isAnyKeyDown() {
    for (signed char entry : keyTable)
        if (entry > 0) return true;
    return false;
}

bool DezozeduVaviva::hasQueuedKey() { return keyQueueCount > 0; }

int DezozeduVaviva::popKey() {
    if (keyQueueCount == 0) return -1;
    int oldest = keyQueue[0];
    // The regions overlap, hence memmove. With three entries two move down, with one none do.
    memmove(keyQueue, keyQueue + 1, sizeof(int) * static_cast<size_t>(keyQueueCount - 1));
    --keyQueueCount;
    return oldest;
}

void DezozeduVaviva::clearKeyStates() { memset(keyTable, 0, sizeof keyTable); }
void DezozeduVaviva::clearKeyQueue() { keyQueueCount = 0; }
void DezozeduVaviva::clearKeys() {
    clearKeyStates();
    clearKeyQueue();
}
