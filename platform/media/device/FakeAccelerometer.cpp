/*
 * Keeps the installed fake in one static pointer; each new fake saves the previous one and its
 * destructor restores it, so nested fakes must end in reverse order.
 */
#include "platform/media/device/FakeAccelerometer.h"

namespace ovra::platform::media {

namespace {

FakeAccelerometer*& installed() {
  static FakeAccelerometer* fake = nullptr;
  return fake;
}

}  // namespace

FakeAccelerometer::FakeAccelerometer() : previous_(installed()) { installed() = this; }

FakeAccelerometer::~FakeAccelerometer() { installed() = previous_; }

FakeAccelerometer* FakeAccelerometer::current() { return installed(); }

}  // namespace ovra::platform::media
