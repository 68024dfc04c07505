// What the kit's video tests share: a driver on the virtual clock, a temp sandbox (so the
// media store's Caches/Chat/Video is the test's own), sound into a recorder, synthetic clips,
// and a wait that lets decoders post while the clock moves.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/foundation/WorkerPool.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra::test {

class VideoKitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::media::AudioOutput::setDefaultFactory(
        [] { return std::make_unique<platform::media::RecordingAudioOutput>(); });
  }
  void TearDown() override { platform::media::AudioOutput::setDefaultFactory({}); }

  // A clip of seconds × 24 frames, 160 × 120 unless spec says otherwise.
  std::string clip(const std::string& path, double seconds = 2, ClipSpec spec = {}) {
    spec.frames = static_cast<int>(seconds * spec.fps);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto written = writeClip(ui.queue(), path, spec);
    EXPECT_TRUE(written.ok()) << written.error().message;
    return path;
  }
  std::string tempPath(const std::string& name) const { return (sandbox.path() / name).string(); }

  // Moves the clock by total in steps. Before each step the workers finish what they were
  // given and what they posted lands, so decoders stay ahead of the virtual clock however
  // busy the machine is.
  void play(std::chrono::milliseconds total,
            std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    for (auto done = std::chrono::milliseconds(0); done < total; done += step) {
      settle();
      ui.advance(step);
    }
    settle();
  }
  // Waits (real time, bounded only to catch a hang) until the worker pool rests with nothing
  // left to land on the main queue.
  void settle() {
    for (int round = 0; round < 1000; ++round) {
      if (!platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60))) break;
      if (ui.queue().drain() == 0) return;
    }
    ADD_FAILURE() << "the workers did not come to rest";
  }
  bool waitFor(const std::function<bool()>& done) { return waitUntil(ui.queue(), done); }

  void screenshot(const QString& state) {
    ui.layout();
    EXPECT_TRUE(ui.saveScreenshot("video", state));
  }

  ScopedSandbox sandbox;
  UiTestDriver ui;
};

}  // namespace ovra::test
