// Places a container's subviews from equality rules ("remake constraints"):
// each axis is settled from the rules it has, without a general solver. Per axis, a size
// rule and one position (left/top, centre or right/bottom, in that preference) fix the
// frame; two positions without a size give the size; a single position keeps the view's
// fitting size (sizeThatFits), as an intrinsic size would; no rule keeps the frame's part.
// The container owns the layout and calls apply() from its layoutSubviews; views are
// placed in the order they were first given rules, so a rule may lean on a view placed
// before it.
//
//   void MyView::layoutSubviews() { layout_.apply(); }
//   layout_.remakeConstraints(label, [&](ConstraintMaker& m) { m.edges(this, {8, 8, 8, 8}); });
#pragma once

#include <QPointer>
#include <functional>
#include <vector>

#include "platform/ui/ConstraintMaker.h"

namespace ovra::platform {

class ConstraintLayout {
 public:
  explicit ConstraintLayout(View& container) : container_(&container) {}

  // Replaces every earlier rule of view with those make adds, and asks for a layout pass.
  void remakeConstraints(View* view, const std::function<void(ConstraintMaker&)>& make);
  void removeConstraints(const View* view);
  std::vector<LayoutConstraint> constraintsOf(const View* view) const;

  // Sets the frame of every constrained view that is still a subview of the container's
  // tree; views that have gone are forgotten.
  void apply();

 private:
  struct Entry {
    QPointer<View> view;
    std::vector<LayoutConstraint> constraints;
  };
  void place(View& view, const std::vector<LayoutConstraint>& constraints) const;

  View* container_;
  std::vector<Entry> entries_;
};

}  // namespace ovra::platform
