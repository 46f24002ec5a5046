#pragma once

#include <vector>

#include "core/String.h"
#include "vesk/PoolObject.h"

// A named pool that owns its objects and lends them out. Objects are created
// when the pool is made and, when it runs dry, in steps of growBy; nothing
// is allocated in steady state.
class ObjectPool {
public:
    // Creates initialCount objects with prototype.create(i), i from
    // initialCount - 1 down to 0, all free. The prototype is not kept.
    ObjectPool(const String& name, const PoolObject& prototype, int initialCount, int growBy);
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Hands out the first free object, growing the pool by growBy objects
    // made by the first active object's factory when none is free. Null when
    // the pool is empty and cannot grow.
    PoolObject* acquire();
    // Takes back an active object of this pool; false (and nothing changes)
    // for an inactive object or one this pool has not lent out.
    bool release(PoolObject* object);
    // Takes back every active object without telling their users.
    void releaseAll();
    // Updates every active object, last to first, each at most once, so an
    // object may release itself (or others) during its update.
    void update(float seconds);

    const String& name() const { return name_; }
    int growBy() const { return growBy_; }
    int initialCount() const { return initialCount_; }
    int activeCount() const { return static_cast<int>(active_.size()); }
    int freeCount() const { return static_cast<int>(free_.size()); }
    int totalCount() const { return activeCount() + freeCount(); }
    PoolObject* activeAt(int i) const { return active_[static_cast<size_t>(i)]; }

private:
    void adopt(PoolObject* object);
    bool grow();

    String name_;
    int initialCount_;
    int growBy_;
    std::vector<PoolObject*> active_;  // in the order handed out
    std::vector<PoolObject*> free_;
    // Makes new objects for a pool that was created empty and has nothing
    // active to copy from.
    PoolObject* factory_ = nullptr;
    uint32_t updatePass_ = 0;
};
