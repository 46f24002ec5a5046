#pragma once

#include "core/String.h"
#include "vesk/ObjectPool.h"

// The named pools of the scene engine.
enum class PoolKind { Polygon, Controllable, Draggable, ScaleAnimate, Particle, Count };

struct PoolSettings {
    const char* name;
    int initialCount;
    int growBy;  // 0: the pool never grows
};

// Name, initial size and growth step of each pool, by PoolKind.
const PoolSettings& poolSettings(PoolKind kind);

// Owns the scene engine's pools. The engine creates the four component pools
// first, at the start of its construction, and the particle pool later,
// after the start-up file is read; each is made from a prototype of its
// pooled class.
class ScenePools {
public:
    ScenePools() = default;
    ~ScenePools();
    ScenePools(const ScenePools&) = delete;
    ScenePools& operator=(const ScenePools&) = delete;

    // "PolygonPool", "ControllablePool", "DraggablePool", "ScaleAnimatePool",
    // created in that order. Pools that already exist are kept.
    void createComponentPools(const PoolObject& polygon, const PoolObject& controllable, const PoolObject& draggable,
                              const PoolObject& scaleAnimate);
    // "VeskParticleGlobalPool"; kept when it already exists.
    void createParticlePool(const PoolObject& particle);

    // Null until the pool is created.
    ObjectPool* get(PoolKind kind) const;
    ObjectPool* find(const String& name) const;

private:
    void create(PoolKind kind, const PoolObject& prototype);

    ObjectPool* pools_[static_cast<int>(PoolKind::Count)] = {};
};
