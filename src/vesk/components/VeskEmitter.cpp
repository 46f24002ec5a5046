/*
 * Turns elapsed time or direct requests into particles from the engine's shared pool, and draws
 * them. update works out how many are due and where, recipe gathers the behaviour's settings, and
 * releaseBatch acquires and starts the particles. particles_ does not own its entries: the pool
 * may take them back at other times, so an entry counts only while it is active and still has this
 * emitter as owner. Timed emission needs start to have been called and a behaviour to be set.
 */
#include "vesk/components/VeskEmitter.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "vesk/ObjectPool.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskParticle.h"
#include "vesk/components/VeskBehaviour.h"
#include "vesk/components/VeskRegion.h"

namespace {

ObjectPool* particlePool() {
    VeskEngine* e = VeskEngine::instance();
    return e ? e->pool(PoolKind::Particle) : nullptr;
}

ParticleRange rangeOf(const BehaviourRange& r) { return {r.minimum, r.maximum, r.kind == BehaviourRange::Uniform}; }

// The region a targeted behaviour aims at: its own region, else the region
// registered under its target id.
const VeskRegion* targetRegionOf(const VeskBehaviour& b) {
    VeskObject* region = b.targetRegion();
    if (!region && !b.targetId().isEmpty())
        if (VeskEngine* e = VeskEngine::instance()) region = e->find(b.targetId(), VeskTypeRegion);
    // The type is checked because the cast itself verifies nothing.
    return region && region->type() == VeskTypeRegion ? static_cast<const VeskRegion*>(region) : nullptr;
}

}  // namespace

VeskEmitter::VeskEmitter() : VeskComponent(VeskTypeEmitter) {
    // Emission never allocates: the list has room for the whole pool.
    if (ObjectPool* pool = particlePool()) particles_.reserve(static_cast<size_t>(pool->totalCount()));
}

VeskEmitter::~VeskEmitter() {
    // Particles still alive would keep pointing here: they go back now.
    for (VeskParticle* p : particles_) {
        // The pool may have handed this particle to another emitter since the last prune;
        // releasing it here would take it away from there.
        if (p->owner() != this) continue;
        p->setOwner(nullptr);
        // The qualified call bypasses any override in VeskParticle. A call back into
        // releaseParticle would erase from the list this loop is walking.
        if (p->isActive()) p->PoolObject::release();
    }
    delete region_;
}

void VeskEmitter::load(XmlElement* element, int depth) {
    VeskComponent::load(element, depth);
    if (const char* behaviourId = VeskXml::text(element, "behaviour"))
        if (VeskEngine* e = VeskEngine::instance()) setBehaviour(e->find(String(behaviourId), VeskTypeBehaviour));
    const int shape = veskRegionShapeOf(VeskXml::text(element, "type"), VeskRegion::Point);
    lifetime_ = VeskXml::floatValue(element, "lifetime", 0);
    rate_ = VeskXml::floatValue(element, "rate", 5);
    readCommonAttributes(element, depth);
    // The far corner is in absolute design pixels.
    const float x1 = VeskXml::floatValue(element, "x1", 0);
    const float y1 = VeskXml::floatValue(element, "y1", 0);
    if (shape == VeskRegion::None) return;
    region_ = new VeskRegion(shape);
    // Relies on the common attributes having been read above, since the region starts at the
    // emitter's screen position.
    const float sx = screenX_, sy = screenY_;
    if (shape == VeskRegion::Point) {
        region_->place(sx, sy, 0, 0);
    } else {
        // Turns the far corner into a size: with the emitter at 100, an x1 of 300 gives a width of
        // 200.
        region_->place(sx, sy, x1 - sx, y1 - sy);
        if (shape != VeskRegion::Line) region_->setOutlineOnly(VeskXml::boolValue(element, "outlineOnly", false));
    }
}

// Restarts the countdown in full. With a lifetime of zero or less, update has nothing to count
// down and emission lasts until stop.
void VeskEmitter::start() {
    lifetimeLeft_ = lifetime_;
    emitting_ = true;
}

void VeskEmitter::stop() { emitting_ = false; }

void VeskEmitter::setBehaviour(VeskObject* behaviour) {
    // An object of another type is stored as null, which recipe relies on when it casts without
    // checking.
    behaviour_ = behaviour && behaviour->type() == VeskTypeBehaviour ? behaviour : nullptr;
}

void VeskEmitter::update(float dt) {
    pruneParticles();
    if (!emitting_) return;
    accumulator_ += dt;
    if (lifetimeLeft_ > 0) {
        lifetimeLeft_ -= dt;
        // This frame still emits. Time that lands exactly on zero has run
        // out too: it would never count down again and emit for ever.
        if (lifetimeLeft_ <= 0) emitting_ = false;
    }
    // A rate that is zero, negative or not a number releases nothing (and
    // would otherwise divide by zero below).
    if (!(rate_ > 0)) return;
    // Only whole particles are released; the cap keeps the conversion to int in range. At rate 5
    // with 0.5 seconds gathered, 2.5 are due, so n is 2.
    const int n = static_cast<int>(std::min(rate_ * accumulator_, 1.0e6f));
    if (n <= 0) return;
    // Only the time those particles used is taken off: 2 / 5 is 0.4 seconds, leaving 0.1 for later
    // frames, so the rate holds whatever the frame length.
    accumulator_ -= static_cast<float>(n) / rate_;
    if (!region_) return;

    invalidate();
    recompute(true);
    // The region follows the emitter, keeping its size. This needs the screen position recomputed
    // just above.
    region_->place(screenX_, screenY_, region_->width(), region_->height());
    if (region_->shape() == VeskRegion::Point) {
        releaseBatch(n, 0, 0);
        return;
    }
    ObjectPool* pool = particlePool();
    // More points than the pool can ever give would only spin here.
    const int limit = pool ? std::min(n, pool->totalCount()) : 0;
    for (int i = 0; i < limit; ++i) {
        float px = 0, py = 0;
        region_->pickPoint(px, py);
        // Each picked point is a batch of its own, converted from screen coordinates to an offset
        // from the emitter.
        releaseBatch(1, px - screenX_, py - screenY_);
    }
}

// Ignores emitting_, rate_ and region_, so a burst also works while the emitter is stopped; it
// still needs a behaviour.
void VeskEmitter::requestParticles(int count, float x, float y) { releaseBatch(count, x, y); }

bool VeskEmitter::recipe(ParticleRecipe& r) const {
    if (!behaviour_) return false;
    const auto& b = *static_cast<const VeskBehaviour*>(behaviour_);
    r.image = b.image();
    r.additive = b.isAdditive();
    r.lifetime = b.lifetime();
    r.motionType = b.motionType();
    r.velocityX = rangeOf(b.velocityX());
    r.velocityY = rangeOf(b.velocityY());
    r.direction = rangeOf(b.direction());
    r.speed = rangeOf(b.speed());
    r.accelX = rangeOf(b.accelX());
    r.accelY = rangeOf(b.accelY());
    // Resolved only for targeted motion, which spares other behaviours the lookup by id.
    r.targetRegion = b.motionType() == VeskBehaviour::MotionTargeted ? targetRegionOf(b) : nullptr;
    r.motionStart = b.motionStart();
    r.motionEnd = b.motionEnd();
    r.drag = b.drag();
    r.rotationType = b.rotationType();
    r.rotationInitial = rangeOf(b.rotationInitial());
    r.rotationSpeed = rangeOf(b.rotationSpeed());
    r.rotationAccel = b.rotationAccel();
    r.rotationStart = b.rotationStart();
    r.rotationEnd = b.rotationEnd();
    r.scaleType = b.scaleType();
    r.scaleInitial = rangeOf(b.scaleInitial());
    r.scaleSpeed = rangeOf(b.scaleSpeed());
    r.scaleTarget = b.scaleTarget();
    r.scaleStart = b.scaleStart();
    r.scaleEnd = b.scaleEnd();
    r.alphaType = b.alphaType();
    r.alphaInitial = rangeOf(b.alphaInitial());
    r.alphaSpeed = rangeOf(b.alphaSpeed());
    r.alphaTarget = b.alphaTarget();
    r.alphaStart = b.alphaStart();
    r.alphaEnd = b.alphaEnd();
    r.colourType = b.colourType();
    r.colour0 = b.colour0();
    r.colour1 = b.colour1();
    // An empty list has no first element to point at, hence the null.
    r.colours = b.colours().size() > 0 ? &b.colours()[0] : nullptr;
    r.colourCount = b.colours().size();
    return true;
}

void VeskEmitter::releaseBatch(int n, float x, float y) {
    ParticleRecipe r;
    if (n <= 0 || !recipe(r)) return;
    ObjectPool* pool = particlePool();
    if (!pool) return;
    // Counts down, so in a batch of 3 the particles are started with 3, 2 and 1, each along with
    // the total.
    for (int k = n; k >= 1; --k) {
        auto* p = static_cast<VeskParticle*>(pool->acquire());
        // An exhausted pool ends the batch early; the remaining particles are dropped, not queued.
        if (!p) return;
        particles_.push_back(p);
        p->setOwner(this);
        p->start(r, x, y, k, n);
    }
}

// Erasing keeps the others in order, oldest first; a particle that is not listed is ignored.
void VeskEmitter::releaseParticle(VeskParticle* particle) {
    auto it = std::find(particles_.begin(), particles_.end(), particle);
    if (it != particles_.end()) particles_.erase(it);
}

void VeskEmitter::pruneParticles() {
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [this](VeskParticle* p) { return !p->isActive() || p->owner() != this; }),
                     particles_.end());
}

int VeskEmitter::particleCount() {
    pruneParticles();
    return static_cast<int>(particles_.size());
}

// Pruning on each call can shift the indices, so an index stays good only while no listed particle
// expires.
VeskParticle* VeskEmitter::particleAt(int i) {
    pruneParticles();
    return i >= 0 && i < static_cast<int>(particles_.size()) ? particles_[static_cast<size_t>(i)] : nullptr;
}

void VeskEmitter::paint(Graphics& g) {
    g.setAdditive(true);
    const float s = absScaleX_;
    // Tests each entry again because painting does not prune, and the list may have gone stale
    // since the last update.
    for (VeskParticle* p : particles_)
        if (p->isActive() && p->owner() == this) p->paint(g, screenX_, screenY_, s);
    g.setAdditive(false);
    g.setAlpha(1);
    VeskEngine* e = VeskEngine::instance();
    if (region_ && e && e->showsPolygons()) {
        g.setColour(0x00FFFF);
        const Polygon2D& poly = region_->polygon();
        for (int i = 0; i < poly.count(); ++i) {
            // The remainder joins the last corner back to the first, closing the outline.
            const int j = (i + 1) % poly.count();
            g.drawLine(poly.x(i), poly.y(i), poly.x(j), poly.y(j));
        }
    }
}
