// One layout rule of a view (a constraint, reduced to equalities): an attribute
// of the view equals an attribute of another view times a multiplier plus a constant, or a
// constant alone. Made through ConstraintMaker, applied by ConstraintLayout.
#pragma once

#include <QPointer>

namespace ovra::platform {

class View;

enum class LayoutAttribute { Left, Right, Top, Bottom, Width, Height, CenterX, CenterY };

struct LayoutConstraint {
  LayoutAttribute attribute = LayoutAttribute::Left;
  // Null: the constant alone. A view that has gone makes the rule inert.
  QPointer<const View> relativeTo;
  bool hasRelative = false;
  LayoutAttribute relativeAttribute = LayoutAttribute::Left;
  double multiplier = 1;
  double constant = 0;
};

}  // namespace ovra::platform
