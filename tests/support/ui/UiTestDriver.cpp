/*
 * Drives one Window with simulated touches, keys, wheel steps and input-method events on a clock
 * that moves only when a test advances it. Input goes to the window and is then followed by a
 * drain, which runs the queue, lays out and runs the queue again, so a test can check the outcome
 * right after the call. Timed gestures are built from the touch calls with clock advances between
 * them. Work on pool threads is not covered by a drain; settling waits for it and lands its posts.
 * Dumps and renders lay out first, so they show current frames.
 */
#include "tests/support/ui/UiTestDriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTextCharFormat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/foundation/WorkerPool.h"
#include "platform/ui/Application.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "tests/support/foundation/QueueWaits.h"

namespace ovra::test {

using namespace ovra::platform;

void UiTestDriver::ensureApplication() {
  if (QApplication::instance()) return;
  // A platform already set in the environment wins. The variable has to be in place before
  // QApplication is constructed, because Qt picks its platform plugin then.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps using argc and argv for its whole life, so they are static and not locals.
  static int argc = 1;
  static char name[] = "ovra-ui-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down during static destruction crashes in Qt's own cleanup.
  static QApplication* app = new QApplication(argc, argv);  // NOLINT: process lifetime
  (void)app;
  // Reached only for an application created here; one that existed before keeps its own font.
  FontAliases::shared().applyDefaultFont();
}

// The null target makes the conversion end in window coordinates, the space in which touches are
// given.
QPointF centreInWindow(const platform::View* view) {
  return view->convertPointTo(view->bounds().center(), nullptr);
}

QRectF rectInWindow(const platform::View* view) {
  return view->convertRectTo(view->bounds(), nullptr);
}

UiTestDriver::UiTestDriver() : UiTestDriver(ScreenProfile::main().size()) {}

// queue_ is declared before scope_, so it exists when scope_ is built on it. The comma expression
// puts ensureApplication() ahead of that step, and so ahead of the window made in the body.
UiTestDriver::UiTestDriver(const QSizeF& size) : scope_((ensureApplication(), queue_)) {
  // Keyboard and animator are shared by the whole process, so what an earlier test left in them is
  // cleared before this window exists.
  KeyboardService::shared().resetForTesting();
  ViewAnimator::shared().resetForTesting();
  window_ = std::make_unique<Window>(QRectF(QPointF(0, 0), size));
  window_->makeKeyAndVisible();
}

UiTestDriver::~UiTestDriver() {
  // Work still running on pool threads (a decoder, a file write) posts back to this queue:
  // it must land here, not in a queue that is gone.
  settle();
  // The second settle() carries out what the window's destruction posted while queue_ is still
  // alive.
  window_.reset();
  settle();
  KeyboardService::shared().resetForTesting();
  ViewAnimator::shared().resetForTesting();
}

// A round waits for the pool, then drains on both sides of a layout. Only a round that ran nothing
// and left the pool idle ends the loop, since posts can start pool work and pool work can post.
// The deadline spans all rounds: with a bound of 60 s, a round that begins at 59 s waits 1 s at
// most. A bound of zero gives false even on an idle pool.
bool UiTestDriver::settle(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= Duration::zero() || !WorkerPool::shared().waitIdle(left)) {
      std::fprintf(stderr, "UiTestDriver: the worker pool is still busy after %lld ms\n",
                   static_cast<long long>(bound.count()));
      return false;
    }
    // What lands may start more work (a decode after a disk lookup), and so may layout.
    std::size_t ran = queue_.drain();
    layout();
    ran += queue_.drain();
    if (ran == 0 && WorkerPool::shared().waitIdle(Duration::zero())) return true;
  }
}

void UiTestDriver::setRootViewController(std::shared_ptr<ViewController> controller) {
  window_->setRootViewController(std::move(controller));
  drain();
}

void UiTestDriver::dispatch(int id, TouchPhase phase, const QPointF& point) {
  window_->dispatchTouch(id, phase, point);
  drain();
}

void UiTestDriver::touchDown(const QPointF& point, int id) {
  dispatch(id, TouchPhase::Began, point);
}
void UiTestDriver::touchMove(const QPointF& point, int id) {
  dispatch(id, TouchPhase::Moved, point);
}
void UiTestDriver::touchUp(const QPointF& point, int id) { dispatch(id, TouchPhase::Ended, point); }
// A cancel has no position of its own, so the window is given the origin.
void UiTestDriver::touchCancel(int id) { dispatch(id, TouchPhase::Cancelled, QPointF()); }

void UiTestDriver::tap(const QPointF& point, int taps) {
  for (int i = 0; i < taps; ++i) {
    // The delay goes between taps only: three taps move the clock by 200 ms, with none before the
    // first or after the last.
    if (i > 0) advance(kNextTapDelay);
    touchDown(point);
    touchUp(point);
  }
}

void UiTestDriver::longPress(const QPointF& point, Duration hold) {
  touchDown(point);
  advance(hold);
  touchUp(point);
}

// The clock advances before each move. From x 0 to 100 in 4 steps of 16 ms, the moves land at 25,
// 50, 75 and 100 over 64 ms. With lift false the finger stays down and the caller has to end the
// touch.
void UiTestDriver::drag(const QPointF& from, const QPointF& to, int steps, Duration stepTime,
                        bool lift) {
  touchDown(from);
  // A count of zero or less still gives one move, straight to the end point.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    advance(stepTime);
    touchMove(from + (to - from) * (double(i) / steps));
  }
  if (lift) touchUp(to);
}

// The fingers lie opposite each other, half the distance from center: at distance 100, angle 0 and
// center (200, 200) they are at (150, 200) and (250, 200). Both go out in one dispatchTouches()
// call, so neither is seen to move ahead of the other.
void UiTestDriver::twoFingers(const QPointF& center, double startDistance, double endDistance,
                              double startAngle, double endAngle, int steps) {
  auto points = [&](double distance, double angle) {
    QPointF half(std::cos(angle) * distance / 2, std::sin(angle) * distance / 2);
    return std::pair{center - half, center + half};
  };
  auto [a0, b0] = points(startDistance, startAngle);
  window_->dispatchTouches({{1, TouchPhase::Began, a0}, {2, TouchPhase::Began, b0}});
  drain();
  steps = std::max(1, steps);
  QPointF a = a0, b = b0;
  for (int i = 1; i <= steps; ++i) {
    advance(std::chrono::milliseconds(16));
    double t = double(i) / steps;
    std::tie(a, b) = points(startDistance + (endDistance - startDistance) * t,
                            startAngle + (endAngle - startAngle) * t);
    window_->dispatchTouches({{1, TouchPhase::Moved, a}, {2, TouchPhase::Moved, b}});
    drain();
  }
  window_->dispatchTouches({{1, TouchPhase::Ended, a}, {2, TouchPhase::Ended, b}});
  drain();
}

View* UiTestDriver::viewAt(const QPointF& point) {
  layout();
  View& r = root();
  return r.hitTest(r.convertPointFrom(point, nullptr), nullptr);
}

bool UiTestDriver::wheel(const QPointF& point, const QPoint& angleDelta,
                         const QPointF& pixelDelta) {
  WheelInput input;
  input.location = point;
  input.angleDelta = angleDelta;
  input.pixelDelta = pixelDelta;
  const bool taken = window_->dispatchWheel(input);
  drain();
  return taken;
}

bool UiTestDriver::inputMethod(const QString& preedit, int caret, const QString& commit,
                               int replacementStart, int replacementLength) {
  QTextCharFormat underline;
  underline.setFontUnderline(true);
  QList<QInputMethodEvent::Attribute> attributes{
      {QInputMethodEvent::Cursor, caret, 1, QVariant()},
      {QInputMethodEvent::TextFormat, 0, static_cast<int>(preedit.size()), underline}};
  QInputMethodEvent event(preedit, attributes);
  // An empty commit with a replacement length still counts, as it deletes those characters. With
  // neither, the event carries the composition alone.
  if (!commit.isEmpty() || replacementLength > 0) {
    event.setCommitString(commit, replacementStart, replacementLength);
  }
  const bool taken = window_->sendInputMethodEvent(event);
  drain();
  return taken;
}

QGraphicsView* UiTestDriver::showHost() {
  QGraphicsView* view = window_->show();
  layout();
  return view;
}

bool UiTestDriver::typeText(const QString& text) {
  bool taken = window_->sendText(text);
  drain();
  return taken;
}

bool UiTestDriver::pressKey(int key, int modifiers) {
  bool taken = window_->sendKey(KeyPress{key, modifiers, QString()});
  drain();
  return taken;
}

bool UiTestDriver::deleteBackward() {
  bool taken = window_->sendDeleteBackward();
  drain();
  return taken;
}

// What this layout posts to the queue stays there until a later call runs it.
void UiTestDriver::advance(Duration d) {
  queue_.advance(d);
  layout();
}

// Steps are never shortened: a total of 50 ms in steps of 20 ms moves the clock by 60 ms. The step
// must be positive for the loop to end.
bool UiTestDriver::advanceWithWorkers(Duration total, Duration step) {
  // A pool that never rests has been reported once; the steps then go on without waiting.
  bool settling = true;
  for (Duration done{}; done < total; done += step) {
    if (settling) settling = settle();
    drain();
    advance(step);
  }
  if (settling) settling = settle();
  drain();
  return settling;
}

// Two passes and no waiting: the second runs what the layout posted, but a pool job still running
// is missed, which is what settle() is for.
void UiTestDriver::drain() {
  queue_.drain();
  layout();
  queue_.drain();
}

bool UiTestDriver::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  return test::pumpUntil(
      queue_,
      [&] {
        drain();
        return done();
      },
      bound);
}

void UiTestDriver::layout() {
  if (window_) window_->layoutIfNeeded();  // gone at the end of the destructor
  // What the Qt event loop does between events in an app: without it the scene's queued
  // bookkeeping (items waiting to be polished) grows with every view added.
  QCoreApplication::sendPostedEvents();
}

namespace {

std::string number(double v) {
  // Rounding to hundredths keeps tiny floating-point differences out of compared dumps: 33.3333
  // prints as 33.33 and 80.0 as 80.
  double rounded = std::round(v * 100) / 100;
  if (rounded == 0) rounded = 0;  // no "-0"
  std::ostringstream out;
  out << rounded;
  return out.str();
}

// A view's line comes before those of its children, which are two spaces deeper. Defaults are left
// out, so a visible, opaque view without identifier or description prints only its class and
// frame.
void dumpInto(const View& view, int depth, std::string& out) {
  QRectF f = view.frame();
  out.append(std::size_t(depth) * 2, ' ');
  out += view.className() + " frame=(" + number(f.x()) + "," + number(f.y()) + "," +
         number(f.width()) + "," + number(f.height()) + ")";
  if (view.isHidden()) out += " hidden";
  if (view.alpha() != 1.0) out += " alpha=" + number(view.alpha());
  if (!view.accessibilityIdentifier().empty()) {
    out += " id=\"" + view.accessibilityIdentifier() + "\"";
  }
  std::string extra = view.debugDescription();
  if (!extra.empty()) out += " " + extra;
  out += "\n";
  for (const View* child : view.subviews()) dumpInto(*child, depth + 1, out);
}

}  // namespace

std::string dumpViewTree(const View& view) {
  std::string out;
  dumpInto(view, 0, out);
  return out;
}

std::string UiTestDriver::dump(const View* view) {
  layout();
  return dumpViewTree(view ? *view : root());
}

QImage UiTestDriver::render(View* view, double scale) {
  layout();
  if (scale <= 0) scale = ScreenProfile::main().scale();
  return (view ? view : &root())->renderToImage(scale);
}

bool UiTestDriver::savePng(const QString& path, View* view, double scale) {
  return render(view, scale).save(path, "PNG");
}

bool UiTestDriver::saveScreenshot(const QString& area, const QString& state) {
  const QDir dir(QStringLiteral(OVRA_SCREENS_DIR "/") + area);
  if (!dir.mkpath(QStringLiteral("."))) return false;
  return savePng(dir.filePath(state + QStringLiteral(".png")));
}

}  // namespace ovra::test
