#pragma once

// What a view of a drawing hears when the drawing changes, and the list of
// such views a drawing keeps.

#include <vector>

namespace host {

class Page;
class ShapeNode;

// Tells a view what changed. Called synchronously, after the change, also
// for undo and redo.
class DrawingObserver {
  public:
    virtual ~DrawingObserver() = default;
    // A cell, row, section or name of the shape changed.
    virtual void ShapeChanged(ShapeNode& /*shape*/) {}
    // Shapes were added to or removed from the page (paste, delete, undo).
    virtual void PageShapesChanged(Page& /*page*/) {}
    // The undo or redo list changed.
    virtual void UndoStackChanged() {}
};

// The observers of one drawing, itself an observer that passes each call on.
// Observers may come and go inside a call: the ones present when a call
// starts hear it unless removed meanwhile, in the order they were added. An
// observer that throws does not keep the others from hearing the call; the
// first exception reaches the caller once every observer has been called.
class ObserverList final : public DrawingObserver {
  public:
    void Add(DrawingObserver* observer);
    void Remove(DrawingObserver* observer);

    void ShapeChanged(ShapeNode& shape) override;
    void PageShapesChanged(Page& page) override;
    void UndoStackChanged() override;

  private:
    template <class Call>
    void Each(Call call);

    std::vector<DrawingObserver*> m_observers;
};

}  // namespace host
