// A rectangular piece of the retained view tree, the platform's view:
// geometry, appearance, subviews, layout, hit testing, gestures and the responder chain.
// A view added with a unique_ptr is owned by its superview; a controller owns its root view.
//
//   auto* badge = parent->addSubview(std::make_unique<View>(QRectF(10, 10, 20, 20)));
//   badge->setBackgroundColor(Qt::red);
//   badge->setCornerRadius(10);
//
// Coordinates are points. A view's own coordinate system is its bounds (origin = top-left,
// usually 0,0; scroll views move it). frame is in the superview's bounds coordinates: with a
// transform it is the transformed bounding box, and setting it keeps the transform and sizes
// the bounds so that their box becomes that frame (a quarter turn swaps the sides).
// Subclasses draw in draw(), lay out subviews in layoutSubviews(), may override pointInside()
// / hitTest() (returning nullptr passes the touch on to views below) and debugDescription()
// (extra text for the test driver's tree dump, e.g. a label's text).
// Non-View QGraphicsItems parented to a view (e.g. a text item) are deleted by Qt with it.
#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

class QPainter;

namespace ovra::platform {

class GestureRecognizer;
class ViewController;
class Window;

// How a view follows its superview's size changes (its autoresizing mask).
enum AutoresizingMask : unsigned {
  kAutoresizingNone = 0,
  kAutoresizingFlexibleLeftMargin = 1u << 0,
  kAutoresizingFlexibleWidth = 1u << 1,
  kAutoresizingFlexibleRightMargin = 1u << 2,
  kAutoresizingFlexibleTopMargin = 1u << 3,
  kAutoresizingFlexibleHeight = 1u << 4,
  kAutoresizingFlexibleBottomMargin = 1u << 5,
};

// Options of View::animate, with the platform's bit values (a keyboard curve c from
// a notification becomes the options c << 16).
enum ViewAnimationOptions : unsigned {
  kViewAnimationOptionNone = 0,
  // Animating views keep getting touches (otherwise hit testing skips them until the end).
  kViewAnimationOptionAllowUserInteraction = 1u << 1,
  // Start from what is shown now instead of the previous model value.
  kViewAnimationOptionBeginFromCurrentState = 1u << 2,
  // Runs for ever (until superseded or removed; the completion then reports unfinished).
  kViewAnimationOptionRepeat = 1u << 3,
  // Each cycle runs forwards, then back; at the end the view shows its model values.
  kViewAnimationOptionAutoreverse = 1u << 4,
  // A nested block uses its own duration / curve instead of the enclosing block's.
  kViewAnimationOptionOverrideInheritedDuration = 1u << 5,
  kViewAnimationOptionOverrideInheritedCurve = 1u << 6,
  kViewAnimationOptionCurveEaseInOut = 0u << 16,
  kViewAnimationOptionCurveEaseIn = 1u << 16,
  kViewAnimationOptionCurveEaseOut = 2u << 16,
  kViewAnimationOptionCurveLinear = 3u << 16,
};

class View : public QGraphicsObject, public Responder {
  Q_OBJECT

 public:
  explicit View(const QRectF& frame = QRectF());
  ~View() override;

  // --- Geometry ---------------------------------------------------------------------------
  QRectF frame() const;
  void setFrame(const QRectF& frame);
  QRectF bounds() const { return bounds_; }
  void setBounds(const QRectF& bounds);
  QPointF center() const { return center_; }
  void setCenter(const QPointF& center);
  // Applied around the center; frame() then reports the transformed bounding box.
  QTransform transform() const { return transform_; }
  void setTransform(const QTransform& transform);
  // Follows the superview's bounds size changes (AutoresizingMask bits).
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

  // --- Appearance -------------------------------------------------------------------------
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  QColor backgroundColor() const { return backgroundColor_; }  // invalid = clear
  void setBackgroundColor(const QColor& color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  // While this view tracks a touch no other view of the window gets a new one, and it gets
  // none while other views track touches (a second finger on it still reaches it).
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // A name for tests and tools to find the view by (shown in the test driver's dump).
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) {
    accessibilityIdentifier_ = std::move(identifier);
  }
  // This view or the first descendant (depth first, front to back order ignored) with tag.
  View* viewWithTag(int tag);
  // Schedules a repaint of this view.
  void setNeedsDisplay();
  // The mask's alpha decides how much of this view and its subviews shows: draw it with a
  // ShapeView (a path), an ImageView (an image's alpha) or any view tree. It lies in this
  // view's bounds coordinates, is owned here, animates like any view and is never hit.
  void setMaskView(std::unique_ptr<View> mask);
  View* maskView() const { return maskView_.get(); }

  // --- Hierarchy --------------------------------------------------------------------------
  View* superview() const { return superview_; }
  // Back to front.
  const std::vector<View*>& subviews() const { return subviews_; }
  // Adds on top, taking ownership; returns the view typed as given.
  template <class T>
  T* addSubview(std::unique_ptr<T> view) {
    T* raw = view.get();
    adopt(std::move(view), static_cast<int>(subviews_.size()));
    return raw;
  }
  template <class T>
  T* insertSubview(std::unique_ptr<T> view, int index) {
    T* raw = view.get();
    adopt(std::move(view), index);
    return raw;
  }
  // Moves an existing view here (on top / at index / next to a sibling). Ownership moves with
  // it when its old superview owned it; a controller's root view stays with its controller.
  void addSubview(View* view);
  void insertSubview(View* view, int index);
  void insertSubviewAbove(View* view, View* sibling);
  void insertSubviewBelow(View* view, View* sibling);
  void bringSubviewToFront(View* view);
  void sendSubviewToBack(View* view);
  // Detaches from the superview. A view the superview owned is destroyed once the current
  // event is over (safe during its own callbacks) unless it is added somewhere first.
  void removeFromSuperview();
  // Detaches and hands ownership to the caller (empty when the superview did not own it).
  std::unique_ptr<View> takeFromSuperview();
  bool isDescendantOfView(const View* view) const;
  // The window this view is shown in, or nullptr.
  Window* window() const;
  // How far the window's unsafe areas (ScreenProfile) reach into this view; zero outside a
  // window.
  EdgeInsets safeAreaInsets() const;

  // --- Layout -----------------------------------------------------------------------------
  // Marks the view for a layout pass, run on the main queue after the current event or by
  // layoutIfNeeded(). Layout re-requested during layoutSubviews() runs in the next pass; a view
  // that keeps re-requesting its own layout is cut off after kMaxSelfRelayouts passes.
  void setNeedsLayout();
  static constexpr int kMaxSelfRelayouts = 8;
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view and its descendants now if marked.
  void layoutIfNeeded();
  // Positions subviews. The default applies autoresizing masks.
  virtual void layoutSubviews();
  // Size this view would like within size; the default returns the current size.
  virtual QSizeF sizeThatFits(const QSizeF& size) const;
  void sizeToFit();

  // --- Hit testing and coordinates --------------------------------------------------------
  // point is in this view's bounds coordinates.
  virtual bool pointInside(const QPointF& point, const TouchEvent* event) const;
  // The deepest interactive visible view containing point, or nullptr (the touch goes on to
  // views below). Skips hidden, non-interactive and nearly transparent (< 0.01) views.
  virtual View* hitTest(const QPointF& point, const TouchEvent* event);
  // Between this view's bounds coordinates and view's (nullptr = the window's).
  QPointF convertPointTo(const QPointF& point, const View* view) const;
  QPointF convertPointFrom(const QPointF& point, const View* view) const;
  QRectF convertRectTo(const QRectF& rect, const View* view) const;
  QRectF convertRectFrom(const QRectF& rect, const View* view) const;

  // --- Gestures ---------------------------------------------------------------------------
  template <class T>
  T* addGestureRecognizer(std::unique_ptr<T> recognizer) {
    T* raw = recognizer.get();
    attachGestureRecognizer(std::move(recognizer));
    return raw;
  }
  void removeGestureRecognizer(GestureRecognizer* recognizer);
  std::vector<GestureRecognizer*> gestureRecognizers() const;
  // Asked before a recognizer on this view or an ancestor begins for a touch that hit this
  // view. Controls refuse their ancestors' single taps so that they get the tap themselves.
  virtual bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const {
    return true;
  }

  // --- Responder chain --------------------------------------------------------------------
  // The owning controller for a controller's root view, else the superview; a root view in a
  // window without a controller answers the window.
  Responder* nextResponder() const override;
  Window* responderWindow() const override { return window(); }
  // The controller whose root view this is, or nullptr.
  ViewController* owningViewController() const { return owningController_; }

  // --- Drawing and animation --------------------------------------------------------------
  // Draws this view's content in bounds coordinates, above the background, below subviews.
  virtual void draw(QPainter& painter) {}
  // Renders this view and its visible subviews as they are shown now, mid-animation included
  // (bounds size × scale pixels, ARGB32, premultiplied, device pixel ratio = scale). The
  // view's own transform is not applied.
  QImage renderToImage(double scale);
  // Animates the changes made inside changes to center, frame, bounds, transform, alpha and
  // background colour of any view: the properties take their new values at once (reading
  // them afterwards gives the end state, and hit testing uses them), while what is drawn
  // moves there over duration on the main queue's clock, after delay. completion(finished)
  // runs once on the main queue when all of them ended; finished is false when one was
  // superseded by a later block, or its view left the tree or was destroyed. Blocks nest: an
  // inner block takes the outer one's duration and curve unless its options override them.
  // Setting a property outside any block while it animates retargets the running animation.
  static void animate(Duration duration, const std::function<void()>& changes,
                      std::function<void(bool)> completion = {});
  static void animate(Duration duration, Duration delay, unsigned options,
                      const std::function<void()>& changes,
                      std::function<void(bool)> completion = {});
  // Inside an animation block: the animations that changes starts run repeatCount cycles
  // (fractions allowed; infinity repeats for ever), autoreversing if asked.
  static void modifyAnimations(double repeatCount, bool autoreverses,
                               const std::function<void()>& changes);
  // Runs changes unanimated, even inside an animation block.
  static void performWithoutAnimation(const std::function<void()>& changes);
  // Ends this view's running animations at once (completions report unfinished); what is
  // drawn jumps to the model values.
  void removeAllAnimations();
  // What is shown now (the model values when nothing animates).
  QPointF presentationCenter() const;
  QRectF presentationBounds() const;
  QRectF presentationFrame() const;
  QTransform presentationTransform() const;
  double presentationAlpha() const;
  QColor presentationBackgroundColor() const;
  bool isAnimating() const { return presentation_ != nullptr; }

  // --- Debugging --------------------------------------------------------------------------
  // Class name without namespace, e.g. "Button".
  std::string className() const;
  // Extra text for the tree dump (e.g. text="Hello" image="icon"); empty by default.
  virtual std::string debugDescription() const { return {}; }

  // --- Subclass hooks ---------------------------------------------------------------------
 protected:
  virtual void willMoveToSuperview(View* newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* subview) {}
  virtual void willRemoveSubview(View* subview) {}
  // Called after bounds size changed (before the layout pass).
  virtual void boundsSizeDidChange(const QSizeF& oldSize) {}

  // QGraphicsItem plumbing; subclasses draw through draw().
 public:
  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  friend class ViewController;
  friend class Window;
  friend class ViewAnimator;
  friend class MaskEffect;
  friend class VisualEffectView;

  // What is drawn while the view animates (the model values are the members below).
  struct Presentation {
    QPointF center;
    QRectF bounds;
    QTransform transform;
    double alpha = 1;
    QColor backgroundColor;
    bool blocksTouches = false;
  };

  void adopt(std::unique_ptr<View> view, int index);
  void attach(View* view, int index, bool owned);
  void detach();
  void attachGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer);
  // prepared: prepareGeometryChange() was called before the bounds changed.
  void syncItemGeometry(bool prepared = false);
  void syncOpacity();
  // Writes the shown state (presentation or model) into the QGraphicsItem.
  void showPresentation();
  void setPresentation(const Presentation& presentation);
  void clearPresentation();
  QRectF drawnBounds() const { return presentation_ ? presentation_->bounds : bounds_; }
  // Superview bounds coordinates from this view's, by the model values.
  QTransform modelToSuperview() const;
  // Top-level (window) coordinates from this view's, by the model values.
  QTransform modelToWindow() const;
  void syncClip();
  void setBoundsSize(const QSizeF& size);
  void applyAutoresizing(View& child, const QSizeF& oldSize, const QSizeF& newSize) const;
  void restack();
  void notifyWindowChanged(Window* oldWindow);
  void runLayoutPass(int depth);
  void paintSelf(QPainter& painter);
  // Draws this view and its subviews as shown, back to front; stops before stopAt (returning
  // true once it was reached), so that a view can draw what lies behind it.
  bool renderSubtree(QPainter& painter, const View* stopAt = nullptr);
  bool renderContent(QPainter& painter, const View* stopAt);
  // A mask changed what it shows: the view it masks redraws.
  void updateMaskedView();
  void markAncestorsForLayout();
  void scheduleLayoutPass();

  View* superview_ = nullptr;
  std::vector<View*> subviews_;
  ViewController* owningController_ = nullptr;
  std::vector<std::unique_ptr<View>> ownedSubviews_;
  Window* rootOfWindow_ = nullptr;  // set on a window's root view only

  QRectF bounds_;
  QPointF center_;
  QTransform transform_;
  unsigned autoresizingMask_ = kAutoresizingNone;
  bool hidden_ = false;
  double alpha_ = 1.0;
  QColor backgroundColor_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  QColor borderColor_ = Qt::black;
  bool clipsToBounds_ = false;
  bool userInteractionEnabled_ = true;
  bool exclusiveTouch_ = false;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  bool needsLayout_ = true;  // a new view gets a first layout pass
  bool inLayout_ = false;
  bool layoutPosted_ = false;
  bool descendantNeedsLayout_ = false;
  int selfRelayouts_ = 0;
  std::vector<std::unique_ptr<GestureRecognizer>> recognizers_;
  std::unique_ptr<Presentation> presentation_;  // only while animating
  std::unique_ptr<View> maskView_;
  View* maskedView_ = nullptr;  // set on a mask view: the view it masks
};

}  // namespace ovra::platform
