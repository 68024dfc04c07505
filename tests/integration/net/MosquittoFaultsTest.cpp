// MosquittoTransport against a scripted plain-TCP peer on loopback, for the failures a real
// broker does not produce on demand: silence, malformed packets, a dropped socket.
#include "platform/net/MosquittoTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/net/NetTestSupport.h"
#include "tests/support/net/LoopbackListener.h"

namespace ovra::nettest {
namespace {

// Accepts one connection, reads the CONNECT, then writes `reply` (after `pause`) and either
// closes or stays silent until the test ends.
class ScriptedPeer {
 public:
  ScriptedPeer(std::vector<std::string> replies, bool closeAfter)
      : replies_(std::move(replies)), closeAfter_(closeAfter) {
    const auto listener = test::listenOnLoopback(1);
    listener_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedPeer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  bool waitReadable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }
  void serve() {
    if (!waitReadable(listener_)) return;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    char buf[512];
    if (waitReadable(fd) && ::read(fd, buf, sizeof(buf)) < 0) return;
    for (const std::string& r : replies_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (::write(fd, r.data(), r.size()) < 0) break;
    }
    if (!closeAfter_) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
  }

  std::vector<std::string> replies_;
  bool closeAfter_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const std::string kConnackAccepted("\x20\x02\x00\x00", 4);

class MosquittoFaultsTest : public RealMainQueueTest {};

TEST_F(MosquittoFaultsTest, EachFaultEndsTheSessionWithOneMatchingEvent) {
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    bool closeAfter;
    std::vector<std::string> expectedPrefixes;
  };
  const std::vector<Case> cases = {
      {"silent peer", {}, false, {"error:connect timed out"}},
      {"peer closes before CONNACK", {}, true, {"error:"}},
      {"malformed CONNACK", {std::string("\x20\x01\x00", 3)}, false, {"protocolError:"}},
      {"reserved packet type after connect",
       {kConnackAccepted, std::string("\x00\x00", 2)},
       false,
       {"connected:0", "protocolError:"}},
      {"socket dropped after connect", {kConnackAccepted}, true, {"connected:0", "closedByBroker"}},
      {"session present flag", {std::string("\x20\x02\x01\x00", 4)}, false, {"connected:1"}},
      {"refusal code", {std::string("\x20\x02\x00\x02", 4)}, false, {"refused:2"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    ScriptedPeer peer(tc.replies, tc.closeAfter);
    auto log = std::make_shared<EventLog>();
    platform::MosquittoTransport transport;
    transport.setListener(log);
    platform::MqttOptions o;
    o.host = "127.0.0.1";
    o.port = peer.port();
    o.clientId = "faults-" + uniqueTag();
    o.cleanSession = false;
    o.tls = false;
    // Only the silent peer waits for the connect timeout; for the others it is a bound that a
    // busy machine must not reach before the peer's scripted reply.
    const bool silent = tc.replies.empty() && !tc.closeAfter;
    o.connectTimeoutSeconds = silent ? 1 : 30;
    transport.connect(o);
    ASSERT_TRUE(waitFor([&] { return log->events.size() >= tc.expectedPrefixes.size(); }, 60s));
    settle(300ms);
    ASSERT_EQ(log->events.size(), tc.expectedPrefixes.size()) << log->events.back();
    for (std::size_t i = 0; i < tc.expectedPrefixes.size(); ++i) {
      EXPECT_TRUE(log->events[i].starts_with(tc.expectedPrefixes[i])) << log->events[i];
    }
    EXPECT_EQ(log->offMainThread, 0);
  }
}

}  // namespace
}  // namespace ovra::nettest
