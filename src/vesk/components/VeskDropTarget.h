#pragma once

#include <utility>

#include "core/Array.h"
#include "vesk/VeskComponent.h"

// A place where the player can drop a draggable component. A plain target
// is a circle that holds one component; a grid target is a rectangle of equal
// cells, each holding one. The target decides whether a dragged component is
// over it and how close, asks an optional script function whether it accepts
// it, snaps a dropped component into place and tells scripts about additions
// and removals. Held components are not owned.
class VeskDropTarget : public VeskComponent {
public:
    enum Kind { Plain = 0, Strict = 1, Grid = 2 };

    VeskDropTarget() : VeskComponent(VeskTypeDropTarget) {}

    void load(XmlElement* element, int depth) override;
    void paint(Graphics& g) override;
    VeskComponent* cloneInto(VeskComponent* newParent) override;

    // Whether the dragged component's four corners bring it over this target;
    // sets distance() (smaller is closer, 0 very close).
    bool isOver(const Polygon2D& dragged);
    // False while disabled; else the script function decides when there is one.
    bool accepts(const String& draggedId);
    // Plain: whether a component is held; grid: whether the cell at the
    // screen point holds one.
    bool isOccupiedAt(int x, int y) const;
    // A candidate for a dragged component: free at its position, under it
    // and willing to take it.
    bool isCandidateFor(VeskComponent* dragged);
    // The component in that cell; null when empty or outside the grid.
    VeskComponent* cellAt(int column, int row) const;
    VeskComponent* cellAtPoint(int x, int y) const;
    // A cell's centre in the target's local frame (its parent's).
    std::pair<float, float> cellCentre(int column, int row) const;
    // The first cell whose component has that id (any case), or (-1, -1).
    std::pair<int, int> cellOf(const String& id) const;
    // The first cell holding exactly that component, or (-1, -1).
    std::pair<int, int> cellHolding(const VeskComponent* c) const;
    // Takes the component in; false when the target is disabled.
    bool drop(VeskComponent* c);
    // Empties the place at the screen point (plain: the one place).
    void remove(int x, int y);
    // Takes the component out of the place it holds it in, telling scripts,
    // and forgets it everywhere.
    void removeComponent(VeskComponent* c);
    // Puts the component into that cell; false when the cell is outside the
    // grid or the target is disabled.
    bool placeInCell(VeskComponent* c, int column, int row);
    // Lets go of the component without telling scripts.
    void forget(const VeskComponent* c);
    // Lets go of every component that does not survive a level change.
    void forgetNonGlobal();
    bool isFull() const;

    int targetType() const { return targetType_; }
    bool isGrid() const { return targetType_ == Grid; }
    int radius() const { return radius_; }
    int distance() const { return distance_; }
    VeskComponent* contents() const { return contents_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }
    int cellCount() const { return cellCount_; }
    const String& acceptFunction() const { return acceptFunction_; }

    // The walk that looks for the best target under a dragged component asks
    // this of every drop target it meets.
    static bool probe(VeskComponent* target, VeskComponent* dragged, int& priority);

private:
    void makeCells();
    void tellScripts(const String& function, const VeskComponent* c);
    bool dropIntoCell(VeskComponent* c, int column, int row);
    void settle(VeskComponent* c, float x, float y);

    int targetType_ = Plain;
    int16_t radius_ = 100;
    int16_t distance_ = 0;
    String acceptFunction_;
    String addedComponentFunction_;
    String removedComponentFunction_;
    VeskComponent* contents_ = nullptr;
    int16_t cellWidth_ = 50, cellHeight_ = 50;
    int16_t columns_ = 5, rows_ = 5;
    int16_t cellCount_ = 25;
    Array<VeskComponent*> cells_;
};
