// The fixture of the video tests: a temporary folder, a virtual-time main queue installed for
// the test, and Qt's offscreen application (the synthetic pictures draw text).
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::test {

class MediaVideoTest : public ::testing::Test {
 protected:
  void SetUp() override { UiTestDriver::ensureApplication(); }
  // After the test's own objects are gone: work they left on pool threads (a decoder let go,
  // a file closed) finishes and what it posts lands here before this queue goes.
  ~MediaVideoTest() override {
    for (int round = 0; round < 20; ++round) {
      const bool idle = platform::WorkerPool::shared().waitIdle(std::chrono::seconds(5));
      if (queue_.drain() == 0 || !idle) break;
    }
  }

  std::string path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  // A clip written under name; the test fails when it cannot be written.
  std::string clip(const std::string& name, const ClipSpec& spec = {}) {
    const std::string p = path(name);
    const auto written = writeClip(queue_, p, spec);
    EXPECT_TRUE(written.ok()) << written.error().message;
    return p;
  }

  QTemporaryDir dir_;
  platform::ManualMainQueue queue_;
  platform::ScopedMainQueue scope_{queue_};
};

}  // namespace ovra::test
