#include "platform/ui/WindowHostView.h"

#include <QFocusEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"

namespace ovra::platform {

WindowHostView::WindowHostView(Window& window, QWidget* parent)
    : QGraphicsView(&window.scene(), parent), window_(window) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  // Views may draw past their bounds (a title wider than its button, a button not yet laid
  // out): repainting only the changed items' rectangles would leave such pixels behind.
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                 QPainter::SmoothPixmapTransform);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(window.bounds().size().toSize());
}

WindowHostView::~WindowHostView() = default;

bool WindowHostView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
      window_.cancelAllTouches();
      break;
    default:
      break;
  }
  return QGraphicsView::event(event);
}

void WindowHostView::focusOutEvent(QFocusEvent* event) {
  // A popup or another window took the mouse with the focus; a press in it never comes back.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
    window_.cancelAllTouches();
  }
  QGraphicsView::focusOutEvent(event);
}

void WindowHostView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  const QSizeF size = viewport()->size();
  if (size.isEmpty() || size == window_.bounds().size()) return;
  window_.setSize(size);
  if (window_.isKeyWindow()) {
    ScreenProfile& screen = ScreenProfile::main();
    screen.configure(size, screen.scale(), screen.safeAreaInsets());
  }
}

void WindowHostView::paintEvent(QPaintEvent* event) {
  // The layout pass a change asked for is queued on the main queue, and a paint may come
  // first: without it the frame shows views half placed (a new row without its bubble).
  window_.layoutIfNeeded();
  QGraphicsView::paintEvent(event);
}

void WindowHostView::wheelEvent(QWheelEvent* event) {
  WheelInput input;
  input.location = mapToScene(event->position().toPoint());
  input.angleDelta = event->angleDelta();
  input.pixelDelta = event->pixelDelta();
  input.modifiers = int(event->modifiers());
  event->setAccepted(window_.dispatchWheel(input));
}

}  // namespace ovra::platform
