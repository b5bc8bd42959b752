#include "ui/logic/edge_snapper.h"

#include <cstdlib>

namespace morvane {

EdgeSnapper::Edge EdgeSnapper::Snap(Edge current, int near_gap, int far_gap) const {
  const int near = std::abs(near_gap), far = std::abs(far_gap);
  // A snapped edge holds while the drag stays within the distance.
  if (current == Edge::kNear && near <= distance_) return Edge::kNear;
  if (current == Edge::kFar && far <= distance_) return Edge::kFar;
  if (near < distance_) return Edge::kNear;
  if (far < distance_) return Edge::kFar;
  return Edge::kNone;
}

ScreenRect EdgeSnapper::Place(const ScreenRect& dragged, const ScreenRect& work_area) {
  snapped_x_ = Snap(snapped_x_, dragged.left - work_area.left, dragged.right() - work_area.right());
  snapped_y_ = Snap(snapped_y_, dragged.top - work_area.top, dragged.bottom() - work_area.bottom());
  ScreenRect placed = dragged;
  if (snapped_x_ == Edge::kNear) placed.left = work_area.left;
  if (snapped_x_ == Edge::kFar) placed.left = work_area.right() - dragged.width;
  if (snapped_y_ == Edge::kNear) placed.top = work_area.top;
  if (snapped_y_ == Edge::kFar) placed.top = work_area.bottom() - dragged.height;
  return placed;
}

}  // namespace morvane
