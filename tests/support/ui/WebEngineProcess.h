// Set-up that a test process using the real web engine needs before its application object:
// shared GL contexts, and no engine sandbox when running as root (test machines), where it
// cannot start. Call it from a namespace-scope initialiser of the test file.
#pragma once

#include <unistd.h>
#include <QCoreApplication>

namespace ovra::test {

inline bool prepareWebEngineProcess() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  }
  return true;
}

}  // namespace ovra::test
