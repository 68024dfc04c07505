/*
 * Keeps a status, a preset answer and a prompt count per media type behind one mutex. request()
 * counts the prompt at once but settles the status in a task on the caller's main queue, so a
 * completion never runs inside the call itself.
 */
#include "platform/media/device/MediaAuthorization.h"

#include <utility>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform::media {

namespace {

// The enum value is the position in entries_, so a new MediaType needs a larger array.
std::size_t indexOf(MediaType type) { return static_cast<std::size_t>(type); }

}  // namespace

MediaAuthorization& MediaAuthorization::shared() {
  static MediaAuthorization instance;
  return instance;
}

AuthorizationStatus MediaAuthorization::status(MediaType type) const {
  std::lock_guard lock(mutex_);
  return entries_[indexOf(type)].status;
}

void MediaAuthorization::request(MediaType type, Completion completion) {
  {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[indexOf(type)];
    if (entry.status == AuthorizationStatus::NotDetermined) ++entry.prompts;
  }
  // The user answers later: the status stays undetermined until the answer arrives.
  MainQueue::current().post([this, type, completion = std::move(completion)] {
    bool granted = false;
    {
      std::lock_guard lock(mutex_);
      Entry& entry = entries_[indexOf(type)];
      // The answer is read now, not at the request, and a status set in the meantime wins over it.
      if (entry.status == AuthorizationStatus::NotDetermined) entry.status = entry.answer;
      granted = entry.status == AuthorizationStatus::Authorized;
    }
    // Called after the lock is released: a completion that asks for status() would otherwise
    // deadlock on the mutex.
    if (completion) completion(granted);
  });
}

void MediaAuthorization::setStatus(MediaType type, AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  entries_[indexOf(type)].status = status;
}

void MediaAuthorization::setRequestAnswer(MediaType type, AuthorizationStatus answer) {
  std::lock_guard lock(mutex_);
  entries_[indexOf(type)].answer = answer;
}

int MediaAuthorization::promptCount(MediaType type) const {
  std::lock_guard lock(mutex_);
  return entries_[indexOf(type)].prompts;
}

void MediaAuthorization::resetForTesting() {
  std::lock_guard lock(mutex_);
  entries_.fill(Entry{});
}

}  // namespace ovra::platform::media
