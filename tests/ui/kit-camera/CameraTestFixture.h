// Shared set-up of the camera tests: one sandbox for the whole run (the album is a process
// singleton rooted in the first sandbox), the synthetic back and front cameras and the
// microphone, and a host screen in the driver's window to present from.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/SyntheticCaptureDevice.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::test {

inline platform::testing::TempDir& cameraSandbox() {
  static platform::testing::TempDir dir;
  return dir;
}

class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)cameraSandbox();
    namespace media = platform::media;
    back = std::make_shared<media::SyntheticCaptureDevice>(media::CaptureDevicePosition::Back);
    front = std::make_shared<media::SyntheticCaptureDevice>(media::CaptureDevicePosition::Front);
    microphone = media::SyntheticCaptureDevice::makeMicrophone();
    media::CaptureDevice::setDeviceProvider([this] {
      std::vector<std::shared_ptr<media::CaptureDevice>> devices;
      if (withCameras) {
        devices.push_back(back);
        devices.push_back(front);
      }
      devices.push_back(microphone);
      return devices;
    });
    media::MediaAuthorization::shared().resetForTesting();
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
  }
  void TearDown() override {
    ui.drain();
    platform::media::CaptureDevice::setDeviceProvider({});
    platform::media::MediaAuthorization::shared().resetForTesting();
  }

  // Virtual time in small steps until done or max virtual time passed; before each step the
  // workers (encoders, exports, the album) finish and what they posted lands.
  bool runUntil(const std::function<bool()>& done,
                platform::Duration max = std::chrono::seconds(30),
                platform::Duration step = std::chrono::milliseconds(20)) {
    for (platform::Duration spent{}; spent <= max; spent += step) {
      if (!ui.settle()) return false;
      ui.drain();
      if (done()) return true;
      ui.advance(step);
    }
    ui.settle();
    ui.drain();
    return done();
  }
  void run(platform::Duration d) { ui.advanceWithWorkers(d, std::chrono::milliseconds(20)); }

  UiTestDriver ui;
  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<platform::media::SyntheticCaptureDevice> back;
  std::shared_ptr<platform::media::SyntheticCaptureDevice> front;
  std::shared_ptr<platform::media::CaptureDevice> microphone;
  bool withCameras = true;
};

}  // namespace ovra::test
