#include "platform/ui/ViewAnimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

// A stale frame timer (its queue was replaced under the same address) is restarted after this.
constexpr Duration kOverdueFrame = std::chrono::seconds(1);

double mix(double a, double b, double t) { return a + (b - a) * t; }

QPointF mix(const QPointF& a, const QPointF& b, double t) {
  return {mix(a.x(), b.x(), t), mix(a.y(), b.y(), t)};
}

QSizeF mix(const QSizeF& a, const QSizeF& b, double t) {
  return {mix(a.width(), b.width(), t), mix(a.height(), b.height(), t)};
}

// An invalid colour is clear: fading it in or out changes only the alpha of the other one.
QColor mix(QColor a, QColor b, double t) {
  if (!a.isValid() && !b.isValid()) return {};
  if (!a.isValid()) {
    a = b;
    a.setAlphaF(0);
  }
  if (!b.isValid()) {
    b = a;
    b.setAlphaF(0);
  }
  return QColor::fromRgbF(float(mix(a.redF(), b.redF(), t)), float(mix(a.greenF(), b.greenF(), t)),
                          float(mix(a.blueF(), b.blueF(), t)),
                          float(mix(a.alphaF(), b.alphaF(), t)));
}

// An affine transform as scale, shear, rotation and translation, so that a rotation
// interpolates through the angles between instead of through a collapsed matrix.
struct TransformParts {
  double sx, sy, shear, angle, dx, dy;
};

TransformParts decompose(const QTransform& m) {
  TransformParts p{};
  p.sx = std::hypot(m.m11(), m.m12());
  p.angle = std::atan2(m.m12(), m.m11());
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  p.shear = m.m21() * c + m.m22() * s;
  p.sy = -m.m21() * s + m.m22() * c;
  p.dx = m.dx();
  p.dy = m.dy();
  return p;
}

QTransform compose(const TransformParts& p) {
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  return QTransform(p.sx * c, p.sx * s, p.shear * c - p.sy * s, p.shear * s + p.sy * c, p.dx, p.dy);
}

QTransform mix(const QTransform& a, const QTransform& b, double t) {
  TransformParts from = decompose(a), to = decompose(b);
  double turn = to.angle - from.angle;
  // The short way round, as the original platform turns.
  if (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
  if (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
  return compose({mix(from.sx, to.sx, t), mix(from.sy, to.sy, t), mix(from.shear, to.shear, t),
                  from.angle + turn * t, mix(from.dx, to.dx, t), mix(from.dy, to.dy, t)});
}

template <class T>
T mixValue(const std::variant<QPointF, QSizeF, QTransform, double, QColor>& from, const T& to,
           double t) {
  const T* start = std::get_if<T>(&from);
  return start ? mix(*start, to, t) : to;
}

}  // namespace

ViewAnimator& ViewAnimator::shared() {
  static ViewAnimator instance;
  return instance;
}

// --- Blocks ---------------------------------------------------------------------------------

void ViewAnimator::animate(Duration duration, Duration delay, unsigned options,
                           const std::function<void()>& changes,
                           std::function<void(bool)> completion) {
  dropIfQueueChanged();
  Block block{std::max(duration, Duration::zero()),
              std::max(delay, Duration::zero()),
              AnimationCurve::fromOptions(options),
              options,
              true,
              std::make_shared<Transaction>()};
  if (!blocks_.empty()) {
    const Block& outer = blocks_.back();
    block.enabled = outer.enabled;
    if (!(options & kViewAnimationOptionOverrideInheritedDuration)) block.duration = outer.duration;
    if (!(options & kViewAnimationOptionOverrideInheritedCurve)) block.curve = outer.curve;
  }
  if (block.duration <= Duration::zero() && block.delay <= Duration::zero()) block.enabled = false;
  block.transaction->completion = std::move(completion);
  block.transaction->allowsInteraction = options & kViewAnimationOptionAllowUserInteraction;
  runBlock(std::move(block), changes);
}

void ViewAnimator::performWithoutAnimation(const std::function<void()>& changes) {
  Block block{Duration::zero(),
              Duration::zero(),
              AnimationCurve::linear(),
              0,
              false,
              std::make_shared<Transaction>()};
  runBlock(std::move(block), changes);
}

void ViewAnimator::runBlock(Block block, const std::function<void()>& changes) {
  std::shared_ptr<Transaction> transaction = block.transaction;
  blocks_.push_back(std::move(block));
  {
    // Pops the block however changes leaves, so later changes never animate by accident.
    struct Pop {
      std::vector<Block>& blocks;
      ~Pop() { blocks.pop_back(); }
    } pop{blocks_};
    if (changes) changes();
  }
  transaction->closed = true;
  completeIfDone(transaction);
  scheduleFrame();
}

// --- Recording changes ----------------------------------------------------------------------

void ViewAnimator::willChange(View& view, AnimatedProperty property) {
  if (blocks_.empty() || !blocks_.back().enabled) return;
  const Block& block = blocks_.back();
  Track& track = tracks_[&view];
  std::optional<Animation>& slot = track.properties[static_cast<std::size_t>(property)];
  // A property set twice in one block keeps where it started.
  if (slot && slot->transaction == block.transaction) return;
  const bool fromShown = slot && (block.options & kViewAnimationOptionBeginFromCurrentState);
  Value from = fromShown ? presentationValue(view, property) : modelValue(view, property);
  if (slot) end(slot, false);
  MainQueue& queue = MainQueue::current();
  queue_ = &queue;
  slot = Animation{std::move(from), queue.now() + block.delay, block.duration, block.curve,
                   block.transaction};
  ++block.transaction->running;
  if (!view.presentation_) view.setPresentation(compute(view, track, queue.now()));
}

void ViewAnimator::end(std::optional<Animation>& slot, bool finished) {
  std::shared_ptr<Transaction> transaction = std::move(slot->transaction);
  slot.reset();
  --transaction->running;
  if (!finished) transaction->interrupted = true;
  completeIfDone(transaction);
}

void ViewAnimator::completeIfDone(const std::shared_ptr<Transaction>& transaction) {
  if (!transaction->closed || transaction->running > 0 || !transaction->completion) return;
  // Always later on the queue: completions may start blocks or remove views, which must not
  // happen inside a setter, a removal or a frame.
  MainQueue::current().post([completion = std::move(transaction->completion),
                             finished = !transaction->interrupted] { completion(finished); });
  transaction->completion = nullptr;
}

// --- Presentation ---------------------------------------------------------------------------

ViewAnimator::Value ViewAnimator::valueOf(const View::Presentation& shown,
                                          AnimatedProperty property) {
  switch (property) {
    case AnimatedProperty::Center:
      return shown.center;
    case AnimatedProperty::BoundsOrigin:
      return shown.bounds.topLeft();
    case AnimatedProperty::BoundsSize:
      return shown.bounds.size();
    case AnimatedProperty::Transform:
      return shown.transform;
    case AnimatedProperty::Alpha:
      return shown.alpha;
    case AnimatedProperty::Background:
      return shown.backgroundColor;
  }
  return 0.0;
}

ViewAnimator::Value ViewAnimator::modelValue(const View& view, AnimatedProperty property) {
  View::Presentation model;
  model.center = view.center_;
  model.bounds = view.bounds_;
  model.transform = view.transform_;
  model.alpha = view.alpha_;
  model.backgroundColor = view.backgroundColor_;
  return valueOf(model, property);
}

ViewAnimator::Value ViewAnimator::presentationValue(const View& view,
                                                    AnimatedProperty property) const {
  auto it = tracks_.find(const_cast<View*>(&view));
  if (it == tracks_.end()) return modelValue(view, property);
  return valueOf(compute(view, it->second, MainQueue::current().now()), property);
}

double ViewAnimator::progress(const Animation& animation, TimePoint now) {
  if (now < animation.begin) return 0;  // delayed: the start value shows until it begins
  if (animation.duration <= Duration::zero()) return 1;
  const double elapsed = std::chrono::duration<double>(now - animation.begin).count() /
                         std::chrono::duration<double>(animation.duration).count();
  return animation.curve.valueAt(elapsed);
}

View::Presentation ViewAnimator::compute(const View& view, const Track& track,
                                         TimePoint now) const {
  bool blocks = false;
  // One property as shown at now: its model value unless it animates.
  auto shown = [&]<class T>(AnimatedProperty property, const T& model) -> T {
    const auto& slot = track.properties[static_cast<std::size_t>(property)];
    if (!slot) return model;
    blocks = blocks || !slot->transaction->allowsInteraction;
    return mixValue(slot->from, model, progress(*slot, now));
  };
  View::Presentation p;
  p.center = shown(AnimatedProperty::Center, view.center_);
  const QPointF origin = shown(AnimatedProperty::BoundsOrigin, view.bounds_.topLeft());
  const QSizeF size = shown(AnimatedProperty::BoundsSize, view.bounds_.size());
  p.bounds = QRectF(origin, size.expandedTo(QSizeF(0, 0)));
  p.transform = shown(AnimatedProperty::Transform, view.transform_);
  p.alpha = std::clamp(shown(AnimatedProperty::Alpha, view.alpha_), 0.0, 1.0);
  p.backgroundColor = shown(AnimatedProperty::Background, view.backgroundColor_);
  p.blocksTouches = blocks;
  return p;
}

void ViewAnimator::refresh(const View& view) {
  auto it = tracks_.find(const_cast<View*>(&view));
  if (it == tracks_.end()) return;
  it->first->setPresentation(compute(view, it->second, MainQueue::current().now()));
}

void ViewAnimator::updatePresentations() {
  if (tracks_.empty()) return;
  const TimePoint now = MainQueue::current().now();
  for (auto& [view, track] : tracks_) view->setPresentation(compute(*view, track, now));
}

std::size_t ViewAnimator::runningAnimationCount() const {
  std::size_t count = 0;
  for (const auto& [view, track] : tracks_) {
    for (const auto& slot : track.properties) count += slot ? 1 : 0;
  }
  return count;
}

// --- Frames ---------------------------------------------------------------------------------

void ViewAnimator::tick() {
  frameScheduled_ = false;
  const TimePoint now = MainQueue::current().now();
  std::vector<View*> done;
  for (auto& [view, track] : tracks_) {
    bool running = false;
    for (auto& slot : track.properties) {
      if (!slot) continue;
      if (now >= slot->begin + slot->duration) {
        end(slot, true);
      } else {
        running = true;
      }
    }
    if (!running) {
      done.push_back(view);
      continue;
    }
    view->setPresentation(compute(*view, track, now));
  }
  for (View* view : done) {
    tracks_.erase(view);
    view->clearPresentation();
  }
  scheduleFrame();
}

void ViewAnimator::scheduleFrame() {
  if (tracks_.empty()) {
    frameTimer_.cancel();
    frameScheduled_ = false;
    return;
  }
  MainQueue& queue = MainQueue::current();
  const TimePoint now = queue.now();
  // The next frame, or sooner when an animation ends before it, so that it ends on time.
  TimePoint next = now + kFrameInterval;
  for (const auto& [view, track] : tracks_) {
    for (const auto& slot : track.properties) {
      if (slot) next = std::min(next, std::max(now, slot->begin + slot->duration));
    }
  }
  const bool current = frameScheduled_ && queue_ == &queue && frameTimer_.isActive() &&
                       frameAt_ <= next && now - frameAt_ < kOverdueFrame;
  if (current) return;
  frameTimer_.cancel();
  queue_ = &queue;
  frameAt_ = next;
  frameScheduled_ = true;
  frameTimer_ = queue.after(next - now, [this] { tick(); });
}

// --- Leaving ----------------------------------------------------------------------------------

void ViewAnimator::stopTrack(Track& track) {
  for (auto& slot : track.properties) {
    if (slot) end(slot, false);
  }
}

void ViewAnimator::viewWillLeaveTree(View& root) {
  if (tracks_.empty()) return;
  std::vector<View*> leaving;
  for (auto& [view, track] : tracks_) {
    if (view->isDescendantOfView(&root)) leaving.push_back(view);
  }
  if (leaving.empty()) return;
  for (View* view : leaving) {
    stopTrack(tracks_[view]);
    tracks_.erase(view);
    view->clearPresentation();
  }
  scheduleFrame();
}

void ViewAnimator::viewDestroyed(View& view) {
  auto it = tracks_.find(&view);
  if (it == tracks_.end()) return;
  stopTrack(it->second);
  tracks_.erase(it);
  if (tracks_.empty()) scheduleFrame();
}

void ViewAnimator::dropIfQueueChanged() {
  if (tracks_.empty() || queue_ == &MainQueue::current()) return;
  resetForTesting();
}

void ViewAnimator::resetForTesting() {
  auto tracks = std::move(tracks_);
  tracks_.clear();
  for (auto& [view, track] : tracks) {
    for (auto& slot : track.properties) {
      if (slot) slot->transaction->completion = nullptr;
    }
    view->clearPresentation();
  }
  frameTimer_.cancel();
  frameTimer_ = Timer();
  frameScheduled_ = false;
  queue_ = nullptr;
}

}  // namespace ovra::platform
