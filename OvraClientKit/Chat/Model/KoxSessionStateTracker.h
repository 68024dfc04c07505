// The one home of the chat screen's service session state: closed, opening (visitor-ready is
// out), open (it succeeded on this screen) or closing (the visitor's close event is out), what
// each outcome moves it to, and the back-off of the retry after a failed open. The screen tells
// it what it asked for and what came back, and only asks it whether to open, whether to
// prepare the session (loadData) and whether it is open. Owned by the chat screen; main queue.
//
//   KoxSessionStateTracker session([this] { retryOpen(); });
//   if (session.connected()) openSession();   // a connection is there
//   session.opening();                        // visitor-ready goes out
//   session.opened();  loadData();            // it succeeded
//   session.closing();  session.closeFailed(); // a failed close leaves it as it was
//
// A failure returns each phase to where it came from: a failed open to closed (and, while
// connected, a retry later), a failed close to the phase before the close. The closed banner's
// button re-opens the conversation, not this screen's session: it changes nothing here.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/foundation/MainQueue.h"

namespace ovra {

class KoxSessionStateTracker {
 public:
  enum class Phase : std::int32_t {
    Closed,   // never opened here, or the visitor ended it: a connection opens it
    Opening,  // visitor-ready is out and nothing opened it yet
    Open,     // visitor-ready succeeded on this screen
    Closing,  // the visitor's close event is out
  };

  // A failed open is tried again while connected: after 2 s, doubling up to a minute.
  static constexpr platform::Duration kRetryFirst = std::chrono::seconds(2);
  static constexpr platform::Duration kRetryLongest = std::chrono::seconds(60);

  // retryOpen runs when a failed open is due again (the screen opens if still connected).
  explicit KoxSessionStateTracker(std::function<void()> retryOpen);

  // A connection is there (at load, or a connected status): true when visitor-ready is to go
  // now. Every connection before an open answers sends one; an open or closing session none.
  bool connected() const;
  // Visitor-ready went out.
  void opening();
  // Visitor-ready succeeded: open (the screen prepares the session). During a close, the
  // phase a failed close returns to becomes open.
  void opened();
  // Visitor-ready failed; stillConnected says whether a retry may be scheduled.
  void openFailed(bool stillConnected);
  // The visitor's close event went out.
  void closing();
  // The service took the close: closed, the next connection opens again.
  void closed();
  // The close event failed: back to the phase before it. True when that is closed and a
  // connection is there (stillConnected): visitor-ready is to go now.
  bool closeFailed(bool stillConnected);

  Phase phase() const { return phase_; }
  // While closing: the phase a failed close returns to (Closed, Opening or Open).
  Phase beforeClose() const { return beforeClose_; }
  bool isOpen() const { return phase_ == Phase::Open; }
  bool retryPending() const { return retry_.isActive(); }
  // Failed opens in a row since the last success (the back-off's step).
  int failures() const { return failures_; }

 private:
  void scheduleRetry();

  std::function<void()> retryOpen_;
  Phase phase_ = Phase::Closed;
  // Where a failed close returns to: Closed, Opening or Open.
  Phase beforeClose_ = Phase::Closed;
  int failures_ = 0;
  platform::Timer retry_;
};

}  // namespace ovra
