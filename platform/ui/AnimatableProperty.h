// A property that a view subclass makes animatable, beside the built-in center, bounds,
// transform, alpha and background colour: set inside View::animate, it takes its new value at
// once while what is drawn moves there on the main queue's clock, with the block's duration,
// curve, delay, repeat and autoreverse. The view owns it as a member and names how values mix.
//
//   class Ring : public View {
//     AnimatableProperty<double> progress_{*this, 0.0};   // mixes with interpolate()
//     void draw(QPainter& p) override { drawArc(p, progress_.presentation()); }
//    public:
//     void setProgress(double v) { progress_.set(v); }
//   };
//   View::animate(300ms, [&] { ring->setProgress(1); });
#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <optional>
#include <utility>

#include "platform/ui/Interpolation.h"

namespace ovra::platform {

class View;

// What ViewAnimator sees of an animatable property: the type-erased half.
class AnimatableSlot {
 public:
  AnimatableSlot(const AnimatableSlot&) = delete;
  AnimatableSlot& operator=(const AnimatableSlot&) = delete;

  View& owner() const { return owner_; }
  bool isAnimating() const { return animating_; }

 protected:
  explicit AnimatableSlot(View& owner) : owner_(owner) {}
  // Ends a running animation of this property (its block completes unfinished).
  ~AnimatableSlot();

  // Around a model change: starts the animation inside a block, then retargets what is drawn.
  void willChange();
  void didChange();
  // The value shown now, as the animator computes it (the model value when not animating).
  std::any presentationValue() const;

 private:
  friend class ViewAnimator;

  virtual std::any modelValue() const = 0;
  // The model value mixed with from: fraction 0 gives from, 1 the model value.
  virtual std::any valueAt(const std::any& from, double fraction) const = 0;
  // What is drawn from now on; nullptr shows the model value.
  virtual void show(const std::any* value) = 0;

  View& owner_;
  bool animating_ = false;
};

// Types that interpolate() knows (Interpolation.h, or an overload found with the type).
template <class T>
concept Interpolatable = requires(const T& value, double fraction) {
  { interpolate(value, value, fraction) } -> std::convertible_to<T>;
};

template <class T>
class AnimatableProperty final : public AnimatableSlot {
 public:
  using Mix = std::function<T(const T& from, const T& to, double fraction)>;

  // mix defaults to interpolate(); a type without one jumps to its new value unless given a
  // mix. didShow runs whenever what is drawn changes; the default redraws the owner. willShow,
  // when given, runs just before (a value the drawn bounds depend on).
  AnimatableProperty(View& owner, T initial, Mix mix = {}, std::function<void()> didShow = {},
                     std::function<void()> willShow = {})
      : AnimatableSlot(owner),
        model_(std::move(initial)),
        mix_(mix ? std::move(mix) : defaultMix()),
        didShow_(std::move(didShow)),
        willShow_(std::move(willShow)) {}

  const T& value() const { return model_; }
  void set(T value) {
    willChange();
    if (willShow_) willShow_();
    model_ = std::move(value);
    didChange();
    redraw();
  }
  // What is drawn now (the model value when nothing animates it).
  T presentation() const {
    if (!isAnimating()) return model_;
    std::any shown = presentationValue();
    const T* typed = std::any_cast<T>(&shown);
    return typed ? *typed : model_;
  }

 private:
  static Mix defaultMix() {
    if constexpr (Interpolatable<T>) {
      return [](const T& from, const T& to, double fraction) {
        return interpolate(from, to, fraction);
      };
    } else {
      return {};
    }
  }
  std::any modelValue() const override { return model_; }
  std::any valueAt(const std::any& from, double fraction) const override {
    const T* start = std::any_cast<T>(&from);
    return start && mix_ ? mix_(*start, model_, fraction) : model_;
  }
  void show(const std::any* value) override {
    const T* typed = value ? std::any_cast<T>(value) : nullptr;
    std::optional<T> next = typed ? std::optional<T>(*typed) : std::nullopt;
    if constexpr (std::equality_comparable<T>) {
      if (next == shown_) return;
    }
    if (willShow_) willShow_();
    shown_ = std::move(next);
    redraw();
  }
  void redraw();

  T model_;
  std::optional<T> shown_;
  Mix mix_;
  std::function<void()> didShow_;
  std::function<void()> willShow_;
};

// Calls through View, which this header only forward-declares.
void redrawAnimatableOwner(View& owner);

template <class T>
void AnimatableProperty<T>::redraw() {
  if (didShow_) {
    didShow_();
  } else {
    redrawAnimatableOwner(owner());
  }
}

}  // namespace ovra::platform
