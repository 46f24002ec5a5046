/*
 * Creates the engine's pools from a fixed table and hands them out by kind or by name. The kind is
 * the index both into the table and into the array of pools, so the enum and the table must keep
 * the same order.
 */
#include "vesk/ScenePools.h"

namespace {
// With a growth step of 0, the particle pool lends out at most 100 objects and then answers null.
const PoolSettings settingsByKind[] = {
    {"PolygonPool", 700, 50},    {"ControllablePool", 10, 5},        {"DraggablePool", 10, 5},
    {"ScaleAnimatePool", 10, 5}, {"VeskParticleGlobalPool", 100, 0},
};
// This checks the number of rows only; their order has to be kept by hand.
static_assert(sizeof settingsByKind / sizeof settingsByKind[0] == static_cast<size_t>(PoolKind::Count));
}  // namespace

const PoolSettings& poolSettings(PoolKind kind) { return settingsByKind[static_cast<int>(kind)]; }

ScenePools::~ScenePools() {
    for (ObjectPool*& pool : pools_) {
        delete pool;
        pool = nullptr;
    }
}

void ScenePools::create(PoolKind kind, const PoolObject& prototype) {
    ObjectPool*& slot = pools_[static_cast<int>(kind)];
    // A second call for a kind keeps the first pool, so objects already lent out stay valid.
    if (slot) return;
    const PoolSettings& settings = poolSettings(kind);
    slot = new ObjectPool(settings.name, prototype, settings.initialCount, settings.growBy);
}

void ScenePools::createComponentPools(const PoolObject& polygon, const PoolObject& controllable,
                                      const PoolObject& draggable, const PoolObject& scaleAnimate) {
    create(PoolKind::Polygon, polygon);
    create(PoolKind::Controllable, controllable);
    create(PoolKind::Draggable, draggable);
    create(PoolKind::ScaleAnimate, scaleAnimate);
}

void ScenePools::createParticlePool(const PoolObject& particle) { create(PoolKind::Particle, particle); }

ObjectPool* ScenePools::get(PoolKind kind) const {
    const int i = static_cast<int>(kind);
    return i >= 0 && i < static_cast<int>(PoolKind::Count) ? pools_[i] : nullptr;
}

ObjectPool* ScenePools::find(const String& name) const {
    for (ObjectPool* pool : pools_)
        if (pool && pool->name() == name) return pool;
    return nullptr;
}
