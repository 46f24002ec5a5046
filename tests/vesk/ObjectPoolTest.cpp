/*
 * Checks the bookkeeping of object pools: lending, returning, growing, updating and destroying.
 * The tests build pools from a small probe type that counts its live instances and updates and can
 * run an action in the middle of an update. Objects taken from a pool carry the kind of the
 * prototype they were made from, which shows whose factory built them. The fixture zeroes the live
 * count before a test and expects zero afterwards, so prototypes and pools have to be local to the
 * test body. The last tests look at the group of scene pools, created in two steps and reached by
 * kind or by name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vesk/ObjectPool.h"
#include "vesk/ScenePools.h"

namespace {

// Raised by the constructor and lowered by the destructor of Probe, prototypes included. A leak
// leaves it above zero, a double deletion pushes it below.
int liveObjects = 0;

// A pooled test type whose update runs a per-test action.
class Probe : public PoolObject {
public:
    explicit Probe(int index, char kind = 'p') : PoolObject(index), kind(kind) { ++liveObjects; }
    ~Probe() override { --liveObjects; }
    // Passes on the kind but not onUpdate, so pooled objects start without an action even if their
    // prototype had one.
    PoolObject* create(int index) const override { return new Probe(index, kind); }
    void update(float seconds) override {
        ++updates;
        lastSeconds = seconds;
        // Calling an empty std::function throws, and objects without an action are updated too,
        // hence the test.
        if (onUpdate) onUpdate(*this);
    }

    char kind;
    int updates = 0;
    float lastSeconds = 0.0f;
    std::function<void(Probe&)> onUpdate;
};

// The unchecked cast holds because the pools here are built from Probe prototypes. A null from an
// exhausted pool stays null.
Probe* take(ObjectPool& pool) { return static_cast<Probe*>(pool.acquire()); }

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override { liveObjects = 0; }
    // Runs after the locals of the test body are destroyed, so anything still counted here was
    // left behind by a pool.
    void TearDown() override { EXPECT_EQ(liveObjects, 0) << "pool leaked or double-deleted objects"; }
};

TEST_F(ObjectPoolTest, CreatesFromThePrototypeAndHandsOutFromTheHighestIndex) {
    Probe prototype(-1, 'q');
    {
        // The inner block ends the pool's life before the prototype's, so the count after it shows
        // what the pool itself deleted.
        ObjectPool pool("TestPool", prototype, 4, 0);
        EXPECT_EQ(pool.freeCount(), 4);
        EXPECT_EQ(pool.activeCount(), 0);
        std::vector<int> indices;
        for (int k = 0; k < 4; ++k) {
            Probe* p = take(pool);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->isActive());
            EXPECT_EQ(p->kind, 'q');
            EXPECT_EQ(p->pool(), &pool);
            indices.push_back(p->index());
        }
        EXPECT_EQ(indices, (std::vector<int>{3, 2, 1, 0}));
        EXPECT_EQ(pool.acquire(), nullptr);  // growBy 0: never grows
        EXPECT_EQ(pool.totalCount(), 4);
    }
    EXPECT_EQ(liveObjects, 1);  // only the prototype, which the pool does not keep
}

TEST_F(ObjectPoolTest, EleventhDraggableGrowsThePoolToFifteen) {
    ScenePools pools;
    Probe polygon(0), controllable(0), draggable(0, 'd'), scaleAnimate(0);
    pools.createComponentPools(polygon, controllable, draggable, scaleAnimate);
    ObjectPool* pool = pools.get(PoolKind::Draggable);
    ASSERT_NE(pool, nullptr);
    std::vector<Probe*> taken;
    for (int k = 0; k < 10; ++k) taken.push_back(take(*pool));
    EXPECT_EQ(pool->totalCount(), 10);
    EXPECT_EQ(pool->freeCount(), 0);

    // All ten are lent out, so this call adds a batch of five: 15 in total, 11 active, 4 free.
    Probe* eleventh = take(*pool);
    ASSERT_NE(eleventh, nullptr);
    EXPECT_EQ(pool->totalCount(), 15);
    EXPECT_EQ(pool->activeCount(), 11);
    EXPECT_EQ(pool->freeCount(), 4);
    EXPECT_EQ(eleventh->kind, 'd');   // made by the first active object's factory
    EXPECT_EQ(eleventh->index(), 0);  // the new batch is numbered 0..growBy-1
    // These four use up the batch without growth. The sixteenth object, taken after them, forces
    // the next five and brings the total to 20.
    for (int k = 0; k < 4; ++k) ASSERT_NE(take(*pool), nullptr);
    EXPECT_EQ(pool->totalCount(), 15);
    take(*pool);
    EXPECT_EQ(pool->totalCount(), 20);
}

// With no initial objects there is no active one whose factory could be used, yet the first
// request must still produce a batch of the prototype's kind.
TEST_F(ObjectPoolTest, EmptyPoolThatMayGrowStillHandsOut) {
    Probe prototype(0, 'e');
    ObjectPool pool("Empty", prototype, 0, 3);
    Probe* p = take(pool);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, 'e');
    EXPECT_EQ(pool.totalCount(), 3);
    ObjectPool never("Never", prototype, 0, 0);
    EXPECT_EQ(never.acquire(), nullptr);
}

TEST_F(ObjectPoolTest, ReleaseAppendsToFreeAndIgnoresStrangers) {
    Probe prototype(0);
    ObjectPool pool("A", prototype, 3, 0);
    ObjectPool other("B", prototype, 1, 0);
    Probe* a = take(pool);
    Probe* b = take(pool);
    Probe* c = take(pool);
    Probe* foreign = take(other);

    // The pool has lent out all three objects, so b and then a become its whole free list, and the
    // order they come back in can be read off exactly.
    b->release();
    EXPECT_FALSE(b->isActive());
    EXPECT_FALSE(pool.release(b));  // already free
    a->release();
    EXPECT_FALSE(pool.release(foreign));  // lent out by another pool
    EXPECT_TRUE(foreign->isActive());
    EXPECT_FALSE(pool.release(nullptr));
    EXPECT_EQ(pool.freeCount(), 2);
    EXPECT_EQ(pool.activeCount(), 1);
    EXPECT_EQ(pool.activeAt(0), c);

    // Free objects go out again in the order they came back.
    EXPECT_EQ(take(pool), b);
    EXPECT_EQ(take(pool), a);
    EXPECT_EQ(take(pool), nullptr);
}

TEST_F(ObjectPoolTest, UpdateVisitsActiveObjectsOnceFromLastToFirst) {
    using Action = std::function<void(ObjectPool&, Probe&, int position)>;
    // Actions get the position as a number because releases during the update shift the places in
    // the active list.
    struct Case {
        const char* what;
        Action action;
        std::vector<int> visits;  // positions in the active list, in visiting order
        int activeAfter;
    };
    const std::vector<int> all{6, 5, 4, 3, 2, 1, 0};
    const Case cases[] = {
        {"nothing released", [](ObjectPool&, Probe&, int) {}, all, 7},
        {"every other object releases itself",
         [](ObjectPool&, Probe& p, int position) {
             if (position % 2 == 0) p.release();
         },
         all, 3},
        {"every object releases itself", [](ObjectPool&, Probe& p, int) { p.release(); }, all, 0},
        {"the first object releases all",
         [](ObjectPool& pool, Probe&, int position) {
             if (position == 0) pool.releaseAll();
         },
         all, 0},
        {"the last object releases all",
         [](ObjectPool& pool, Probe&, int position) {
             if (position == 6) pool.releaseAll();
         },
         {6},
         0},
        {"each object releases the first active one",
         [](ObjectPool& pool, Probe&, int) { pool.activeAt(0)->release(); },
         {6, 5, 4, 3},
         3},
        {"an object takes a new one",
         [](ObjectPool& pool, Probe&, int position) {
             if (position == 3) pool.acquire();
         },
         all, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe prototype(0);
        // Eight objects for seven takers: the spare lets an action acquire one during the update
        // although the pool cannot grow.
        ObjectPool pool("P", prototype, 8, 0);
        std::vector<int> visits;
        for (int position = 0; position < 7; ++position) {
            Probe* p = take(pool);
            // The position is captured by value since the loop variable is gone when the update
            // runs. The pool, the visits and the case outlive the update, so references do.
            p->onUpdate = [&, position](Probe& self) {
                visits.push_back(position);
                c.action(pool, self, position);
            };
        }
        pool.update(0.5f);
        EXPECT_EQ(visits, c.visits);
        EXPECT_EQ(pool.activeCount(), c.activeAfter);
        EXPECT_EQ(pool.totalCount(), 8);
    }
}

TEST_F(ObjectPoolTest, UpdatePassesTheTimeStepAndSkipsFreeObjects) {
    Probe prototype(0);
    ObjectPool pool("P", prototype, 3, 0);
    Probe* kept = take(pool);
    Probe* returned = take(pool);
    returned->release();
    pool.update(0.25f);
    pool.update(0.125f);
    EXPECT_EQ(kept->updates, 2);
    EXPECT_FLOAT_EQ(kept->lastSeconds, 0.125f);
    EXPECT_EQ(returned->updates, 0);
}

TEST_F(ObjectPoolTest, ReleaseAllFreesEveryParticle) {
    ScenePools pools;
    Probe particle(0, 'x');
    pools.createParticlePool(particle);
    ObjectPool* pool = pools.find("VeskParticleGlobalPool");
    ASSERT_NE(pool, nullptr);
    // The loop below ends only because this pool never grows; with a growing pool it would not
    // stop.
    std::vector<Probe*> particles;
    while (Probe* p = take(*pool)) particles.push_back(p);
    ASSERT_EQ(particles.size(), 100u);

    pool->releaseAll();
    EXPECT_EQ(pool->activeCount(), 0);
    EXPECT_EQ(pool->freeCount(), 100);
    // The pointers are still valid after the release, as the pool keeps its objects for reuse
    // until it is destroyed.
    for (Probe* p : particles) EXPECT_FALSE(p->isActive());
    // Everything can be handed out again, still without growing.
    int again = 0;
    while (pool->acquire()) ++again;
    EXPECT_EQ(again, 100);
    EXPECT_EQ(pool->totalCount(), 100);
}

TEST_F(ObjectPoolTest, ScenePoolsHaveTheirNamesSizesAndSteps) {
    struct Expected {
        PoolKind kind;
        const char* name;
        int initial;
        int growBy;
    };
    const Expected table[] = {
        {PoolKind::Polygon, "PolygonPool", 700, 50},
        {PoolKind::Controllable, "ControllablePool", 10, 5},
        {PoolKind::Draggable, "DraggablePool", 10, 5},
        {PoolKind::ScaleAnimate, "ScaleAnimatePool", 10, 5},
        {PoolKind::Particle, "VeskParticleGlobalPool", 100, 0},
    };
    ScenePools pools;
    Probe polygon(0, 'g'), controllable(0, 'c'), draggable(0, 'd'), scaleAnimate(0, 's'), particle(0, 'p');
    pools.createComponentPools(polygon, controllable, draggable, scaleAnimate);
    EXPECT_EQ(pools.get(PoolKind::Particle), nullptr);  // made later, after the start-up file
    pools.createParticlePool(particle);
    // Same order as the table: entry k is the kind of the prototype behind row k, so a pool built
    // from the wrong prototype shows up.
    const char kinds[] = {'g', 'c', 'd', 's', 'p'};
    for (int k = 0; k < 5; ++k) {
        const Expected& e = table[k];
        SCOPED_TRACE(e.name);
        ObjectPool* pool = pools.get(e.kind);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pools.find(e.name), pool);
        EXPECT_EQ(pool->name(), String(e.name));
        EXPECT_EQ(pool->freeCount(), e.initial);
        EXPECT_EQ(pool->growBy(), e.growBy);
        // Leaves one object of each pool lent out; the active count of 1 at the end of the test
        // relies on it.
        EXPECT_EQ(take(*pool)->kind, kinds[k]);
    }
    EXPECT_EQ(pools.find("NoSuchPool"), nullptr);
    // Creating again keeps the pools and what they lent out.
    ObjectPool* before = pools.get(PoolKind::Draggable);
    // Had this call rebuilt the pools, the draggable pool would have no active object.
    pools.createComponentPools(polygon, controllable, draggable, scaleAnimate);
    EXPECT_EQ(pools.get(PoolKind::Draggable), before);
    EXPECT_EQ(before->activeCount(), 1);
}

}  // namespace
