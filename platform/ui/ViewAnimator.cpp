/*
 * Animates views by keeping, for each view, a track with the start value and timing of everything
 * that moves, while the end value stays in the view itself as its model value. animate() pushes a
 * block; inside it willChange() captures the old value, so it has to run before the model is
 * overwritten. From then on compute() mixes start and model by the elapsed time, and tick() writes
 * the result into the view's presentation, ends what is over and books the next frame through
 * scheduleFrame(). A transaction shared by a block's animations counts them and posts the
 * completion once the block has closed and the count is zero.
 */
#include "platform/ui/ViewAnimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/AnimatableProperty.h"
#include "platform/ui/Interpolation.h"
#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

// A stale frame timer (its queue was replaced under the same address) is restarted after this.
constexpr Duration kOverdueFrame = std::chrono::seconds(1);
constexpr double kForever = std::numeric_limits<double>::infinity();

// The start value has to hold the same type as the model value. If it holds another, the model
// value is returned unmixed.
template <class T>
T mixValue(const std::variant<QPointF, QSizeF, QTransform, double, QColor>& from, const T& to,
           double t) {
  const T* start = std::get_if<T>(&from);
  return start ? interpolate(*start, to, t) : to;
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
  // Must come before new animations are recorded, so that start times read from one queue's clock
  // are not compared with another's.
  dropIfQueueChanged();
  Block block{std::max(duration, Duration::zero()),
              std::max(delay, Duration::zero()),
              AnimationCurve::fromOptions(options),
              options,
              true,
              (options & kViewAnimationOptionRepeat) ? kForever : 1.0,
              bool(options & kViewAnimationOptionAutoreverse),
              std::make_shared<Transaction>()};
  // A nested block takes over duration and curve unless overridden, but its delay stays its own.
  // Inside a 0.3 s block, an inner 0.1 s block without the override option runs for 0.3 s. Giving
  // either repeat or autoreverse makes both settings the inner block's own. Because enabled is
  // inherited too, a block nested in performWithoutAnimation() does not animate.
  if (!blocks_.empty()) {
    const Block& outer = blocks_.back();
    block.enabled = outer.enabled;
    if (!(options & kViewAnimationOptionOverrideInheritedDuration)) block.duration = outer.duration;
    if (!(options & kViewAnimationOptionOverrideInheritedCurve)) block.curve = outer.curve;
    if (!(options & (kViewAnimationOptionRepeat | kViewAnimationOptionAutoreverse))) {
      block.repeatCount = outer.repeatCount;
      block.autoreverses = outer.autoreverses;
    }
  }
  // Tested after inheritance, so a zero duration that was replaced by the outer one still
  // animates. Zero duration with a delay stays enabled: the old value shows until the delay has
  // passed, then the view jumps.
  if (block.duration <= Duration::zero() && block.delay <= Duration::zero()) block.enabled = false;
  block.transaction->completion = std::move(completion);
  block.transaction->allowsInteraction = options & kViewAnimationOptionAllowUserInteraction;
  runBlock(std::move(block), changes);
}

// Runs changes under a copy of the innermost block that differs only in its repeat settings. It
// goes through runInside() and not runBlock(), because the shared transaction may be closed only
// by the enclosing block.
void ViewAnimator::modifyAnimations(double repeatCount, bool autoreverses,
                                    const std::function<void()>& changes) {
  if (blocks_.empty() || !blocks_.back().enabled) {
    if (changes) changes();
    return;
  }
  Block block = blocks_.back();  // same transaction: the enclosing completion waits for these
  // Zero, negative and NaN counts all fail this comparison and become one cycle.
  block.repeatCount = repeatCount > 0 ? repeatCount : 1.0;
  block.autoreverses = autoreverses;
  runInside(std::move(block), changes);
}

// Pushes a disabled block, which makes willChange() return early. An animation already running on
// a changed property is not ended: it keeps its start and timing and heads for the new model
// value.
void ViewAnimator::performWithoutAnimation(const std::function<void()>& changes) {
  Block block{Duration::zero(),
              Duration::zero(),
              AnimationCurve::linear(),
              0,
              false,
              1.0,
              false,
              std::make_shared<Transaction>()};
  runBlock(std::move(block), changes);
}

void ViewAnimator::runInside(Block block, const std::function<void()>& changes) {
  blocks_.push_back(std::move(block));
  // Pops the block however changes leaves, so later changes never animate by accident.
  struct Pop {
    std::vector<Block>& blocks;
    ~Pop() { blocks.pop_back(); }
  } pop{blocks_};
  if (changes) changes();
}

// Keeps its own reference to the transaction, since the block is moved onto the stack and popped
// before the transaction is closed. Closing only after changes has returned stops the completion
// from firing midway, when the count can drop to zero between two changes. A block that started
// nothing completes right here, reported as finished.
void ViewAnimator::runBlock(Block block, const std::function<void()>& changes) {
  std::shared_ptr<Transaction> transaction = block.transaction;
  runInside(std::move(block), changes);
  transaction->closed = true;
  completeIfDone(transaction);
  scheduleFrame();
}

// --- Recording changes ----------------------------------------------------------------------

ViewAnimator::Timing ViewAnimator::startTiming(const Block& block, TimePoint now) const {
  // The delay is folded into the begin time, so the rest of the timing code needs only begin and
  // duration.
  return Timing{now + block.delay, block.duration,     block.curve,
                block.repeatCount, block.autoreverses, block.transaction};
}

// Records where a property starts. The setter must call this before writing the new value, because
// the start is normally read from the model. Outside an enabled block nothing is recorded.
void ViewAnimator::willChange(View& view, AnimatedProperty property) {
  if (blocks_.empty() || !blocks_.back().enabled) return;
  const Block& block = blocks_.back();
  Track& track = tracks_[&view];
  std::optional<Animation>& slot = track.properties[static_cast<std::size_t>(property)];
  // A property set twice in one block keeps where it started.
  if (slot && slot->timing.transaction == block.transaction) return;
  // Example: alpha animates linearly from 0 to 1 and is halfway when a new block sets it to 0.
  // With BeginFromCurrentState the new animation starts at the shown 0.5, otherwise at the model
  // value 1.
  const bool fromShown = slot && (block.options & kViewAnimationOptionBeginFromCurrentState);
  Value from = fromShown ? presentationValue(view, property) : modelValue(view, property);
  // The transaction is moved out before the slot is emptied, as finish() still needs it. The older
  // block's completion will report unfinished.
  if (slot) {
    auto superseded = std::move(slot->timing.transaction);
    slot.reset();
    finish(std::move(superseded), false);
  }
  MainQueue& queue = MainQueue::current();
  queue_ = &queue;
  slot = Animation{std::move(from), startTiming(block, queue.now())};
  ++block.transaction->running;
  // Gives the view a presentation while the model still has its old value, so that drawing does
  // not jump to the end value before the first frame.
  if (!view.presentation_) view.setPresentation(compute(view, track, queue.now()));
}

// The same recording for a slot, which is found in the view's custom list by its address. The
// start value is taken before the superseded entry is erased, since customValue() reads that
// entry.
void ViewAnimator::willChange(AnimatableSlot& slot) {
  if (blocks_.empty() || !blocks_.back().enabled) return;
  const Block& block = blocks_.back();
  View& view = slot.owner();
  Track& track = tracks_[&view];
  MainQueue& queue = MainQueue::current();
  const TimePoint now = queue.now();
  auto running = std::find_if(track.custom.begin(), track.custom.end(),
                              [&](const CustomAnimation& a) { return a.slot == &slot; });
  const bool found = running != track.custom.end();
  if (found && running->timing.transaction == block.transaction) return;
  const bool fromShown = found && (block.options & kViewAnimationOptionBeginFromCurrentState);
  std::any from = fromShown ? customValue(*running, now) : slot.modelValue();
  if (found) {
    auto superseded = std::move(running->timing.transaction);
    track.custom.erase(running);
    finish(std::move(superseded), false);
  }
  queue_ = &queue;
  track.custom.push_back(CustomAnimation{&slot, std::move(from), startTiming(block, now)});
  ++block.transaction->running;
  slot.animating_ = true;
  // A view whose only animation is a slot gets a presentation as well; it carries the touch
  // blocking flag and makes isAnimating() true.
  if (!view.presentation_) view.setPresentation(compute(view, track, now));
}

// Must be called exactly once for each recorded animation, after its entry has been emptied or
// erased, or the running count no longer matches the tracks. One interruption marks the whole
// transaction as unfinished.
void ViewAnimator::finish(std::shared_ptr<Transaction> transaction, bool finished) {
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
  // A moved-from std::function has an unspecified state, so it is cleared explicitly; the check
  // above then keeps the completion from being posted twice.
  transaction->completion = nullptr;
}

// --- Timing ---------------------------------------------------------------------------------

TimePoint ViewAnimator::endOf(const Timing& timing) {
  // Checked before the repeat count, so that a zero duration that repeats for ever still ends at
  // its begin time.
  if (timing.duration <= Duration::zero()) return timing.begin;
  if (std::isinf(timing.repeatCount)) return TimePoint::max();
  // A leg is one run in one direction. With 0.5 s, a repeat count of 2 and autoreverse this gives
  // 4 legs, so the end is 2 s after begin.
  const double legs = timing.repeatCount * (timing.autoreverses ? 2 : 1);
  const auto length = std::chrono::duration<double>(timing.duration) * legs;
  return timing.begin + std::chrono::duration_cast<Duration>(length);
}

bool ViewAnimator::isOver(const Timing& timing, TimePoint now) { return now >= endOf(timing); }

double ViewAnimator::progress(const Timing& timing, TimePoint now) {
  if (now < timing.begin) return 0;  // delayed: the start value shows until it begins
  // Once over, progress is 1 even after an autoreversed run, whose last leg led back to the start;
  // the view therefore ends on its model value.
  if (timing.duration <= Duration::zero() || isOver(timing, now)) return 1;
  // Elapsed time in legs: a cycle is one leg forwards, and one back when it autoreverses.
  const double legs = std::chrono::duration<double>(now - timing.begin).count() /
                      std::chrono::duration<double>(timing.duration).count();
  // Example with 1 s legs and autoreverse, 1.25 s after begin: legs is 1.25, whole is 1 and within
  // is 0.25. An odd whole means a way back, so within becomes 0.75 before the curve is applied,
  // and the return retraces the forward leg.
  const double whole = std::floor(legs);
  double within = legs - whole;
  if (timing.autoreverses && std::fmod(whole, 2.0) == 1.0) within = 1 - within;
  return timing.curve.valueAt(within);
}

// --- Presentation ---------------------------------------------------------------------------

ViewAnimator::Value ViewAnimator::valueOf(const View::Presentation& shown,
                                          AnimatedProperty property) {
  // Each case returns the variant type that compute() later asks for through mixValue(), so the
  // two have to stay in step.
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

// Copies the model into a Presentation so that valueOf() serves both model and shown values.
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
  // A view without a track shows its model values.
  if (it == tracks_.end()) return modelValue(view, property);
  return valueOf(compute(view, it->second, MainQueue::current().now()), property);
}

View::Presentation ViewAnimator::compute(const View& view, const Track& track,
                                         TimePoint now) const {
  // Set as a side effect of the shown lambda below, so it is complete only after each property and
  // the custom list have been visited. A single animation that does not allow interaction is
  // enough to block touches.
  bool blocks = false;
  // One property as shown at now: its model value unless it animates.
  auto shown = [&]<class T>(AnimatedProperty property, const T& model) -> T {
    const auto& slot = track.properties[static_cast<std::size_t>(property)];
    if (!slot) return model;
    blocks = blocks || !slot->timing.transaction->allowsInteraction;
    // The end value is the live model value, not a stored copy. A property set outside a block
    // while it animates is thus retargeted without touching its track.
    return mixValue(slot->from, model, progress(slot->timing, now));
  };
  View::Presentation p;
  p.center = shown(AnimatedProperty::Center, view.center_);
  const QPointF origin = shown(AnimatedProperty::BoundsOrigin, view.bounds_.topLeft());
  const QSizeF size = shown(AnimatedProperty::BoundsSize, view.bounds_.size());
  // Sizes are raised to at least 0 and alpha is held within 0 to 1, in case mixing leads outside
  // those ranges.
  p.bounds = QRectF(origin, size.expandedTo(QSizeF(0, 0)));
  p.transform = shown(AnimatedProperty::Transform, view.transform_);
  p.alpha = std::clamp(shown(AnimatedProperty::Alpha, view.alpha_), 0.0, 1.0);
  p.backgroundColor = shown(AnimatedProperty::Background, view.backgroundColor_);
  for (const CustomAnimation& c : track.custom) {
    blocks = blocks || !c.timing.transaction->allowsInteraction;
  }
  p.blocksTouches = blocks;
  return p;
}

std::any ViewAnimator::customValue(const CustomAnimation& animation, TimePoint now) {
  return animation.slot->valueAt(animation.from, progress(animation.timing, now));
}

ViewAnimator::CustomAnimation* ViewAnimator::findCustom(const AnimatableSlot& slot) {
  return const_cast<CustomAnimation*>(std::as_const(*this).findCustom(slot));
}

const ViewAnimator::CustomAnimation* ViewAnimator::findCustom(const AnimatableSlot& slot) const {
  auto it = tracks_.find(&slot.owner());
  if (it == tracks_.end()) return nullptr;
  for (const CustomAnimation& c : it->second.custom) {
    if (c.slot == &slot) return &c;
  }
  return nullptr;
}

// Recomputes the shown state at the current time without waiting for the next frame. It does
// nothing for a view without a track.
void ViewAnimator::refresh(const View& view) {
  auto it = tracks_.find(const_cast<View*>(&view));
  if (it == tracks_.end()) return;
  it->first->setPresentation(compute(view, it->second, MainQueue::current().now()));
}

void ViewAnimator::refresh(AnimatableSlot& slot) {
  const CustomAnimation* animation = findCustom(slot);
  if (!animation) return;
  const std::any value = customValue(*animation, MainQueue::current().now());
  slot.show(&value);
}

std::any ViewAnimator::presentationValue(const AnimatableSlot& slot) const {
  const CustomAnimation* animation = findCustom(slot);
  return animation ? customValue(*animation, MainQueue::current().now()) : slot.modelValue();
}

// Brings what is shown up to the current time without ending animations; those past their end show
// their model value until tick() removes them.
void ViewAnimator::updatePresentations() {
  if (tracks_.empty()) return;
  const TimePoint now = MainQueue::current().now();
  // Collected first and shown after the loop, because a slot's redraw may start animations and so
  // change the map being walked.
  std::vector<std::pair<AnimatableSlot*, std::any>> shows;
  for (auto& [view, track] : tracks_) {
    view->setPresentation(compute(*view, track, now));
    for (const CustomAnimation& c : track.custom) shows.emplace_back(c.slot, customValue(c, now));
  }
  for (auto& [slot, value] : shows) slot->show(&value);
}

// Counts each animated property and each slot separately, so one view or block can contribute
// several. Delayed animations count too.
std::size_t ViewAnimator::runningAnimationCount() const {
  std::size_t count = 0;
  for (const auto& [view, track] : tracks_) {
    for (const auto& slot : track.properties) count += slot ? 1 : 0;
    count += track.custom.size();
  }
  return count;
}

// --- Frames ---------------------------------------------------------------------------------

void ViewAnimator::tick() {
  // The timer that led here has fired, so the flag is cleared to let scheduleFrame() arm a new
  // one.
  frameScheduled_ = false;
  // One time is used for the whole frame, which keeps animations that began together in step.
  const TimePoint now = MainQueue::current().now();
  std::vector<View*> done;
  std::vector<std::pair<View*, View::Presentation>> moved;
  // Shown after the walk: a property's redraw hook may start animations of its own.
  std::vector<std::pair<AnimatableSlot*, std::optional<std::any>>> shows;
  for (auto& [view, track] : tracks_) {
    bool running = false;
    for (auto& slot : track.properties) {
      if (!slot) continue;
      // Calling finish() during the walk does not disturb the map, since completions are only
      // posted to the queue.
      if (isOver(slot->timing, now)) {
        auto transaction = std::move(slot->timing.transaction);
        slot.reset();
        finish(std::move(transaction), true);
      } else {
        running = true;
      }
    }
    for (auto it = track.custom.begin(); it != track.custom.end();) {
      if (isOver(it->timing, now)) {
        auto transaction = std::move(it->timing.transaction);
        it->slot->animating_ = false;
        // An empty value marks a slot whose animation has ended; it reaches show() as a null
        // pointer below.
        shows.emplace_back(it->slot, std::nullopt);
        it = track.custom.erase(it);
        finish(std::move(transaction), true);
        continue;
      }
      running = true;
      shows.emplace_back(it->slot, customValue(*it, now));
      ++it;
    }
    if (!running) {
      done.push_back(view);
      continue;
    }
    moved.emplace_back(view, compute(*view, track, now));
  }
  // Tracks that are done leave the map before anything is shown, so a redraw that asks for the
  // presentation value gets the model value, and one that starts an animation gets a fresh track.
  for (View* view : done) tracks_.erase(view);
  for (auto& [view, presentation] : moved) view->setPresentation(presentation);
  for (View* view : done) view->clearPresentation();
  for (auto& [slot, value] : shows) slot->show(value ? &*value : nullptr);
  scheduleFrame();
}

// Books one timer for all tracks, or cancels it when none is left.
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
  auto consider = [&](const Timing& timing) {
    // An end that has already passed is raised to now, which keeps the timer's delay from going
    // negative. A repeat without end has the greatest time point and never shortens the wait.
    next = std::min(next, std::max(now, endOf(timing)));
  };
  for (const auto& [view, track] : tracks_) {
    for (const auto& slot : track.properties) {
      if (slot) consider(slot->timing);
    }
    for (const CustomAnimation& c : track.custom) consider(c.timing);
  }
  // A pending timer is kept if it belongs to this queue and is due no later than needed. Re-arming
  // it on each call would let a quick series of blocks push the frame back again and again.
  const bool current = frameScheduled_ && queue_ == &queue && frameTimer_.isActive() &&
                       frameAt_ <= next && now - frameAt_ < kOverdueFrame;
  if (current) return;
  frameTimer_.cancel();
  queue_ = &queue;
  frameAt_ = next;
  frameScheduled_ = true;
  frameTimer_ = queue.after(next - now, [this] { tick(); });
}

// --- Ending early ---------------------------------------------------------------------------

void ViewAnimator::stopTrack(Track& track, bool showModel) {
  // Ends everything in a track as unfinished. Callers take the track out of the map first, so the
  // redraws at the end find no trace of it.
  for (auto& slot : track.properties) {
    if (!slot) continue;
    auto transaction = std::move(slot->timing.transaction);
    slot.reset();
    finish(std::move(transaction), false);
  }
  auto custom = std::move(track.custom);
  track.custom.clear();
  // All flags are cleared and all transactions finished before the first show(), so a redraw does
  // not meet a slot that still claims to animate.
  for (CustomAnimation& c : custom) {
    c.slot->animating_ = false;
    finish(std::move(c.timing.transaction), false);
  }
  if (!showModel) return;
  for (CustomAnimation& c : custom) c.slot->show(nullptr);
}

void ViewAnimator::removeAllAnimations(View& view) {
  auto it = tracks_.find(&view);
  if (it == tracks_.end()) return;
  // Moved out before the erase, which destroys the map's entry and invalidates the iterator.
  Track track = std::move(it->second);
  tracks_.erase(it);
  stopTrack(track, true);
  view.clearPresentation();
  scheduleFrame();
}

// Ends the animations of root and of what hangs below it. It relies on the superview links, so it
// has to run before root is detached.
void ViewAnimator::viewWillLeaveTree(View& root) {
  if (tracks_.empty()) return;
  // A mask belongs to the tree of the view it masks.
  auto leaves = [&root](const View* view) {
    // Climbs to the top of the view's tree; if that is a mask, it goes on from the view it masks.
    // A label inside a mask thus leaves together with the masked view's superview.
    for (const View* v = view; v;) {
      const View* top = v;
      while (top != &root && top->superview_) top = top->superview_;
      if (top == &root) return true;
      v = top->maskedView_;
    }
    return false;
  };
  // Gathered first, because erasing from the map while looping over it would invalidate the loop.
  std::vector<View*> leaving;
  for (auto& [view, track] : tracks_) {
    if (leaves(view)) leaving.push_back(view);
  }
  if (leaving.empty()) return;
  for (View* view : leaving) {
    Track track = std::move(tracks_[view]);
    tracks_.erase(view);
    stopTrack(track, true);
    view->clearPresentation();
  }
  scheduleFrame();
}

// Passes false so that no slot of the dying view redraws, and leaves its presentation alone. While
// other tracks remain, the pending timer simply carries on for them.
void ViewAnimator::viewDestroyed(View& view) {
  auto it = tracks_.find(&view);
  if (it == tracks_.end()) return;
  Track track = std::move(it->second);
  tracks_.erase(it);
  stopTrack(track, false);
  if (tracks_.empty()) scheduleFrame();
}

// The slot is not asked to redraw, as it is going away. If this leaves the track empty, the next
// tick() finds nothing running in it, erases it and clears the view's presentation.
void ViewAnimator::slotDestroyed(AnimatableSlot& slot) {
  slot.animating_ = false;
  auto it = tracks_.find(&slot.owner());
  if (it == tracks_.end()) return;
  auto& custom = it->second.custom;
  auto found = std::find_if(custom.begin(), custom.end(),
                            [&](const CustomAnimation& c) { return c.slot == &slot; });
  if (found == custom.end()) return;
  auto transaction = std::move(found->timing.transaction);
  custom.erase(found);
  finish(std::move(transaction), false);
}

void ViewAnimator::dropIfQueueChanged() {
  if (tracks_.empty() || queue_ == &MainQueue::current()) return;
  resetForTesting();
}

// Returns views and slots to their model values. Unlike stopTrack() it discards the completions
// instead of posting them. dropIfQueueChanged() also uses it, so it does not run in tests alone.
void ViewAnimator::resetForTesting() {
  auto tracks = std::move(tracks_);
  tracks_.clear();
  for (auto& [view, track] : tracks) {
    for (auto& slot : track.properties) {
      if (slot) slot->timing.transaction->completion = nullptr;
    }
    for (CustomAnimation& c : track.custom) {
      c.timing.transaction->completion = nullptr;
      c.slot->animating_ = false;
      c.slot->show(nullptr);
    }
    view->clearPresentation();
  }
  frameTimer_.cancel();
  frameTimer_ = Timer();
  frameScheduled_ = false;
  queue_ = nullptr;
}

}  // namespace ovra::platform
