// Authorisation states of the microphone, camera and album, and the answers requests get.
#include "platform/media/device/MediaAuthorization.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/ManualMainQueue.h"

namespace ovra::platform::media {
namespace {

// Exercises the process-wide MediaAuthorization: how a stored status and a preset answer decide
// what a request reports and which status it leaves behind. Completions are posted to the main
// queue, so a result exists only after queue.drain(). The fixture resets the shared object after
// each test.
class Authorization : public ::testing::Test {
 protected:
  void TearDown() override { auth.resetForTesting(); }
  MediaAuthorization& auth = MediaAuthorization::shared();
  ManualMainQueue queue;
  ScopedMainQueue use{queue};
};

TEST_F(Authorization, ADesktopIsAuthorisedWithoutAsking) {
  for (auto type : {MediaType::Audio, MediaType::Video, MediaType::PhotoLibrary}) {
    // Compares the number rather than the enumerator, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(auth.status(type)), 3);
    std::optional<bool> granted;
    auth.request(type, [&](bool g) { granted = g; });
    // This asks whether the optional is still empty, not whether access was refused; a completion
    // called with false would also fail it.
    EXPECT_FALSE(granted);  // never inside the call
    queue.drain();
    EXPECT_EQ(granted, true);
    EXPECT_EQ(auth.promptCount(type), 0);
  }
}

TEST_F(Authorization, RequestsAnswerByStatus) {
  struct Case {
    AuthorizationStatus status;
    AuthorizationStatus answer;
    bool granted;
    AuthorizationStatus after;
    int prompts;
  };
  using S = AuthorizationStatus;
  // Only NotDetermined consults the preset answer and counts a prompt. Denied and Restricted are
  // final: even with Authorized as the answer they report false, keep their status and prompt 0
  // times.
  const Case cases[] = {
      {S::NotDetermined, S::Authorized, true, S::Authorized, 1},
      {S::NotDetermined, S::Denied, false, S::Denied, 1},
      {S::Denied, S::Authorized, false, S::Denied, 0},
      {S::Restricted, S::Authorized, false, S::Restricted, 0},
  };
  for (const Case& c : cases) {
    // Also clears the prompt count, without which the Denied case would still see the prompt of
    // the case before it.
    auth.resetForTesting();
    auth.setStatus(MediaType::Audio, c.status);
    auth.setRequestAnswer(MediaType::Audio, c.answer);
    std::optional<bool> granted;
    bool onMain = false;
    auth.request(MediaType::Audio, [&](bool g) {
      granted = g;
      onMain = queue.isMainThread();
    });
    // The user has not answered yet.
    EXPECT_EQ(auth.status(MediaType::Audio), c.status);
    queue.drain();
    EXPECT_EQ(granted, c.granted);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(auth.status(MediaType::Audio), c.after);
    EXPECT_EQ(auth.promptCount(MediaType::Audio), c.prompts);
    EXPECT_EQ(auth.status(MediaType::Video), S::Authorized);  // types are independent
  }
  auth.setStatus(MediaType::Video, S::NotDetermined);
  auth.request(MediaType::Video, {});  // no completion: still answered
  queue.drain();
  EXPECT_EQ(auth.status(MediaType::Video), S::Authorized);
}

}  // namespace
}  // namespace ovra::platform::media
