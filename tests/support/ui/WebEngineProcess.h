// Set-up that a test process using the real web engine needs before its application object:
// shared GL contexts, and no engine sandbox when running as root (test machines), where it
// cannot start. Call it from a namespace-scope initialiser of the test file.
//
// Outside the sanitizer builds such a process also ends as soon as its results are written:
// the engine's own threads can still be running while the process's statics are destroyed,
// and under load that has corrupted the heap after every test had passed. The sanitizer
// builds keep the normal exit, so their leak check still covers these programs.
//
// The waits below run until the engine reports what a test waits for (a load, a script's
// answer, a frame drawn); their bound of real time is only for an engine that never answers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "tests/support/ui/UiTestDriver.h"

namespace ovra::test {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_WEB_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OVRA_WEB_TEST_SANITIZED 1
#endif

class WebEngineQuickExit : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    std::fflush(nullptr);
    std::_Exit(unit.Passed() ? 0 : 1);
  }
};

inline bool prepareWebEngineProcess() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  }
#if !defined(OVRA_WEB_TEST_SANITIZED)
  // Last in the list, so every other listener (the result printer) has finished.
  ::testing::UnitTest::GetInstance()->listeners().Append(new WebEngineQuickExit);
#endif
  return true;
}

// The bound of one wait for the engine, in real time: the engine runs in its own processes, which
// no virtual clock moves. A working engine answers long before it even on two busy cores (its
// suites take turns, see tests/ui/CMakeLists.txt); only one that cannot start or has hung here
// reaches it. It stays below the CTest timeout of every entry that waits on the engine.
inline constexpr int kEngineLoadTimeoutMs = 120000;

// Counts the frames the engine's pages draw in this process. A page's QWebEngineView shows the
// renderer's (or the PDF viewer's) frames through a child QQuickWidget, which is painted once
// for each frame that arrives; a wait for a picture looks again after each one.
class EngineFrames : public QObject {
 public:
  static EngineFrames& instance() {
    static EngineFrames* frames = [] {
      auto* made = new EngineFrames;  // lives as long as the application
      QCoreApplication::instance()->installEventFilter(made);
      return made;
    }();
    return *frames;
  }
  long long count() const { return count_; }
  // The wait to wake when a frame arrives (none: nothing to wake).
  void wake(QEventLoop* loop) { waiting_ = loop; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->inherits("QQuickWidget") && watched->parent() &&
        watched->parent()->inherits("QWebEngineView")) {
      ++count_;
      if (waiting_) waiting_->quit();
    }
    return false;
  }

 private:
  long long count_ = 0;
  QPointer<QEventLoop> waiting_;
};

// How often a wait asks again between the engine's frames: what it waits for arrives in events
// (a load that ended, a script's answer, a cookie, a request to the loopback server) that the
// loop has carried out by then. A picture is looked at again after each frame, and at least
// every kEngineFrameRecheckMs for one whose frame came before the wait.
inline constexpr int kEngineRecheckMs = 50;
inline constexpr int kEngineFrameRecheckMs = 1000;

// Runs Qt's event loop (the engine answers through it) and the driver's queue, asking done()
// after each frame the engine draws and every kEngineRecheckMs, until done() or timeoutMs of
// real time.
inline bool runEngineUntil(const std::function<bool()>& done, int timeoutMs, UiTestDriver& ui) {
  EngineFrames& frames = EngineFrames::instance();
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) {
    // A running loop, not processEvents(): the engine lets its views' widgets and profiles go
    // through deleteLater(), which only a running loop carries out.
    QEventLoop loop;
    QTimer::singleShot(kEngineRecheckMs, &loop, &QEventLoop::quit);
    frames.wake(&loop);
    loop.exec();
    frames.wake(nullptr);
    ui.drain();
  }
  return done();
}

// Like runEngineUntil() for a check of what a page shows (a grab, a render): the picture is
// looked at once at first, then after each frame the engine drew (and once a second besides),
// so that the check itself takes no time from the engine on a busy machine.
inline bool runEngineUntilDrawn(const std::function<bool()>& shows, int timeoutMs,
                                UiTestDriver& ui) {
  EngineFrames& frames = EngineFrames::instance();
  long long looked = -1;
  QElapsedTimer sinceLook;
  bool shown = false;
  runEngineUntil(
      [&] {
        if (shown) return true;
        if (frames.count() == looked && sinceLook.isValid() &&
            sinceLook.elapsed() < kEngineFrameRecheckMs) {
          return false;
        }
        looked = frames.count();
        sinceLook.start();
        shown = shows();
        return shown;
      },
      timeoutMs, ui);
  return shown;
}

// Until the engine's pages have drawn no new frame for quietMs, at most timeoutMs: for what a
// page fills in after its load (the PDF viewer's toolbar) before a screenshot is taken.
inline void runEngineUntilFramesRest(UiTestDriver& ui, int quietMs = 500, int timeoutMs = 10000) {
  EngineFrames& frames = EngineFrames::instance();
  long long seen = frames.count();
  QElapsedTimer quiet;
  quiet.start();
  runEngineUntil(
      [&] {
        if (frames.count() != seen) {
          seen = frames.count();
          quiet.start();
        }
        return quiet.elapsed() >= quietMs;
      },
      timeoutMs, ui);
}

}  // namespace ovra::test
