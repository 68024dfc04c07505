// Builds the layout rules of one view for ConstraintLayout::remakeConstraints, in a chained
// style. An item names an attribute; equalTo gives what it equals (a
// view's same or named attribute, or a constant); offset and multipliedBy adjust it.
//
//   layout.remakeConstraints(icon, [&](ConstraintMaker& make) {
//     make.size(QSizeF(20, 20));
//     make.centerX().equalTo(button).offset(-10);
//     make.centerY().equalTo(button);
//   });
#pragma once

#include <QPointF>
#include <QSizeF>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/LayoutConstraint.h"

namespace ovra::platform {

class ConstraintMaker {
 public:
  class Item {
   public:
    // The same attribute of view (its edge, size or centre in the constrained view's
    // superview).
    Item& equalTo(const View* view);
    Item& equalTo(const View* view, LayoutAttribute attribute);
    // A constant: a position in the superview's bounds, or a length (any number, so that a
    // literal 0 is not taken for a null view).
    template <class Number>
    requires std::is_arithmetic_v<Number> Item& equalTo(Number value) {
      return equalToConstant(static_cast<double>(value));
    }
    Item& equalToConstant(double value);
    Item& offset(double value);
    Item& multipliedBy(double value);

   private:
    friend class ConstraintMaker;
    explicit Item(LayoutConstraint* constraint) : constraint_(constraint) {}
    LayoutConstraint* constraint_;
  };

  Item left() { return add(LayoutAttribute::Left); }
  Item right() { return add(LayoutAttribute::Right); }
  Item top() { return add(LayoutAttribute::Top); }
  Item bottom() { return add(LayoutAttribute::Bottom); }
  Item width() { return add(LayoutAttribute::Width); }
  Item height() { return add(LayoutAttribute::Height); }
  Item centerX() { return add(LayoutAttribute::CenterX); }
  Item centerY() { return add(LayoutAttribute::CenterY); }

  // The four edges on view's, inset (negative insets grow outwards).
  void edges(const View* view, const EdgeInsets& insets = {});
  void size(const QSizeF& size);
  // Both centres on view's centre, moved by offset.
  void center(const View* view, const QPointF& offset = {});

  // The rules made so far; a later rule of an attribute replaces an earlier one.
  std::vector<LayoutConstraint> takeConstraints();

 private:
  Item add(LayoutAttribute attribute);

  // Stable addresses: items point into it while the maker runs.
  std::vector<std::unique_ptr<LayoutConstraint>> made_;
};

}  // namespace ovra::platform
