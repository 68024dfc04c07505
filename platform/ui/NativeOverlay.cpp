#include "platform/ui/NativeOverlay.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QWidget>
#include <QWindow>

#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

// Below this the view counts as faded out (as hit testing does).
constexpr double kShownOpacity = 0.01;

}  // namespace

NativeOverlay::NativeOverlay(View& view) : QGraphicsObject(&view), view_(view) {
  setFlag(QGraphicsItem::ItemHasNoContents);
  setFlag(QGraphicsItem::ItemSendsScenePositionChanges);
}

NativeOverlay::~NativeOverlay() {
  if (widget_ && frame_ && widget_->parentWidget() == frame_) widget_->setParent(nullptr);
  delete frame_.data();
}

void NativeOverlay::show(QWidget* widget, QGraphicsView* graphicsView) {
  if (!widget || !graphicsView) {
    release();
    return;
  }
  if (graphicsView_ != graphicsView) {
    if (graphicsView_) graphicsView_->viewport()->removeEventFilter(this);
    delete frame_.data();
    graphicsView_ = graphicsView;
    graphicsView_->viewport()->installEventFilter(this);
  }
  if (!frame_) {
    frame_ = new QWidget(graphicsView_->viewport());  // owned by the viewport
  }
  widget_ = widget;
  if (widget_->parentWidget() != frame_) widget_->setParent(frame_);
  widget_->show();
  place();
}

void NativeOverlay::release() {
  // The keyboard goes back to the window: a hidden page holding it would leave the window's
  // shortcuts (Escape, Ctrl+Q) and its text views deaf until the next click.
  QWidget* top = graphicsView_ ? graphicsView_->window() : nullptr;
  QWidget* focused = top ? top->focusWidget() : nullptr;
  const bool hadFocus =
      widget_ && focused && (focused == widget_ || widget_->isAncestorOf(focused));
  // The page's own native input window may hold the system's keyboard focus even after the
  // window's focus moved on; hidden with it, the keyboard would go to no window at all.
  const bool shownInActiveWindow =
      widget_ && top && widget_->isVisible() && QApplication::activeWindow() == top;
  if (hadFocus) graphicsView_->setFocus(Qt::OtherFocusReason);
  if (widget_) {
    widget_->hide();
    widget_->setParent(nullptr);
  }
  if ((hadFocus || shownInActiveWindow) && top && top->windowHandle()) {
    top->windowHandle()->requestActivate();
  }
  widget_ = nullptr;
  if (frame_) frame_->hide();
  visible_ = content_ = QRect();
}

bool NativeOverlay::isEffectivelyShown() const {
  return view_.isVisible() && view_.effectiveOpacity() >= kShownOpacity;
}

QRectF NativeOverlay::clipInScene() const {
  QRectF clip = graphicsView_->viewportTransform().inverted().mapRect(
      QRectF(graphicsView_->viewport()->rect()));
  for (const View* v = view_.superview(); v; v = v->superview()) {
    if (v->clipsToBounds()) clip &= v->mapRectToScene(v->boundingRect());
  }
  return clip;
}

void NativeOverlay::place() {
  if (!widget_ || !frame_ || !graphicsView_ || placing_) return;
  placing_ = true;
  const QRectF sceneRect = view_.mapRectToScene(view_.boundingRect());
  const QTransform toViewport = graphicsView_->viewportTransform();
  content_ = toViewport.mapRect(sceneRect).toAlignedRect();
  visible_ = toViewport.mapRect(clipInScene() & sceneRect).toAlignedRect() & content_;
  if (!isEffectivelyShown() || visible_.isEmpty() || view_.scene() != graphicsView_->scene()) {
    visible_ = QRect();
    frame_->hide();
  } else {
    if (frame_->geometry() != visible_) frame_->setGeometry(visible_);
    const QRect inside = content_.translated(-visible_.topLeft());
    if (widget_->geometry() != inside) widget_->setGeometry(inside);
    frame_->show();
    frame_->raise();
  }
  placing_ = false;
}

QVariant NativeOverlay::itemChange(GraphicsItemChange change, const QVariant& value) {
  switch (change) {
    case ItemScenePositionHasChanged:
    case ItemVisibleHasChanged:
    case ItemSceneHasChanged:
    case ItemOpacityHasChanged:
      place();
      break;
    default:
      break;
  }
  return QGraphicsObject::itemChange(change, value);
}

bool NativeOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) place();
  return QGraphicsObject::eventFilter(watched, event);
}

}  // namespace ovra::platform
