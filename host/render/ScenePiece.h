#pragma once

// A piece of a shape's geometry made ready for painting: the painter's fast
// path for plain boxes and ellipses, flattened copies of its curves, its
// bounds; the arrow heads at the open ends of its line and the shadow it
// casts.

#include "host/render/CellResolver.h"
#include "host/render/RenderScene.h"

#include <QPainterPath>
#include <QPointF>

namespace render {

// Sets `item.simple` when its outlines are one closed axis-aligned rectangle
// (five points) or an ellipse of four curves whose extreme points lie on the
// axes of its bounding box.
void ClassifySimple(RenderItem& item);

// Finishes a piece whose outlines, brush and pens are set: a plain brush for
// a fill without one, the fast path, the flattened curves, the bounds with
// the line's width.
void FinishPiece(RenderItem& item);

// Arrow heads at the open ends of `line` (page coordinates): filled
// triangles whatever the head's style, sized by the size cells and `weight`.
QPainterPath ArrowHeads(CellResolver& cells, const Sheet& s, const QPainterPath& line,
                        double weight);

// The shadow under `item` when the shape casts one: its fill (or, with no
// fill, its line) in the shadow colour, moved by the shadow offset (paper
// inches; `pageOffset` unless the shape has its own). False when none.
bool ShadowOf(CellResolver& cells, const Sheet& s, const QPointF& pageOffset,
              const RenderItem& item, RenderItem& shadow);

}  // namespace render
