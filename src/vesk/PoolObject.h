#pragma once

#include <cstdint>

class ObjectPool;

// Base of every object a pool lends out (hit polygons, controllables,
// draggables, scale animations, particles). Objects are made only by their
// pool, through the factory operation create(), and deleted only with it.
class PoolObject {
public:
    explicit PoolObject(int index = 0) : index_(static_cast<int16_t>(index)) {}
    virtual ~PoolObject() = default;
    PoolObject(const PoolObject&) = delete;
    PoolObject& operator=(const PoolObject&) = delete;

    // Makes a new, inactive object of the same class with that index.
    virtual PoolObject* create(int index) const = 0;
    // Called once a frame for every active object by its pool's update.
    virtual void update(float seconds) { (void)seconds; }
    // Gives the object back to the pool that made it.
    virtual void release();

    int index() const { return index_; }
    bool isActive() const { return active_; }
    ObjectPool* pool() const { return pool_; }

private:
    friend class ObjectPool;
    int16_t index_;
    bool active_ = false;
    ObjectPool* pool_ = nullptr;
    uint32_t updatePass_ = 0;  // the last pool update that visited this object
};
