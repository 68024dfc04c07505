// Set-up that a test process using the real web engine needs before its application object:
// shared GL contexts, and no engine sandbox when running as root (test machines), where it
// cannot start. Call it from a namespace-scope initialiser of the test file.
//
// Outside the sanitizer builds such a process also ends as soon as its results are written:
// the engine's own threads can still be running while the process's statics are destroyed,
// and under load that has corrupted the heap after every test had passed. The sanitizer
// builds keep the normal exit, so their leak check still covers these programs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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

// How long a page may take to load: real time, since the engine runs in its own processes; only
// an engine that cannot start here gets near it.
inline constexpr int kEngineLoadTimeoutMs = 30000;

// Runs Qt's event loop (the engine answers through it) and the driver's queue until done() or
// timeoutMs of real time.
inline bool runEngineUntil(const std::function<bool()>& done, int timeoutMs, UiTestDriver& ui) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    ui.drain();
  }
  return done();
}

}  // namespace ovra::test
