// Runs the animations that View::animate starts. Inside an animation block every change of a
// view's center, bounds, transform, alpha or background colour, and of the animatable
// properties views declare (AnimatableProperty), takes its model value at once and records
// where its presentation (what is drawn) starts; the presentation then moves to the model over
// the block's duration on the main queue's clock, once or repeated, forwards or back and forth,
// with a frame timer (about 60 Hz) that exists only while something animates. Process-wide;
// views reach it through View's setters and View::animate, tests through shared().
#pragma once

#include <any>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/AnimationCurve.h"
#include "platform/ui/View.h"

namespace ovra::platform {

class AnimatableSlot;

// The animatable parts of a view; bounds origin and size animate separately so that scrolling
// (origin) does not disturb a running size change.
enum class AnimatedProperty : int {
  Center,
  BoundsOrigin,
  BoundsSize,
  Transform,
  Alpha,
  Background
};

class ViewAnimator {
 public:
  static ViewAnimator& shared();

  // Runs changes as one animation block; completion(finished) runs once on the main queue
  // after every animation of the block ended (finished false when one was cut short).
  void animate(Duration duration, Duration delay, unsigned options,
               const std::function<void()>& changes, std::function<void(bool)> completion);
  // Inside a block: the animations changes starts run repeatCount cycles (fractions allowed,
  // infinity for ever), each cycle going back again when autoreverses. Outside a block the
  // changes happen at once.
  void modifyAnimations(double repeatCount, bool autoreverses,
                        const std::function<void()>& changes);
  // Runs changes with animations off, also inside an enclosing animation block.
  void performWithoutAnimation(const std::function<void()>& changes);
  // Ends every animation of view at once (completions report unfinished); it shows its model.
  void removeAllAnimations(View& view);

  // --- Hooks from View and AnimatableProperty ---------------------------------------------
  // Before property changes on view: inside a block, starts (or supersedes) its animation.
  void willChange(View& view, AnimatedProperty property);
  void willChange(AnimatableSlot& slot);
  // The model of an animating view or property changed: recomputes what it shows now.
  void refresh(const View& view);
  void refresh(AnimatableSlot& slot);
  // What slot shows now (its model value when it does not animate).
  std::any presentationValue(const AnimatableSlot& slot) const;
  // view and its descendants leave their tree: their animations end, cut short.
  void viewWillLeaveTree(View& view);
  // view is being destroyed: forgets it without touching it.
  void viewDestroyed(View& view);
  // slot is being destroyed: its animation ends, cut short.
  void slotDestroyed(AnimatableSlot& slot);

  // Brings every animating view's presentation up to the queue's clock (before rendering).
  void updatePresentations();

  // --- Tests ------------------------------------------------------------------------------
  std::size_t runningAnimationCount() const;
  bool isFrameScheduled() const { return frameScheduled_; }
  // Drops every animation without calling completions (a new test, a new queue).
  void resetForTesting();

  static constexpr Duration kFrameInterval = std::chrono::nanoseconds(16'666'667);

 private:
  using Value = std::variant<QPointF, QSizeF, QTransform, double, QColor>;
  static constexpr std::size_t kPropertyCount = 6;

  struct Transaction {
    std::function<void(bool)> completion;
    int running = 0;
    bool interrupted = false;
    bool allowsInteraction = false;
    bool closed = false;  // the block has returned
  };
  // When and how one property moves.
  struct Timing {
    TimePoint begin;
    Duration duration;
    AnimationCurve curve;
    double repeatCount;  // cycles; infinity repeats for ever
    bool autoreverses;
    std::shared_ptr<Transaction> transaction;
  };
  struct Animation {
    Value from;
    Timing timing;
  };
  struct CustomAnimation {
    AnimatableSlot* slot;
    std::any from;
    Timing timing;
  };
  struct Track {
    std::array<std::optional<Animation>, kPropertyCount> properties;
    std::vector<CustomAnimation> custom;
  };
  struct Block {
    Duration duration;
    Duration delay;
    AnimationCurve curve;
    unsigned options;
    bool enabled;
    double repeatCount;
    bool autoreverses;
    std::shared_ptr<Transaction> transaction;
  };

  ViewAnimator() = default;

  void runBlock(Block block, const std::function<void()>& changes);
  // Runs changes with block innermost.
  void runInside(Block block, const std::function<void()>& changes);
  // A new timing for a property changed in the innermost block.
  Timing startTiming(const Block& block, TimePoint now) const;
  void finish(std::shared_ptr<Transaction> transaction, bool finished);
  void completeIfDone(const std::shared_ptr<Transaction>& transaction);
  void stopTrack(Track& track, bool showModel);
  static bool isOver(const Timing& timing, TimePoint now);
  static TimePoint endOf(const Timing& timing);
  // Fraction of the change shown at now.
  static double progress(const Timing& timing, TimePoint now);
  // What view shows at now.
  View::Presentation compute(const View& view, const Track& track, TimePoint now) const;
  static std::any customValue(const CustomAnimation& animation, TimePoint now);
  CustomAnimation* findCustom(const AnimatableSlot& slot);
  const CustomAnimation* findCustom(const AnimatableSlot& slot) const;
  void tick();
  void scheduleFrame();
  void dropIfQueueChanged();
  // One property of what a view shows (or would show without animations).
  static Value valueOf(const View::Presentation& shown, AnimatedProperty property);
  static Value modelValue(const View& view, AnimatedProperty property);
  Value presentationValue(const View& view, AnimatedProperty property) const;

  std::unordered_map<View*, Track> tracks_;
  std::vector<Block> blocks_;
  Timer frameTimer_;
  bool frameScheduled_ = false;
  TimePoint frameAt_{};
  MainQueue* queue_ = nullptr;  // the queue the running animations and the timer belong to
};

}  // namespace ovra::platform
