// Whether the user lets the app use the microphone, the camera and the photo album, with
// the platform's four states. A desktop asks nobody: everything starts authorised. The
// statuses and the answer a request gets are settable, which is how a host or a test plays
// a phone that asks, refuses or restricts.
//
//   auto& auth = MediaAuthorization::shared();
//   if (auth.status(MediaType::Audio) == AuthorizationStatus::NotDetermined)
//     auth.request(MediaType::Audio, [](bool granted) { ... });   // main queue
#pragma once

#include <array>
#include <functional>
#include <mutex>

namespace ovra::platform::media {

enum class MediaType { Audio, Video, PhotoLibrary };

// The values are the platform's (callers store and compare them as integers).
enum class AuthorizationStatus : int {
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  Authorized = 3
};

class MediaAuthorization {
 public:
  using Completion = std::function<void(bool granted)>;

  static MediaAuthorization& shared();

  // Any thread.
  AuthorizationStatus status(MediaType type) const;
  // Not determined: the prompt is shown; when the answer arrives (later, on the main queue
  // current at the call) it becomes the status and completion gets (answer == Authorized).
  // Otherwise completion gets (status == Authorized), also later on the main queue.
  void request(MediaType type, Completion completion);

  // The status from now on.
  void setStatus(MediaType type, AuthorizationStatus status);
  // What the next requests answer while the status is not determined (default Authorized).
  void setRequestAnswer(MediaType type, AuthorizationStatus answer);
  // Requests made that had to ask (the prompts shown).
  int promptCount(MediaType type) const;
  // Everything authorised again, answers and counts reset.
  void resetForTesting();

 private:
  MediaAuthorization() { resetForTesting(); }
  struct Entry {
    AuthorizationStatus status = AuthorizationStatus::Authorized;
    AuthorizationStatus answer = AuthorizationStatus::Authorized;
    int prompts = 0;
  };
  mutable std::mutex mutex_;
  std::array<Entry, 3> entries_{};
};

}  // namespace ovra::platform::media
