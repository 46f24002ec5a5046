/*
 * Keeps pooled objects in two pointer lists, free and lent out, and moves them between the two on
 * acquire and release. An object is in just one list at a time, and its active flag follows the
 * list. Releasing appends to the free list while acquiring takes from its front, so the object
 * that has been free longest is reused first. The pool deletes what is in both lists, so a lent
 * pointer must not outlive it.
 */
#include "vesk/ObjectPool.h"

#include <algorithm>

void PoolObject::release() {
    if (pool_)
        pool_->release(this);
    else
        active_ = false;
}

ObjectPool::ObjectPool(const String& name, const PoolObject& prototype, int initialCount, int growBy)
    : name_(name), initialCount_(std::max(initialCount, 0)), growBy_(std::max(growBy, 0)) {
    free_.reserve(static_cast<size_t>(initialCount_));
    active_.reserve(static_cast<size_t>(initialCount_));
    // Counting down puts the highest index at the front: with 3 objects the first acquire() hands
    // out index 2.
    for (int i = initialCount_ - 1; i >= 0; --i) adopt(prototype.create(i));
    // The factory is in neither list, so it is never lent out and the destructor deletes it
    // separately.
    if (initialCount_ == 0 && growBy_ > 0) factory_ = prototype.create(0);
}

ObjectPool::~ObjectPool() {
    for (PoolObject* object : active_) delete object;
    for (PoolObject* object : free_) delete object;
    delete factory_;
}

void ObjectPool::adopt(PoolObject* object) {
    if (!object) return;
    object->pool_ = this;
    object->active_ = false;
    free_.push_back(object);
}

bool ObjectPool::grow() {
    if (growBy_ <= 0) return false;
    const PoolObject* maker = !active_.empty() ? active_.front() : factory_;
    if (!maker) return false;
    const size_t before = free_.size();
    // Indexes start at 0 again with each growth, so they are not unique within a pool.
    for (int i = 0; i < growBy_; ++i) adopt(maker->create(i));
    return free_.size() > before;
}

PoolObject* ObjectPool::acquire() {
    if (free_.empty() && !grow()) return nullptr;
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        PoolObject* object = *it;
        if (object->active_) continue;
        free_.erase(it);
        active_.push_back(object);
        object->active_ = true;
        // An object handed out during an update walk waits for the next one.
        object->updatePass_ = updatePass_;
        return object;
    }
    return nullptr;
}

bool ObjectPool::release(PoolObject* object) {
    if (!object || !object->active_ || object->pool_ != this) return false;
    auto it = std::find(active_.begin(), active_.end(), object);
    if (it == active_.end()) return false;
    active_.erase(it);
    free_.push_back(object);
    object->active_ = false;
    return true;
}

void ObjectPool::releaseAll() {
    for (PoolObject* object : active_) {
        object->active_ = false;
        free_.push_back(object);
    }
    active_.clear();
}

void ObjectPool::update(float seconds) {
    // The pass number marks visited objects, so a walk that is disturbed by
    // releases of other objects still updates each object once at most.
    const uint32_t pass = ++updatePass_;
    // Objects acquired during the walk land behind it. If C in A, B, C releases A, C slides to
    // slot 1 and is met again; its pass mark skips it.
    for (int i = static_cast<int>(active_.size()) - 1; i >= 0; --i) {
        // Releases may leave fewer than i objects; the walk then resumes at the new last one.
        if (i >= static_cast<int>(active_.size())) {
            i = static_cast<int>(active_.size());
            continue;
        }
        PoolObject* object = active_[static_cast<size_t>(i)];
        if (object->updatePass_ == pass) continue;
        object->updatePass_ = pass;
        object->update(seconds);
    }
}
