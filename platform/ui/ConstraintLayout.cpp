/*
 * Keeps a list of rules per view and turns them into frames when apply() runs. remakeConstraints()
 * collects rules through a ConstraintMaker, stores them and requests a layout pass; apply() then
 * hands each entry to place(), which resolves every rule to a number, sorts the numbers into two
 * Axis values and lets these settle the frame. Entries are handled in list order, and a rule reads
 * the other view's geometry as it is at that moment.
 */
#include "platform/ui/ConstraintLayout.h"

#include <algorithm>
#include <optional>

#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

double attributeOf(const QRectF& r, LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
      return r.left();
    case LayoutAttribute::Right:
      return r.right();
    case LayoutAttribute::Top:
      return r.top();
    case LayoutAttribute::Bottom:
      return r.bottom();
    case LayoutAttribute::Width:
      return r.width();
    case LayoutAttribute::Height:
      return r.height();
    case LayoutAttribute::CenterX:
      return r.center().x();
    case LayoutAttribute::CenterY:
      return r.center().y();
  }
  return 0;
}

// One axis: where it starts and how long it is, from what the rules give.
struct Axis {
  // Unset means that no rule gave this part, which differs from a rule giving 0.
  std::optional<double> start, centre, end, length;

  // The settled start and length; current is the frame's, fitting the view's own size.
  std::pair<double, double> settle(double currentStart, double currentLength,
                                   double fitting) const {
    // With a length, the first position found wins and the others are ignored: length 40 with
    // centre 100 starts at 80, whatever end says.
    if (length) {
      if (start) return {*start, *length};
      if (centre) return {*centre - *length / 2, *length};
      if (end) return {*end - *length, *length};
      return {currentStart, *length};
    }
    if (start && end) return {*start, *end - *start};
    // Half the length lies between start and centre: start 10 and centre 60 give length 100. The
    // next case mirrors it, so centre 60 and end 110 give start 10 and length 100.
    if (start && centre) return {*start, 2 * (*centre - *start)};
    if (centre && end) return {2 * *centre - *end, 2 * (*end - *centre)};
    if (start) return {*start, fitting};
    if (centre) return {*centre - fitting / 2, fitting};
    if (end) return {*end - fitting, fitting};
    return {currentStart, currentLength};
  }
};

}  // namespace

// An empty make leaves the view with no rules, so later passes keep its frame.
void ConstraintLayout::remakeConstraints(View* view,
                                         const std::function<void(ConstraintMaker&)>& make) {
  if (!view) return;
  ConstraintMaker maker;
  if (make) make(maker);
  auto rules = maker.takeConstraints();
  // Looked up only after make has run, so a nested remakeConstraints() that grows entries_ cannot
  // invalidate the iterator.
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.view == view; });
  if (it == entries_.end()) {
    entries_.push_back(Entry{view, std::move(rules)});
  } else {
    // Replaced in place, so the view keeps its turn in the placing order. Removing its rules and
    // making them again would move it to the end.
    it->constraints = std::move(rules);
  }
  container_->setNeedsLayout();
}

// The view stays where the last pass put it; no layout is requested.
void ConstraintLayout::removeConstraints(const View* view) {
  std::erase_if(entries_, [&](const Entry& e) { return e.view == view; });
}

std::vector<LayoutConstraint> ConstraintLayout::constraintsOf(const View* view) const {
  for (const auto& e : entries_) {
    if (e.view == view) return e.constraints;
  }
  return {};
}

void ConstraintLayout::apply() {
  // Must come first: the loop below dereferences each view without a null check.
  std::erase_if(entries_, [](const Entry& e) { return e.view.isNull(); });
  for (const auto& e : entries_) {
    View* view = e.view.data();
    // A view that is detached or outside the container is skipped but keeps its entry, so its
    // rules apply again once it is back.
    if (!view->superview() || !view->isDescendantOfView(container_)) continue;
    place(*view, e.constraints);
  }
}

void ConstraintLayout::place(View& view, const std::vector<LayoutConstraint>& constraints) const {
  const View* parent = view.superview();
  Axis x, y;
  for (const auto& c : constraints) {
    double value = c.constant;
    if (c.hasRelative) {
      const View* other = c.relativeTo.data();
      // A rule whose other view is gone is dropped, and the axis settles from the remaining rules.
      if (!other) continue;
      // The other view's frame in the superview's bounds coordinates.
      QRectF r = other == parent ? parent->bounds() : other->convertRectTo(other->bounds(), parent);
      // The multiplier scales the attribute before the constant is added: a right edge at 200 with
      // multiplier 1 and constant -8 gives 192.
      value = attributeOf(r, c.relativeAttribute) * c.multiplier + c.constant;
    }
    switch (c.attribute) {
      case LayoutAttribute::Left:
        x.start = value;
        break;
      case LayoutAttribute::Right:
        x.end = value;
        break;
      case LayoutAttribute::Width:
        x.length = value;
        break;
      case LayoutAttribute::CenterX:
        x.centre = value;
        break;
      case LayoutAttribute::Top:
        y.start = value;
        break;
      case LayoutAttribute::Bottom:
        y.end = value;
        break;
      case LayoutAttribute::Height:
        y.length = value;
        break;
      case LayoutAttribute::CenterY:
        y.centre = value;
        break;
    }
  }
  const QRectF current = view.frame();
  // True when an axis has neither a length nor two positions, the cases where settle() may use the
  // fitting size. Keep this test in step with settle(), or it will be given an empty size.
  const bool needsFit = (!x.length && !(x.start && (x.end || x.centre)) && !(x.centre && x.end)) ||
                        (!y.length && !(y.start && (y.end || y.centre)) && !(y.centre && y.end));
  const QSizeF fitting = needsFit ? view.sizeThatFits(QSizeF(0, 0)) : QSizeF();
  auto [left, width] = x.settle(current.x(), current.width(), fitting.width());
  auto [top, height] = y.settle(current.y(), current.height(), fitting.height());
  // Crossed edges give a negative length: insets of 8 in a parent 10 wide put left at 8 and right
  // at 2, so -6 becomes 0.
  view.setFrame(QRectF(left, top, std::max(0.0, width), std::max(0.0, height)));
}

}  // namespace ovra::platform
