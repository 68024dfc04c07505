/*
 * Records chained calls as LayoutConstraint values. Each attribute method adds a new rule through
 * add() and returns an Item that edits it in place; takeConstraints() finally copies the rules out
 * and empties the maker. Items must not be used after that, because the rules they point to are
 * destroyed.
 */
#include "platform/ui/ConstraintMaker.h"

#include <memory>

#include "platform/ui/View.h"

namespace ovra::platform {

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(const View* view) {
  return equalTo(view, constraint_->attribute);
}

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(const View* view, LayoutAttribute attribute) {
  constraint_->relativeTo = view;
  // A null view turns the rule into a plain constant.
  constraint_->hasRelative = view != nullptr;
  constraint_->relativeAttribute = attribute;
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalToConstant(double value) {
  constraint_->relativeTo = nullptr;
  constraint_->hasRelative = false;
  // Assigns, so offset() has to follow it: equalTo(20).offset(5) gives 25, the reverse order 20.
  constraint_->constant = value;
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::offset(double value) {
  // Repeated offsets add up, while a repeated multipliedBy() replaces the factor.
  constraint_->constant += value;
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::multipliedBy(double value) {
  constraint_->multiplier = value;
  return *this;
}

ConstraintMaker::Item ConstraintMaker::add(LayoutAttribute attribute) {
  made_.push_back(std::make_unique<LayoutConstraint>());
  made_.back()->attribute = attribute;
  return Item(made_.back().get());
}

void ConstraintMaker::edges(const View* view, const EdgeInsets& insets) {
  left().equalTo(view).offset(insets.left);
  // Right and bottom insets are negated because coordinates grow rightwards and downwards, so a
  // positive inset moves these edges inwards.
  right().equalTo(view).offset(-insets.right);
  top().equalTo(view).offset(insets.top);
  bottom().equalTo(view).offset(-insets.bottom);
}

void ConstraintMaker::size(const QSizeF& size) {
  width().equalTo(size.width());
  height().equalTo(size.height());
}

void ConstraintMaker::center(const View* view, const QPointF& offset) {
  centerX().equalTo(view).offset(offset.x());
  centerY().equalTo(view).offset(offset.y());
}

std::vector<LayoutConstraint> ConstraintMaker::takeConstraints() {
  std::vector<LayoutConstraint> out;
  for (auto& made : made_) {
    auto same = [&](const LayoutConstraint& c) { return c.attribute == made->attribute; };
    // Dropping the earlier rule first leaves at most one rule per attribute, placed where the
    // latest one was made.
    std::erase_if(out, same);
    out.push_back(*made);
  }
  made_.clear();
  return out;
}

}  // namespace ovra::platform
