/*
 * Loads a drop target from XML, tests whether a dragged component may land on it, and keeps track
 * of the components it takes in. Candidate testing runs from probe through isCandidateFor to the
 * geometry and script tests; the geometry test leaves its result in distance_, which probe then
 * reports. Both drop and placeInCell end in dropIntoCell, which updates the records, snaps the
 * component into place, moves it next to the target in the tree and links its draggable back. A
 * non-grid target records its component in contents_ alone, while a grid also uses cells_, stored
 * row by row.
 */
#include "vesk/components/VeskDropTarget.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/Graphics.h"
#include "script/LuaVM.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskEngine.h"

namespace {

// Values beyond the 16-bit range stick at its ends instead of wrapping: 40000 becomes 32767.
int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

bool sameIdIgnoringCase(const String& a, const String& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Column or row of an offset inside the grid, clamped to the grid; a cell
// size of 0 or less from content puts everything into the first cell.
int cellIndex(int offset, int cellSize, int count) {
    // Tested first because the division needs a nonzero size and the clamp an upper bound of at
    // least 0.
    if (cellSize <= 0 || count <= 0) return 0;
    // With cells of 50 and a count of 5, offset 120 gives 2, offset -10 gives 0, and offset 400
    // gives 8, clamped to 4.
    return std::clamp(offset / cellSize, 0, count - 1);
}

}  // namespace

// ---- loading and copying ------------------------------------------------------------------

void VeskDropTarget::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    const float f = coordinateFactor();
    radius_ = clamp16(veskTrunc(VeskXml::intValue(e, "radius", 100) * f));
    acceptFunction_ = VeskXml::text(e, "acceptFunction", "");
    addedComponentFunction_ = VeskXml::text(e, "addedComponentFunction", "");
    removedComponentFunction_ = VeskXml::text(e, "removedComponentFunction", "");
    const char* type = VeskXml::text(e, "type", "");
    // Any text other than "grid" or "strict", in either letter case, gives a plain target. The
    // code here tests only isGrid(), so Strict takes the same paths as Plain.
    targetType_ = strcasecmp(type, "grid") == 0 ? Grid : strcasecmp(type, "strict") == 0 ? Strict : Plain;
    cellWidth_ = clamp16(veskTrunc(VeskXml::intValue(e, "gridSizeX", 50) * f));
    cellHeight_ = clamp16(veskTrunc(VeskXml::intValue(e, "gridSizeY", 50) * f));
    // Counts from content are kept to a grid whose cell count fits its
    // 16-bit field; a negative count is an empty grid.
    columns_ = static_cast<int16_t>(std::clamp(VeskXml::intValue(e, "gridCountX", 5), 0, 32767));
    rows_ = static_cast<int16_t>(std::clamp(VeskXml::intValue(e, "gridCountY", 5), 0, 32767));
    // The rows give way, not the columns: 200 columns by 300 rows becomes 200 by 163, or 32600
    // cells. Testing columns_ first also keeps the division away from zero.
    if (columns_ > 0 && rows_ > 32767 / columns_) rows_ = static_cast<int16_t>(32767 / columns_);
    makeCells();
    if (isGrid()) {
        setSize(static_cast<float>(cellWidth_) * columns_, static_cast<float>(cellHeight_) * rows_);
    } else {
        setSize(2.0f * radius_, 2.0f * radius_);
    }
    readCommonAttributes(e, depth);
}

// Replaces the cells with empty ones, so whatever the grid held is dropped from the record. Relies
// on columns_ and rows_ already being limited to a product that fits cellCount_.
void VeskDropTarget::makeCells() {
    cellCount_ = static_cast<int16_t>(columns_ * rows_);
    cells_.clear();
    for (int i = 0; i < cellCount_; ++i) cells_.add(nullptr);
}

VeskComponent* VeskDropTarget::cloneInto(VeskComponent* newParent) {
    auto* copy = new VeskDropTarget();
    copy->targetType_ = targetType_;
    copy->radius_ = radius_;
    copy->acceptFunction_ = acceptFunction_;
    copy->addedComponentFunction_ = addedComponentFunction_;
    copy->removedComponentFunction_ = removedComponentFunction_;
    copy->cellWidth_ = cellWidth_;
    copy->cellHeight_ = cellHeight_;
    copy->columns_ = columns_;
    copy->rows_ = rows_;
    // Needs the copied column and row counts. The copy starts with empty cells and a null
    // contents_; what the original holds is not carried over.
    copy->makeCells();
    copyCommonInto(copy, newParent);
    return copy;
}

// ---- tests -------------------------------------------------------------------------------------

bool VeskDropTarget::isOver(const Polygon2D& dragged) {
    const int n = dragged.count();
    if (n <= 0) return false;
    recompute(true);
    const int tx = screenX_, ty = screenY_;
    int sumX = 0, sumY = 0;
    for (int i = 0; i < n; ++i) {
        sumX += dragged.x(i);
        sumY += dragged.y(i);
    }
    // The average of the corners (arithmetic shift: rounds toward minus infinity).
    const int midX = sumX >> 2, midY = sumY >> 2;

    if (isGrid()) {
        const int right = tx + columns_ * cellWidth_, bottom = ty + rows_ * cellHeight_;
        // All four edges count as inside. A point exactly on the right or bottom edge is therefore
        // over the grid, and cellIndex clamps it into the last column or row.
        auto inside = [&](int px, int py) { return px >= tx && px <= right && py >= ty && py <= bottom; };
        bool over = false;
        // One corner inside is enough; the averaged point is tried only when no corner is.
        for (int i = 0; i < n && !over; ++i) over = inside(dragged.x(i), dragged.y(i));
        if (!over) over = inside(midX, midY);
        if (over) distance_ = 0;
        return over;
    }

    distance_ = 0;
    bool over = false;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const double ax = dragged.x(i), ay = dragged.y(i);
        const double dx = dragged.x(j) - ax, dy = dragged.y(j) - ay;
        const double length2 = dx * dx + dy * dy;
        // Projects the target's centre onto this edge as a fraction of the edge's length; the
        // clamp below keeps the nearest point between the two corners. For an edge from (0, 0) to
        // (100, 0) and a centre at (25, 40), t is 0.25, the nearest point (25, 0) and the distance
        // 40. An edge of zero length uses its starting corner.
        double t = length2 > 0 ? ((tx - ax) * dx + (ty - ay) * dy) / length2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const int px = veskTrunc(ax + dx * t), py = veskTrunc(ay + dy * t);
        const double d = std::hypot(static_cast<double>(px - tx), static_cast<double>(py - ty));
        if (d <= radius_) {
            over = true;
            if (distance_ == 0 || d < distance_) distance_ = clamp16(veskTrunc(d));
        }
    }
    // An averaged point within the radius ranks as closest, overriding any distance found along
    // the edges.
    if (std::hypot(static_cast<double>(midX - tx), static_cast<double>(midY - ty)) <= radius_) {
        over = true;
        distance_ = 0;
    }
    return over;
}

bool VeskDropTarget::accepts(const String& draggedId) {
    if (!isEnabled()) return false;
    if (acceptFunction_.isEmpty()) return true;
    VeskEngine* e = VeskEngine::instance();
    if (!e) return false;
    // Starts as false, so a call that writes no result back counts as a refusal.
    bool accepted = false;
    e->lua().callFunction(acceptFunction_.c_str(), "ss>b", id_.c_str(), draggedId.c_str(), &accepted);
    return accepted;
}

bool VeskDropTarget::isOccupiedAt(int x, int y) const {
    if (!isGrid()) return contents_ != nullptr;
    return cellAtPoint(x, y) != nullptr;
}

bool VeskDropTarget::isCandidateFor(VeskComponent* dragged) {
    if (!dragged) return false;
    recompute(true);
    dragged->recompute(true);
    // Evaluated left to right, so the script function is asked only about a component that is
    // already over a free place.
    return !isOccupiedAt(dragged->screenX(), dragged->screenY()) && isOver(dragged->polygon()) &&
           accepts(dragged->id());
}

// Writes priority only on success. The value is the distance that isOver stored during the
// candidate test just made, so the two calls must stay in this order.
bool VeskDropTarget::probe(VeskComponent* target, VeskComponent* dragged, int& priority) {
    auto* t = dynamic_cast<VeskDropTarget*>(target);
    if (!t || !t->isCandidateFor(dragged)) return false;
    priority = t->distance();
    return true;
}

// ---- cells ---------------------------------------------------------------------------------------

VeskComponent* VeskDropTarget::cellAt(int column, int row) const {
    // Column and row are checked separately because a bad column can still give a valid index: in
    // a grid of 5 columns, column 5 of row 0 would read the first cell of row 1.
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
    const int index = column + row * columns_;
    return index < cells_.size() ? cells_.get(index) : nullptr;
}

// A point outside the grid is answered from the nearest edge cell. Offsets are taken from the
// stored screen position, which this const method cannot refresh; isCandidateFor recomputes it
// beforehand.
VeskComponent* VeskDropTarget::cellAtPoint(int x, int y) const {
    return cellAt(cellIndex(x - screenX_, cellWidth_, columns_), cellIndex(y - screenY_, cellHeight_, rows_));
}

// Starts from x_ and y_, not the screen position, because dropIntoCell passes the result on as a
// position in the parent. With x_ at 100 and cells 50 wide, column 2 has its centre at 225.
std::pair<float, float> VeskDropTarget::cellCentre(int column, int row) const {
    return {x_ + static_cast<float>(column * cellWidth_) + cellWidth_ * 0.5f,
            y_ + static_cast<float>(row * cellHeight_) + cellHeight_ * 0.5f};
}

std::pair<int, int> VeskDropTarget::cellOf(const String& id) const {
    // Undoes the row-by-row index: with 5 columns, index 7 is column 2, row 1. A grid without
    // columns has no cells, so the division by columns_ is not reached with zero.
    for (int i = 0; i < cells_.size(); ++i)
        if (cells_.get(i) && sameIdIgnoringCase(cells_.get(i)->id(), id)) return {i % columns_, i / columns_};
    return {-1, -1};
}

std::pair<int, int> VeskDropTarget::cellHolding(const VeskComponent* c) const {
    // Without the null test, a null argument would match the first empty cell.
    for (int i = 0; i < cells_.size(); ++i)
        if (c && cells_.get(i) == c) return {i % columns_, i / columns_};
    return {-1, -1};
}

bool VeskDropTarget::isFull() const {
    if (!isGrid()) return isOccupiedAt(0, 0);
    for (VeskComponent* c : cells_)
        if (!c) return false;
    // A grid with no cells also gets here and counts as full.
    return true;
}

// ---- taking in and letting go ---------------------------------------------------------------------

bool VeskDropTarget::drop(VeskComponent* c) {
    if (!c || !isEnabled()) return false;
    if (!isGrid()) return dropIntoCell(c, -1, -1);
    recompute(true);
    c->recompute(true);
    // A component beyond the edge goes into the nearest cell. Neither occupancy nor the accept
    // function is consulted on this path; isCandidateFor is what answers those questions.
    return dropIntoCell(c, cellIndex(c->screenX() - screenX_, cellWidth_, columns_),
                        cellIndex(c->screenY() - screenY_, cellHeight_, rows_));
}

bool VeskDropTarget::placeInCell(VeskComponent* c, int column, int row) {
    if (!c || !isEnabled()) return false;
    if (!isGrid()) return dropIntoCell(c, -1, -1);
    // Unlike drop, which clamps, an explicit cell outside the grid is refused.
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return false;
    return dropIntoCell(c, column, row);
}

void VeskDropTarget::settle(VeskComponent* c, float x, float y) {
    c->setPosition(x, y);
    // A wobbling component comes to rest at its new place.
    if (VeskScaleAnimate* a = c->scaleAnimate())
        a->setBasePosition(std::clamp(veskTrunc(x), -32768, 32767), std::clamp(veskTrunc(y), -32768, 32767));
}

bool VeskDropTarget::dropIntoCell(VeskComponent* c, int column, int row) {
    // A component cannot go into a target it carries: it would become its
    // own ancestor, and walking the tree from it would never end.
    for (const VeskComponent* p = this; p; p = p->parent())
        if (p == c) return false;
    // In a grid this only remembers the component taken in last; cells_ tells which cell holds
    // what.
    contents_ = c;
    if (isGrid()) {
        // One component, one cell: a component moved within the grid leaves
        // its old cell.
        for (VeskComponent*& held : cells_)
            if (held == c) held = nullptr;
        const int index = column + row * columns_;
        if (index >= 0 && index < cells_.size()) cells_.get(index) = c;
        const auto centre = cellCentre(column, row);
        settle(c, centre.first, centre.second);
    } else {
        settle(c, x_, y_);
    }
    // Drawn just above the target, in the target's parent.
    if (parent_ && c != parent_) {
        // Detaching comes before the index lookup: taking out a sibling that stood before the
        // target shifts the target down one place.
        c->detach();
        parent_->insertChild(c, parent_->indexOfChild(this) + 1);
        c->setParent(parent_);
        c->invalidate();
    }
    if (VeskDraggable* d = c->draggable()) {
        // The previous target lets go silently, without its removed function being called, so that
        // two targets do not both list the component. This target is excepted because forget would
        // clear the record just made above.
        if (d->target() && d->target() != this) d->target()->forget(c);
        d->setTarget(this);
    }
    c->recompute(true);
    // Called last, once the record, position, parent and target link are all in place.
    tellScripts(addedComponentFunction_, c);
    return true;
}

void VeskDropTarget::remove(int x, int y) {
    if (!isEnabled()) return;
    VeskComponent* previous = contents_;
    contents_ = nullptr;
    VeskComponent* removed = nullptr;
    if (isGrid()) {
        const int column = cellIndex(x - screenX_, cellWidth_, columns_);
        const int row = cellIndex(y - screenY_, cellHeight_, rows_);
        removed = cellAt(column, row);
        // A non-null result from cellAt proves the index is in range, so this write needs no check
        // of its own.
        if (removed) cells_.get(column + row * columns_) = nullptr;
    } else {
        removed = previous;
    }
    // The place is already empty when the script runs, so a script that asks about it finds it
    // free.
    if (removed) tellScripts(removedComponentFunction_, removed);
}

void VeskDropTarget::removeComponent(VeskComponent* c) {
    if (!c) return;
    recompute(true);
    if (isGrid()) {
        // The point of the component's own cell, in the frame cellAtPoint
        // measures in: the grid empties the cell the component is in, however
        // its parent is placed or scaled.
        const auto cell = cellHolding(c);
        // A component can be remembered in contents_ without having a cell; that pointer is then
        // dropped without telling scripts.
        if (cell.first < 0) {
            if (contents_ == c && isEnabled()) contents_ = nullptr;
            return;
        }
        // Half a cell keeps the point clear of the borders. With the grid at screen (100, 100) and
        // cells of 50, column 2, row 1 gives (225, 175), which remove divides back into column 2,
        // row 1.
        remove(screenX_ + cell.first * cellWidth_ + cellWidth_ / 2,
               screenY_ + cell.second * cellHeight_ + cellHeight_ / 2);
    } else if (contents_ == c) {
        remove(c->screenX(), c->screenY());
    }
}

// Works on a disabled target too, unlike remove.
void VeskDropTarget::forget(const VeskComponent* c) {
    if (!c) return;
    if (contents_ == c) contents_ = nullptr;
    for (VeskComponent*& held : cells_)
        if (held == c) held = nullptr;
}

// Asks each held component whether it is global, so it must run while those components still
// exist.
void VeskDropTarget::forgetNonGlobal() {
    if (contents_ && !contents_->isGlobal()) contents_ = nullptr;
    for (VeskComponent*& held : cells_)
        if (held && !held->isGlobal()) held = nullptr;
}

void VeskDropTarget::tellScripts(const String& function, const VeskComponent* c) {
    if (function.isEmpty() || !c) return;
    // The script receives the target's id first, then the component's.
    if (VeskEngine* e = VeskEngine::instance())
        e->lua().callFunction(function.c_str(), "ss>", id_.c_str(), c->id().c_str());
}

// ---- painting -----------------------------------------------------------------------------------

void VeskDropTarget::paint(Graphics& g) {
    // A picture for finding targets while building content: the id, then the
    // cells or the catch circle in red.
    g.setAlpha(1);
    g.setColour(0xFFFFFF);
    if (!id_.isEmpty()) g.drawText(id_, static_cast<float>(screenX_), static_cast<float>(screenY_), 0);
    g.setColour(0xFF0000);
    if (isGrid()) {
        for (int r = 0; r < rows_; ++r)
            for (int col = 0; col < columns_; ++col)
                g.drawRect(static_cast<float>(screenX_ + col * cellWidth_),
                           static_cast<float>(screenY_ + r * cellHeight_), cellWidth_, cellHeight_);
    } else {
        // Drawn around the same centre and with the same radius that isOver measures with.
        g.drawArc(static_cast<float>(screenX_ - radius_), static_cast<float>(screenY_ - radius_), 2 * radius_,
                  2 * radius_, 0, 360, 0xFF0000, 1);
    }
}
