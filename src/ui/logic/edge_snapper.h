#pragma once

namespace morvane {

struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Snaps a dragged window's edges to the work area's: an edge closer than
// `distance` pixels to the matching edge snaps flush to it, and stays there
// until the drag has taken it more than `distance` pixels away.
class EdgeSnapper {
 public:
  explicit EdgeSnapper(int distance = 10) : distance_(distance) {}

  // Forgets snapped edges; call when a drag starts.
  void Reset() { snapped_x_ = snapped_y_ = Edge::kNone; }

  // Where the window goes when the drag alone would put it at `dragged`.
  ScreenRect Place(const ScreenRect& dragged, const ScreenRect& work_area);

 private:
  enum class Edge { kNone, kNear, kFar };  // left or top; right or bottom
  Edge Snap(Edge current, int near_gap, int far_gap) const;

  int distance_;
  Edge snapped_x_ = Edge::kNone;
  Edge snapped_y_ = Edge::kNone;
};

}  // namespace morvane
