/*
 * Builds a view tree on QGraphicsItem, with its geometry, ownership, layout, hit testing and
 * drawing. Setters of animatable values announce the change to ViewAnimator, store the model value
 * and then update the graphics item; while a presentation exists, the animator refreshes what is
 * shown instead. subviews_ holds the stacking order and ownedSubviews_ the ownership, so changes
 * to the hierarchy have to handle both. Layout requests mark the ancestors and post a pass on the
 * root. Hit testing and conversions read model values, while painting reads the presentation if
 * there is one.
 */
#include "platform/ui/View.h"

#include <cxxabi.h>

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <typeinfo>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MaskEffect.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ovra::platform {
namespace {

// Layout passes nest through layoutSubviews() of children; this bounds a runaway tree.
constexpr int kMaxLayoutDepth = 256;

// Views removed from their owning superview wait here until the current event is over, so a
// view may remove itself from inside its own callbacks.
class OrphanViews {
 public:
  static OrphanViews& shared() {
    static OrphanViews instance;
    return instance;
  }
  void keep(std::unique_ptr<View> view) {
    View* raw = view.get();
    views_[raw] = std::move(view);
    // Posted every time: a queue replaced before it ran (tests) must not strand the views.
    MainQueue::current().post([] { shared().purge(); });
  }
  // Gives ownership back when a removed view is added again before the purge; null means that the
  // view is not waiting here.
  std::unique_ptr<View> take(View* view) {
    auto it = views_.find(view);
    if (it == views_.end()) return nullptr;
    auto owned = std::move(it->second);
    views_.erase(it);
    return owned;
  }
  // The map is emptied before the views are destroyed: a destructor that removes further views
  // puts them into views_ again, not into the map being torn down.
  void purge() {
    auto doomed = std::move(views_);
    views_.clear();
    doomed.clear();
  }

 private:
  std::map<View*, std::unique_ptr<View>> views_;
};

QPainterPath roundedPath(const QRectF& rect, double radius) {
  QPainterPath path;
  if (radius > 0) {
    path.addRoundedRect(rect, radius, radius);
  } else {
    path.addRect(rect);
  }
  return path;
}

// Splits delta over the flexible parts of one axis in proportion to their current lengths.
void resizeAxis(double& origin, double& length, double parentOld, double delta, bool flexLead,
                bool flexLength, bool flexTrail) {
  double lead = origin;
  double trail = parentOld - origin - length;
  double total = (flexLead ? lead : 0) + (flexLength ? length : 0) + (flexTrail ? trail : 0);
  int parts = int(flexLead) + int(flexLength) + int(flexTrail);
  if (parts == 0) return;
  // Example: origin 10, length 60, parentOld 100 and delta 30 with length and trail flexible. The
  // trail is 30 and total 90, so length grows by 30 * 60 / 90 = 20 and the trail is left with the
  // other 10. When the flexible parts add up to zero, delta is split evenly between them.
  auto share = [&](double part) { return total > 0 ? delta * part / total : delta / parts; };
  if (flexLead) origin += share(lead);
  if (flexLength) length += share(length);
}

}  // namespace

// A frame of (10, 20, 100, 50) is stored as bounds (0, 0, 100, 50) and center (60, 45); frame()
// works it out again from these two and the transform.
View::View(const QRectF& frame)
    : bounds_(0, 0, frame.width(), frame.height()), center_(frame.center()) {
  // Made before any view, so that it outlives views kept by other singletons.
  ViewAnimator::shared();
  WorkMeter::addViewsMade(1);
  // With no accepted buttons the scene does not deliver mouse presses to this item.
  setAcceptedMouseButtons(Qt::NoButton);
  syncItemGeometry();
}

// The order matters. The window is looked up while the superview link still stands, since window()
// walks it. Children lose their superview_ before the owned ones are destroyed, so their
// destructors do not reach back into this view's lists. Children owned elsewhere are also
// unparented, because a QGraphicsItem deletes its remaining child items with itself.
View::~View() {
  ViewAnimator::shared().viewDestroyed(*this);
  // The effect was made with a reference to this view, so it goes first, while the view is still
  // whole.
  if (maskView_) setGraphicsEffect(nullptr);
  if (Window* w = window()) {
    w->subtreeWillBeDestroyed(this);
    w->forgetResponderIn(this);
  }
  for (auto& r : recognizers_) r->view_ = nullptr;
  auto children = std::move(subviews_);
  subviews_.clear();
  for (View* child : children) {
    child->superview_ = nullptr;
    bool owned = std::any_of(ownedSubviews_.begin(), ownedSubviews_.end(),
                             [child](const auto& p) { return p.get() == child; });
    if (owned) continue;
    child->setParentItem(nullptr);
    if (child->scene()) child->scene()->removeItem(child);
  }
  ownedSubviews_.clear();
  if (superview_) {
    auto& siblings = superview_->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

// --- Geometry -------------------------------------------------------------------------------

QRectF View::frame() const {
  // Takes the box around the transformed bounds, centred on center_. Bounds of 100 x 50 at center
  // (60, 45) under a quarter turn give the frame (35, -5, 50, 100).
  QRectF local(-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height());
  QRectF mapped = transform_.isIdentity() ? local : transform_.mapRect(local);
  return mapped.translated(center_);
}

// The bounds size whose box under transform's linear part has the given size: for a rotation
// by a quarter turn the sides swap, for a scale they shrink by it. A transform that folds
// the box flat (e.g. 45 degrees, where many sizes give one box) keeps the current size.
static QSizeF boundsSizeForFrame(const QTransform& t, const QSizeF& box, const QSizeF& current) {
  if (t.type() <= QTransform::TxTranslate) return box;
  // Box width = |m11| w + |m21| h, box height = |m12| w + |m22| h.
  const double a = std::abs(t.m11()), b = std::abs(t.m21());
  const double c = std::abs(t.m12()), d = std::abs(t.m22());
  // For a quarter turn a and d are 0 and b and c are 1, so det is -1 and a 50 x 100 box gives w =
  // 100 and h = 50. At 45 degrees the four are equal and det is about 0, which leaves nothing to
  // divide by.
  const double det = a * d - b * c;
  if (std::abs(det) < 1e-9) return current;
  const double w = (d * box.width() - b * box.height()) / det;
  const double h = (a * box.height() - c * box.width()) / det;
  // A box that no size can produce under this transform solves to a negative side, which becomes
  // 0.
  return QSizeF(std::max(0.0, w), std::max(0.0, h));
}

// Writes center and bounds size, never a frame of its own. Negative sizes count as 0. Both
// properties are announced while the old values are still in place.
void View::setFrame(const QRectF& frame) {
  QSizeF size(std::max(0.0, frame.width()), std::max(0.0, frame.height()));
  size = boundsSizeForFrame(transform_, size, bounds_.size());
  ViewAnimator& animator = ViewAnimator::shared();
  animator.willChange(*this, AnimatedProperty::Center);
  animator.willChange(*this, AnimatedProperty::BoundsSize);
  // The transform applies around the centre; its own shift moves the box off the centre.
  center_ = frame.center() - transform_.map(QPointF(0, 0));
  // setBoundsSize() updates the item itself and also resizes the children and requests layout, so
  // a mere move takes the cheaper branch.
  if (size != bounds_.size()) {
    setBoundsSize(size);
  } else {
    syncItemGeometry();
  }
}

void View::setBounds(const QRectF& bounds) {
  QSizeF size = bounds.size();
  ViewAnimator& animator = ViewAnimator::shared();
  animator.willChange(*this, AnimatedProperty::BoundsOrigin);
  animator.willChange(*this, AnimatedProperty::BoundsSize);
  // Before boundingRect() changes: the graphics view repaints the area the view leaves from it.
  if (!presentation_) prepareGeometryChange();
  // The origin is stored before the size branch, because both branches place the item from the
  // whole of bounds_.
  bounds_.moveTopLeft(bounds.topLeft());
  if (size != bounds_.size()) {
    setBoundsSize(size);
  } else {
    syncItemGeometry(true);
  }
}

void View::setCenter(const QPointF& center) {
  ViewAnimator::shared().willChange(*this, AnimatedProperty::Center);
  center_ = center;
  syncItemGeometry();
}

void View::setTransform(const QTransform& transform) {
  ViewAnimator::shared().willChange(*this, AnimatedProperty::Transform);
  transform_ = transform;
  syncItemGeometry();
}

// Common path for a changed size: the item is updated first, then the children are resized from
// the old size to the new one, then the hook runs and layout is requested. bounds_ already has the
// new size when children are resized, hence the separate copy of the old one.
void View::setBoundsSize(const QSizeF& size) {
  QSizeF old = bounds_.size();
  if (!presentation_) prepareGeometryChange();
  bounds_.setSize(size);
  syncItemGeometry(true);
  // Iterates over a copy, so that a change to subviews_ during the resizing does not invalidate
  // the loop.
  for (View* child : std::vector<View*>(subviews_)) applyAutoresizing(*child, old, size);
  boundsSizeDidChange(old);
  setNeedsLayout();
}

// Leaves children without a mask or with a transform alone. The frame is taken relative to the
// bounds origin, so a scrolled origin does not count as part of the leading margin, and is shifted
// back at the end.
void View::applyAutoresizing(View& child, const QSizeF& oldSize, const QSizeF& newSize) const {
  unsigned m = child.autoresizingMask_;
  if (m == kAutoresizingNone || !child.transform_.isIdentity()) return;
  QRectF f = child.frame();
  double x = f.x() - bounds_.x(), y = f.y() - bounds_.y(), w = f.width(), h = f.height();
  resizeAxis(x, w, oldSize.width(), newSize.width() - oldSize.width(),
             m & kAutoresizingFlexibleLeftMargin, m & kAutoresizingFlexibleWidth,
             m & kAutoresizingFlexibleRightMargin);
  resizeAxis(y, h, oldSize.height(), newSize.height() - oldSize.height(),
             m & kAutoresizingFlexibleTopMargin, m & kAutoresizingFlexibleHeight,
             m & kAutoresizingFlexibleBottomMargin);
  child.setFrame(QRectF(x + bounds_.x(), y + bounds_.y(), w, h));
}

// prepared says that the caller has already called prepareGeometryChange(), which has to happen
// before bounds_ changes. While a presentation exists the model values must not overwrite the
// shown ones, so the animator decides what the item gets.
void View::syncItemGeometry(bool prepared) {
  if (presentation_) {
    ViewAnimator::shared().refresh(*this);
    return;
  }
  if (!prepared) prepareGeometryChange();
  setPos(center_);
  QPointF mid = bounds_.center();
  // Moves the bounds centre to the item's origin so that the transform turns around it; the
  // position then puts it at center_. With bounds (0, 30, 100, 50), center (50, 25) and no
  // transform, the point (0, 30) becomes (-50, -25) and lands at (0, 0) in the superview. Raising
  // the bounds origin therefore scrolls the content up.
  QGraphicsItem::setTransform(QTransform::fromTranslate(-mid.x(), -mid.y()) * transform_);
  update();
  updateMaskedView();
}

void View::syncOpacity() {
  if (presentation_) {
    ViewAnimator::shared().refresh(*this);
    return;
  }
  setOpacity(alpha_);
}

// Writes the presentation to the item, or the model values when there is none, so
// clearPresentation() uses it to put the model back on screen.
void View::showPresentation() {
  const Presentation* p = presentation_.get();
  prepareGeometryChange();
  setPos(p ? p->center : center_);
  QPointF mid = (p ? p->bounds : bounds_).center();
  QGraphicsItem::setTransform(QTransform::fromTranslate(-mid.x(), -mid.y()) *
                              (p ? p->transform : transform_));
  setOpacity(p ? p->alpha : alpha_);
  update();
  updateMaskedView();
}

void View::setPresentation(const Presentation& presentation) {
  prepareGeometryChange();  // before boundingRect() may change
  if (presentation_) {
    *presentation_ = presentation;
  } else {
    presentation_ = std::make_unique<Presentation>(presentation);
  }
  showPresentation();
}

void View::clearPresentation() {
  if (!presentation_) return;
  // Has to come before the reset: boundingRect() switches from the presentation's bounds to the
  // model's at that point.
  prepareGeometryChange();
  presentation_.reset();
  showPresentation();
}

// QTransform products apply from left to right: centre to origin, then the transform, then the
// shift to center_. This is the same mapping that the item gets, but from model values.
QTransform View::modelToSuperview() const {
  QPointF mid = bounds_.center();
  return QTransform::fromTranslate(-mid.x(), -mid.y()) * transform_ *
         QTransform::fromTranslate(center_.x(), center_.y());
}

// Multiplies the steps from this view up to the root, the root's own placement included. Outside a
// window the result is relative to whatever the root would sit in.
QTransform View::modelToWindow() const {
  QTransform t = modelToSuperview();
  for (const View* v = superview_; v; v = v->superview_) t *= v->modelToSuperview();
  return t;
}

// The refresh comes first because it may update presentation_; without a presentation the model
// value is the answer. The other presentation getters work the same way.
QPointF View::presentationCenter() const {
  ViewAnimator::shared().refresh(*this);
  return presentation_ ? presentation_->center : center_;
}

QRectF View::presentationBounds() const {
  ViewAnimator::shared().refresh(*this);
  return drawnBounds();
}

QRectF View::presentationFrame() const {
  const QRectF b = presentationBounds();
  const QTransform t = presentationTransform();
  QRectF local(-b.width() / 2, -b.height() / 2, b.width(), b.height());
  return (t.isIdentity() ? local : t.mapRect(local)).translated(presentationCenter());
}

QTransform View::presentationTransform() const {
  ViewAnimator::shared().refresh(*this);
  return presentation_ ? presentation_->transform : transform_;
}

double View::presentationAlpha() const {
  ViewAnimator::shared().refresh(*this);
  return presentation_ ? presentation_->alpha : alpha_;
}

QColor View::presentationBackgroundColor() const {
  ViewAnimator::shared().refresh(*this);
  return presentation_ ? presentation_->backgroundColor : backgroundColor_;
}

// --- Appearance -----------------------------------------------------------------------------

void View::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  setVisible(!hidden);
}

void View::setAlpha(double alpha) {
  ViewAnimator::shared().willChange(*this, AnimatedProperty::Alpha);
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  syncOpacity();
}

void View::setBackgroundColor(const QColor& color) {
  ViewAnimator::shared().willChange(*this, AnimatedProperty::Background);
  backgroundColor_ = color;
  // paintSelf() takes the colour from the presentation when there is one, so that has to be
  // refreshed before the repaint shows the change.
  if (presentation_) ViewAnimator::shared().refresh(*this);
  update();
}

void View::setCornerRadius(double radius) {
  cornerRadius_ = std::max(0.0, radius);
  syncClip();
}

void View::setBorderWidth(double width) {
  borderWidth_ = std::max(0.0, width);
  update();
}

void View::setBorderColor(const QColor& color) {
  borderColor_ = color;
  update();
}

void View::setClipsToBounds(bool clips) {
  clipsToBounds_ = clips;
  syncClip();
}

// Qt clips children to shape(), which follows the corner radius, so a new radius needs this as
// much as a new clip flag does.
void View::syncClip() {
  prepareGeometryChange();
  setFlag(QGraphicsItem::ItemClipsChildrenToShape, clipsToBounds_);
  update();
}

// Searches depth first and starts with this view, so a match deep inside an early child wins over
// a later direct child.
View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (View* child : subviews_) {
    if (View* found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::setNeedsDisplay() {
  update();
  updateMaskedView();
}

// A mask is not a subview of the view it masks; only the root of the mask's tree points to it. A
// change anywhere inside the mask climbs to that root and repaints the masked view, which repeats
// the step in case it sits inside a mask itself.
void View::updateMaskedView() {
  const View* root = this;
  while (root->superview_) root = root->superview_;
  if (root->maskedView_) root->maskedView_->setNeedsDisplay();
}

void View::setMaskView(std::unique_ptr<View> mask) {
  // The link back is cleared first, so the old mask no longer refers to this view while it is
  // being destroyed.
  if (maskView_) maskView_->maskedView_ = nullptr;
  maskView_ = std::move(mask);
  if (maskView_) {
    maskView_->maskedView_ = this;
    // Shown windows draw through the scene: the effect masks the item and its children.
    if (!graphicsEffect()) setGraphicsEffect(new MaskEffect(*this));
  } else {
    setGraphicsEffect(nullptr);
  }
  update();
}

// --- Hierarchy ------------------------------------------------------------------------------

void View::adopt(std::unique_ptr<View> view, int index) {
  if (!view) return;
  View* raw = view.get();
  ownedSubviews_.push_back(std::move(view));
  attach(raw, index, true);
}

void View::addSubview(View* view) {
  if (view) insertSubview(view, static_cast<int>(subviews_.size()));
}

void View::insertSubview(View* view, int index) {
  if (!view) return;
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    subviews_.erase(it);
    // The index counts the list without the view. Bringing a to the front of [a, b, c] passes 3,
    // the erase leaves two entries, the clamp gives 2 and the result is [b, c, a].
    index = std::clamp(index, 0, static_cast<int>(subviews_.size()));
    subviews_.insert(subviews_.begin() + index, view);
    restack();
    return;
  }
  // Ownership moves with the view: from the old superview's list, or from the waiting orphans if
  // it was removed shortly before. If neither holds it, the owner is elsewhere and this view only
  // refers to it.
  std::unique_ptr<View> owned;
  if (View* old = view->superview_) {
    auto it = std::find_if(old->ownedSubviews_.begin(), old->ownedSubviews_.end(),
                           [view](const auto& p) { return p.get() == view; });
    if (it != old->ownedSubviews_.end()) {
      owned = std::move(*it);
      old->ownedSubviews_.erase(it);
    }
  } else {
    owned = OrphanViews::shared().take(view);
  }
  bool isOwned = owned != nullptr;
  if (owned) ownedSubviews_.push_back(std::move(owned));
  attach(view, index, isOwned);
}

// A view already here is taken out before the sibling is looked up, so the index fits the
// shortened list: moving a above b in [a, b, c] finds b at 0 in [b, c], inserts at 1 and gives [b,
// a, c]. An unknown sibling puts the view in front.
void View::insertSubviewAbove(View* view, View* sibling) {
  if (!view || view == sibling) return;
  if (view->superview_ == this)
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  int index = it == subviews_.end() ? static_cast<int>(subviews_.size())
                                    : static_cast<int>(it - subviews_.begin()) + 1;
  if (view->superview_ == this) {
    subviews_.insert(subviews_.begin() + index, view);
    restack();
    return;
  }
  insertSubview(view, index);
}

// Works like insertSubviewAbove(), but takes the sibling's own index, and an unknown sibling puts
// the view at the back.
void View::insertSubviewBelow(View* view, View* sibling) {
  if (!view || view == sibling) return;
  if (view->superview_ == this)
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  int index = it == subviews_.end() ? 0 : static_cast<int>(it - subviews_.begin());
  if (view->superview_ == this) {
    subviews_.insert(subviews_.begin() + index, view);
    restack();
    return;
  }
  insertSubview(view, index);
}

void View::bringSubviewToFront(View* view) {
  if (view && view->superview_ == this) insertSubview(view, static_cast<int>(subviews_.size()));
}

void View::sendSubviewToBack(View* view) {
  if (view && view->superview_ == this) insertSubview(view, 0);
}

// Refuses this view and its ancestors, which would close the tree into a loop. The old window is
// read first, since window() follows the superview links that change here. Window callbacks run
// only if the window really differs, and after the view is in its new place.
void View::attach(View* view, int index, bool owned) {
  if (view == this || isDescendantOfView(view)) return;
  Window* oldWindow = view->window();
  view->willMoveToSuperview(this);
  if (view->superview_) view->detach();
  view->superview_ = this;
  view->setParentItem(this);
  index = std::clamp(index, 0, static_cast<int>(subviews_.size()));
  subviews_.insert(subviews_.begin() + index, view);
  restack();
  view->didMoveToSuperview();
  didAddSubview(view);
  if (view->window() != oldWindow) {
    view->notifyWindowChanged(oldWindow);
    if (oldWindow) oldWindow->subtreeDidLeave(view);
  }
  // A view can carry layout marks from before it was attached. Its new ancestors do not know of
  // them, and a layout pass descends only into marked branches.
  if (view->needsLayout_ || view->descendantNeedsLayout_) view->markAncestorsForLayout();
  (void)owned;
}

// The animator and the parent are told while the view is still linked.
void View::detach() {
  View* parent = superview_;
  if (!parent) return;
  ViewAnimator::shared().viewWillLeaveTree(*this);
  parent->willRemoveSubview(this);
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  superview_ = nullptr;
  setParentItem(nullptr);
  // Clearing the parent item leaves the item in the scene as a top-level one, so it has to be
  // removed from there as well.
  if (scene()) scene()->removeItem(this);
}

// Only a view owned by its superview is parked for later destruction. One owned elsewhere is just
// detached and stays with its owner.
void View::removeFromSuperview() {
  if (auto owned = takeFromSuperview()) OrphanViews::shared().keep(std::move(owned));
}

// Detaches the view and hands its ownership to the caller. Null means that the superview did not
// own it, not that the removal failed. A view already removed but still waiting among the orphans
// can be claimed here too.
std::unique_ptr<View> View::takeFromSuperview() {
  View* parent = superview_;
  if (!parent) return OrphanViews::shared().take(this);
  std::unique_ptr<View> owned;
  auto it = std::find_if(parent->ownedSubviews_.begin(), parent->ownedSubviews_.end(),
                         [this](const auto& p) { return p.get() == this; });
  if (it != parent->ownedSubviews_.end()) {
    owned = std::move(*it);
    parent->ownedSubviews_.erase(it);
  }
  // Read before detach(), because afterwards the walk up no longer reaches the window.
  Window* oldWindow = window();
  willMoveToSuperview(nullptr);
  detach();
  didMoveToSuperview();
  if (oldWindow) {
    notifyWindowChanged(oldWindow);
    oldWindow->subtreeDidLeave(this);
  }
  return owned;
}

bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

EdgeInsets View::safeAreaInsets() const {
  Window* w = window();
  if (!w) return {};
  const EdgeInsets screen = w->safeAreaInsets();
  const QRectF win = w->bounds();
  const QRectF mine = convertRectTo(bounds(), nullptr);
  auto clampTo = [](double v, double limit) { return std::clamp(v, 0.0, std::max(0.0, limit)); };
  // Each side is how far the view reaches into the window's inset, from 0 up to the view's own
  // size. With a top inset of 40, a view starting at y = 10 gets 40 - 10 = 30, and one starting at
  // y = 100 gets -60, clamped to 0.
  return {clampTo(win.top() + screen.top - mine.top(), mine.height()),
          clampTo(win.left() + screen.left - mine.left(), mine.width()),
          clampTo(mine.bottom() - (win.bottom() - screen.bottom), mine.height()),
          clampTo(mine.right() - (win.right() - screen.right), mine.width())};
}

// Only the root of a tree holds the window pointer; it is null while the tree is not in a window.
Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  return v->rootOfWindow_;
}

// Z values repeat the list index, so the scene stacks siblings in the order in which hitTest()
// reads them backwards.
void View::restack() {
  for (std::size_t i = 0; i < subviews_.size(); ++i) subviews_[i]->setZValue(double(i));
}

void View::notifyWindowChanged(Window* oldWindow) {
  if (oldWindow && isFirstResponder()) oldWindow->resign(this);
  // didMoveToWindow() may destroy this view, so the guard is checked before the children are
  // visited.
  QPointer<View> guard(this);
  didMoveToWindow();
  if (!guard) return;
  for (View* child : std::vector<View*>(subviews_)) child->notifyWindowChanged(oldWindow);
}

// --- Layout ---------------------------------------------------------------------------------

void View::setNeedsLayout() {
  needsLayout_ = true;
  markAncestorsForLayout();
}

// Stops at the first ancestor already marked and takes those above it as marked too, which keeps
// repeated requests cheap. The pass is scheduled either way.
void View::markAncestorsForLayout() {
  for (View* v = superview_; v && !v->descendantNeedsLayout_; v = v->superview_) {
    v->descendantNeedsLayout_ = true;
  }
  scheduleLayoutPass();
}

// Requests in one tree share a single posted pass through the root's layoutPosted_.
void View::scheduleLayoutPass() {
  View* root = this;
  while (root->superview_) root = root->superview_;
  if (root->layoutPosted_) return;
  root->layoutPosted_ = true;
  QPointer<View> guard(root);
  MainQueue::current().post([guard] {
    if (!guard) return;
    // Cleared before the pass, so a request made during layout can post another one.
    guard->layoutPosted_ = false;
    // The root may have been added to another view since the post, so the walk up is repeated.
    View* top = guard.data();
    while (top->superview_) top = top->superview_;
    top->layoutIfNeeded();
  });
}

void View::layoutIfNeeded() {
  if (inLayout_) return;
  runLayoutPass(0);
}

// Lays out this view first and then the marked children, since a parent's layout may resize them.
// The callbacks can run arbitrary code: the guard notices when the view is destroyed, and
// inLayout_ stops the pass from entering the same view again.
void View::runLayoutPass(int depth) {
  if (depth > kMaxLayoutDepth || inLayout_) return;
  QPointer<View> guard(this);
  if (needsLayout_) {
    // Cleared before the callbacks, so that a set flag afterwards means the layout asked for
    // itself again.
    needsLayout_ = false;
    inLayout_ = true;
    ViewController* controller = owningController_;
    if (controller) controller->viewWillLayoutSubviews();
    if (guard) layoutSubviews();
    // The second callback is left out when the view changed controllers during its layout.
    if (guard && controller && owningController_ == controller) controller->viewDidLayoutSubviews();
    if (!guard) return;
    inLayout_ = false;
    // A layout that asks for itself again gets a bounded number of further passes.
    selfRelayouts_ = needsLayout_ ? selfRelayouts_ + 1 : 0;
    // Too many such rounds in a row drop the request, which ends a layout that would otherwise
    // repeat forever.
    if (selfRelayouts_ > kMaxSelfRelayouts) {
      needsLayout_ = false;
      selfRelayouts_ = 0;
    }
  }
  // Cleared before the children run, so that requests made during their layouts mark this view
  // again.
  descendantNeedsLayout_ = false;
  // One child's layout may remove or destroy a sibling: the weak pointers catch destroyed ones,
  // and the superview check skips those that moved away.
  std::vector<QPointer<View>> children(subviews_.begin(), subviews_.end());
  for (auto& child : children) {
    if (!guard) return;
    if (!child || child->superview_ != this) continue;
    if (child->needsLayout_ || child->descendantNeedsLayout_) child->runLayoutPass(depth + 1);
  }
}

void View::layoutSubviews() {}

// Ignores the offered size and answers with the current one, so with this version sizeToFit()
// leaves an untransformed view as it is.
QSizeF View::sizeThatFits(const QSizeF& size) const { return bounds_.size(); }

void View::sizeToFit() {
  QSizeF fit = sizeThatFits(bounds_.size());
  QRectF f = frame();
  setFrame(QRectF(f.topLeft(), fit));
}

// --- Hit testing ----------------------------------------------------------------------------

bool View::pointInside(const QPointF& point, const TouchEvent* event) const {
  // QRectF::contains() also accepts points on the edges, so a point on the border of two touching
  // siblings goes to the one in front.
  return bounds_.contains(point);
}

// Takes a point in this view's bounds coordinates and returns the deepest view that accepts it.
// Children are asked from front to back, and this view answers if none of them does. A point
// outside this view never reaches its children, even where they stick out and are drawn.
View* View::hitTest(const QPointF& point, const TouchEvent* event) {
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  if (presentation_ && presentation_->blocksTouches) return nullptr;
  if (!pointInside(point, event)) return nullptr;
  std::vector<QPointer<View>> children(subviews_.rbegin(), subviews_.rend());
  for (auto& child : children) {
    if (!child) continue;
    // modelToSuperview() leads from the child to this view, so its inverse brings the point into
    // the child's coordinates.
    QPointF local = child->modelToSuperview().inverted().map(point);
    if (View* hit = child->hitTest(local, event)) return hit;
  }
  return this;
}

// Conversions use the model values, so that they agree with hit testing while views animate.
QPointF View::convertPointTo(const QPointF& point, const View* view) const {
  // Conversions go through window coordinates, and a null view stops there.
  QPointF windowPoint = modelToWindow().map(point);
  return view ? view->modelToWindow().inverted().map(windowPoint) : windowPoint;
}

QPointF View::convertPointFrom(const QPointF& point, const View* view) const {
  QPointF windowPoint = view ? view->modelToWindow().map(point) : point;
  return modelToWindow().inverted().map(windowPoint);
}

QRectF View::convertRectTo(const QRectF& rect, const View* view) const {
  // mapRect() returns the box around the mapped corners, so under a rotation the result is larger
  // than the rectangle itself, and converting back need not give the original.
  QRectF windowRect = modelToWindow().mapRect(rect);
  return view ? view->modelToWindow().inverted().mapRect(windowRect) : windowRect;
}

QRectF View::convertRectFrom(const QRectF& rect, const View* view) const {
  QRectF windowRect = view ? view->modelToWindow().mapRect(rect) : rect;
  return modelToWindow().inverted().mapRect(windowRect);
}

// --- Gestures -------------------------------------------------------------------------------

void View::attachGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer) {
  if (!recognizer) return;
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                         [recognizer](const auto& p) { return p.get() == recognizer; });
  if (it == recognizers_.end()) return;
  (*it)->view_ = nullptr;
  // Removal may happen inside the recognizer's own action: destroy it after the event.
  auto holder = std::make_shared<std::unique_ptr<GestureRecognizer>>(std::move(*it));
  recognizers_.erase(it);
  (*holder)->reset();
  // The shared holder keeps the lambda copyable and the recognizer alive until the block has run.
  MainQueue::current().post([holder] { holder->reset(); });
}

std::vector<GestureRecognizer*> View::gestureRecognizers() const {
  std::vector<GestureRecognizer*> out;
  for (const auto& r : recognizers_) out.push_back(r.get());
  return out;
}

// --- Responder chain ------------------------------------------------------------------------

Responder* View::nextResponder() const {
  // A controller's view passes events to the controller before the superview; a root without a
  // controller ends at its window, or at null outside one.
  if (owningController_) return owningController_;
  if (superview_) return superview_;
  return rootOfWindow_;
}

// --- Drawing --------------------------------------------------------------------------------

QRectF View::boundingRect() const { return drawnBounds(); }

QPainterPath View::shape() const { return roundedPath(drawnBounds(), cornerRadius_); }

void View::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  paintSelf(*painter);
}

void View::paintSelf(QPainter& painter) {
  const QRectF drawn = drawnBounds();
  const QColor background = presentation_ ? presentation_->backgroundColor : backgroundColor_;
  painter.save();
  if (background.isValid() && background.alpha() > 0) {
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius_ > 0);
    painter.fillPath(roundedPath(drawn, cornerRadius_), background);
  }
  // The clip covers only draw(); the restore below lifts it before the border is drawn over the
  // content.
  if (clipsToBounds_) painter.setClipPath(shape(), Qt::IntersectClip);
  draw(painter);
  painter.restore();
  if (borderWidth_ > 0 && borderColor_.isValid()) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    double half = borderWidth_ / 2;
    QPen pen(borderColor_, borderWidth_);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen paints half its width on either side of the path, so the path is inset by that half to
    // keep the border inside the bounds. Width 4 and radius 10 give an inset of 2 and a path
    // radius of 8, and the outer edge follows radius 10 again.
    double r = std::max(0.0, cornerRadius_ - half);
    painter.drawPath(roundedPath(drawn.adjusted(half, half, -half, -half), r));
    painter.restore();
  }
}

QImage View::renderToImage(double scale) {
  // Layout and presentations are brought up to date first, because renderContent() reads the
  // children's item geometry and opacity as they stand.
  layoutIfNeeded();
  ViewAnimator::shared().updatePresentations();
  // Rounds up so that no partial pixel is lost: 10.2 points at scale 2 give 21 pixels. An empty
  // view still gets a 1 x 1 image.
  int w = std::max(1, int(std::ceil(bounds_.width() * scale)));
  int h = std::max(1, int(std::ceil(bounds_.height() * scale)));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(scale, scale);
    // Puts the bounds origin at pixel (0, 0), so a scrolled view shows its visible part.
    painter.translate(-bounds_.x(), -bounds_.y());
    renderSubtree(painter);
  }
  // Set only after painting: QPainter applies an image's pixel ratio by itself, which would add to
  // the scale above.
  image.setDevicePixelRatio(scale);
  return image;
}

// Paints in stacking order and returns true on reaching stopAt, which is not painted itself. The
// callers stop on true, so the result holds what lies behind stopAt.
bool View::renderSubtree(QPainter& painter, const View* stopAt) {
  if (this == stopAt) return true;
  if (maskView_) return MaskEffect::renderMasked(*this, painter, stopAt);
  return renderContent(painter, stopAt);
}

bool View::renderContent(QPainter& painter, const View* stopAt) {
  paintSelf(painter);
  painter.save();
  if (clipsToBounds_) painter.setClipPath(shape(), Qt::IntersectClip);
  bool reached = false;
  for (View* child : subviews_) {
    // The item's opacity and geometry are what is shown (the presentation while animating).
    if (child->hidden_ || child->opacity() <= 0) {
      if (stopAt && stopAt->isDescendantOfView(child)) break;  // nothing of it shows
      continue;
    }
    painter.save();
    // Opacity multiplies down the tree: a child at 0.5 inside a parent at 0.5 is painted at 0.25.
    painter.setOpacity(painter.opacity() * child->opacity());
    QTransform toParent = child->QGraphicsItem::transform() *
                          QTransform::fromTranslate(child->pos().x(), child->pos().y());
    painter.setTransform(toParent, true);
    reached = child->renderSubtree(painter, stopAt);
    painter.restore();
    if (reached) break;
  }
  painter.restore();
  return reached;
}

void View::animate(Duration duration, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
  ViewAnimator::shared().animate(duration, Duration::zero(), kViewAnimationOptionNone, changes,
                                 std::move(completion));
}

void View::animate(Duration duration, Duration delay, unsigned options,
                   const std::function<void()>& changes, std::function<void(bool)> completion) {
  ViewAnimator::shared().animate(duration, delay, options, changes, std::move(completion));
}

void View::modifyAnimations(double repeatCount, bool autoreverses,
                            const std::function<void()>& changes) {
  ViewAnimator::shared().modifyAnimations(repeatCount, autoreverses, changes);
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
  ViewAnimator::shared().performWithoutAnimation(changes);
}

void View::removeAllAnimations() { ViewAnimator::shared().removeAllAnimations(*this); }

// --- Debugging ------------------------------------------------------------------------------

std::string View::className() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle() allocates with malloc(), hence std::free as the deleter. If it fails, the
  // mangled name is used; otherwise the text after the last "::" is kept, so
  // "ovra::platform::View" gives "View".
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace ovra::platform
