#include "platform/net/MosquittoTransport.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/foundation/Expected.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/net/MqttTopic.h"

namespace ovra::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kLoopTimeoutMs = 100;
// While reading is paused, how often the loop looks whether the main queue caught up.
constexpr int kPausedPollMs = 10;
// How long a closing socket may take to send DISCONNECT before the thread lets it go.
constexpr auto kDrainLimit = std::chrono::seconds(1);
constexpr int kSslVerifyPeer = 1;  // SSL_VERIFY_PEER

void initLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

enum class Phase { Idle, Connecting, Connected, Ended };
enum class EndKind { Error, ProtocolError, ClosedByBroker };

bool isProtocolFailure(int rc) {
  return rc == MOSQ_ERR_PROTOCOL || rc == MOSQ_ERR_MALFORMED_PACKET ||
         rc == MOSQ_ERR_MALFORMED_UTF8 || rc == MOSQ_ERR_DUPLICATE_PROPERTY ||
         rc == MOSQ_ERR_OVERSIZE_PACKET;
}

// The more telling of the loop's return code and the code on_disconnect reported.
int pickFailure(int loopRc, int disconnectRc) {
  const bool loopGeneric =
      loopRc == MOSQ_ERR_SUCCESS || loopRc == MOSQ_ERR_NO_CONN || loopRc == MOSQ_ERR_CONN_LOST;
  if (!loopGeneric) return loopRc;
  if (disconnectRc > 0) return disconnectRc;
  return loopRc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : loopRc;
}

// libmosquitto misses a refused TCP connect when TLS is on (the loop keeps returning success),
// so a socket that failed before CONNACK is detected here.
std::optional<std::string> connectFailure(int fd) {
  if (fd < 0) return std::nullopt;
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLERR | POLLHUP)) == 0) return std::nullopt;
  int err = 0;
  socklen_t len = sizeof(err);
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
  return std::string(std::strerror(err != 0 ? err : ECONNREFUSED));
}

}  // namespace

struct MosquittoTransport::Core {
  struct PendingConnect {
    std::uint64_t attempt = 0;
    MqttOptions options;
  };
  struct SubscribeRequest {
    MqttSubscribeCompletion completion;
    std::vector<int> granted;
    int remaining = 0;
    bool done = false;
  };
  struct SubscribeGroup {
    std::shared_ptr<SubscribeRequest> request;
    std::vector<std::size_t> indices;
  };

  // --- session state, guarded by mutex; every event is posted while holding it so the
  // listener sees events in the order of these transitions.
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::weak_ptr<MqttListener> listener;
  std::optional<PendingConnect> pendingConnect;
  std::uint64_t attempt = 0;
  Phase phase = Phase::Idle;
  bool stopping = false;

  // --- the mosquitto object; mosqMutex keeps main-thread calls away from its re-creation.
  std::mutex mosqMutex;
  mosquitto* mosq = nullptr;
  std::string objClientId;
  bool objClean = true;
  bool objTls = false;
  std::string objCaFile;

  // A QoS 1/2 publish not yet acknowledged, kept so that a clean session's new mosquitto
  // object can send it again.
  struct Outgoing {
    int id = 0;  // what publish() returned, and onDelivered reports
    std::string topic;
    std::string payload;
    int qos = 1;
    bool retain = false;
    std::size_t bytes() const { return topic.size() + payload.size(); }
  };

  // --- publish accounting, guarded by accountMutex; a publish is recorded under mosqMutex
  // too, so the object it went to and this record change together.
  mutable std::mutex accountMutex;
  std::map<std::uint64_t, Outgoing> outgoing;      // in publish order
  std::unordered_map<int, std::uint64_t> orderOf;  // the object's mid -> publish order
  std::uint64_t nextOrder = 0;
  std::unordered_set<int> earlyAcks;  // acked before publish() saw its mid
  int publishesInCall = 0;            // publish() calls between call and return
  std::size_t queuedByteCount = 0;
  int maxQueuedMessages = 1024;
  std::size_t maxQueuedBytes = 64u * 1024u * 1024u;

  // accountMutex held.
  void recordLocked(int mid, Outgoing message) {
    queuedByteCount += message.bytes();
    orderOf[mid] = nextOrder;
    outgoing.emplace(nextOrder++, std::move(message));
  }
  // accountMutex held. The id publish() gave the message the object acknowledged as mid, or
  // mid itself when none is recorded (QoS 0, or acked before its publish() returned).
  int settleLocked(int mid) {
    auto at = orderOf.find(mid);
    if (at == orderOf.end()) return mid;
    auto it = outgoing.find(at->second);
    orderOf.erase(at);
    if (it == outgoing.end()) return mid;
    const int id = it->second.id;
    queuedByteCount -= it->second.bytes();
    outgoing.erase(it);
    return id;
  }

  // --- received messages posted and not yet handled on the main queue; shared with the
  // posted closures, which may run after the transport is gone.
  struct Backlog {
    std::atomic<int> messages{0};
    std::atomic<std::size_t> bytes{0};
  };
  std::shared_ptr<Backlog> backlog = std::make_shared<Backlog>();
  std::atomic<std::size_t> maxIncomingBytes{1024u * 1024u};
  std::atomic<int> maxWaiting{256};
  std::atomic<std::size_t> maxWaitingBytes{8u * 1024u * 1024u};

  bool backlogFull() const {
    return backlog->messages.load() >= maxWaiting.load() ||
           backlog->bytes.load() >= maxWaitingBytes.load();
  }

  // --- subscribe/unsubscribe waiting for SUBACK/UNSUBACK, guarded by requestMutex.
  std::mutex requestMutex;
  std::unordered_map<int, SubscribeGroup> subscribes;
  std::unordered_map<int, std::vector<int>> earlySubacks;
  std::unordered_map<int, MqttUnsubscribeCompletion> unsubscribes;
  std::unordered_set<int> earlyUnsubacks;

  // --- network thread only.
  std::uint64_t loopAttempt = 0;
  int disconnectRc = -1;
  std::string lastLibraryError;
  std::thread thread;

  // ---------------------------------------------------------------- posting

  template <class Fn>
  void postLocked(Fn fn) {
    postToMain([weak = listener, fn = std::move(fn)] {
      if (auto l = weak.lock()) fn(*l);
    });
  }

  // True when callbacks belong to the live session of the current attempt.
  bool ownsLoopLocked(Phase wanted) const {
    return loopAttempt != 0 && loopAttempt == attempt && phase == wanted;
  }

  // Fails every subscribe/unsubscribe still waiting: its acknowledgement can no longer come.
  void failRequests() {
    std::vector<MqttSubscribeCompletion> subs;
    std::vector<MqttUnsubscribeCompletion> unsubs;
    {
      std::lock_guard lock(requestMutex);
      for (auto& [mid, group] : subscribes) {
        if (group.request->done) continue;
        group.request->done = true;
        subs.push_back(std::move(group.request->completion));
      }
      for (auto& [mid, completion] : unsubscribes) unsubs.push_back(std::move(completion));
      subscribes.clear();
      unsubscribes.clear();
      earlySubacks.clear();
      earlyUnsubacks.clear();
    }
    for (auto& c : subs) {
      if (c) postToMain([c = std::move(c)] { c(false, {}); });
    }
    for (auto& c : unsubs) {
      if (c) postToMain([c = std::move(c)] { c(false); });
    }
  }

  // Ends the attempt or session with one event, unless it already ended.
  void endLocked(std::uint64_t which, EndKind kind, const std::string& text) {
    if (which != attempt || phase == Phase::Ended || phase == Phase::Idle) return;
    phase = Phase::Ended;
    switch (kind) {
      case EndKind::Error:
        Log::warning("Mqtt", "connection error: " + text);
        postLocked([text](MqttListener& l) { l.onError(text); });
        break;
      case EndKind::ProtocolError:
        Log::warning("Mqtt", "protocol error: " + text);
        postLocked([text](MqttListener& l) { l.onProtocolError(text); });
        break;
      case EndKind::ClosedByBroker:
        Log::info("Mqtt", "connection closed by the broker: " + text);
        postLocked([](MqttListener& l) { l.onClosedByBroker(); });
        break;
    }
    failRequests();
  }

  std::string failureText(int rc, int savedErrno) const {
    std::string text;
    if (rc == MOSQ_ERR_ERRNO) {
      text = std::strerror(savedErrno);
    } else if (rc == MOSQ_ERR_KEEPALIVE) {
      text = "keep-alive timed out";
    } else {
      text = mosquitto_strerror(rc);
    }
    if ((rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE) && !lastLibraryError.empty()) {
      text += " " + lastLibraryError;
    }
    return text;
  }

  // Maps a failure code of the current loop attempt to its one event.
  void failLoop(std::uint64_t which, int rc, int savedErrno) {
    std::lock_guard lock(mutex);
    if (which != attempt) return;
    const std::string text = failureText(rc, savedErrno);
    if (isProtocolFailure(rc)) {
      endLocked(which, EndKind::ProtocolError, text);
    } else if (phase == Phase::Connecting || rc == MOSQ_ERR_KEEPALIVE) {
      endLocked(which, EndKind::Error, text);
    } else {
      endLocked(which, EndKind::ClosedByBroker, text);
    }
  }

  // ---------------------------------------------------------------- callbacks (net thread)

  void onConnect(int rc, int flags) {
    std::lock_guard lock(mutex);
    if (!ownsLoopLocked(Phase::Connecting)) return;
    if (rc == 0) {
      phase = Phase::Connected;
      const bool sessionPresent = (flags & 1) != 0;
      postLocked([sessionPresent](MqttListener& l) { l.onConnected(sessionPresent); });
      return;
    }
    phase = Phase::Ended;
    Log::warning("Mqtt",
                 "connect refused by the broker: " + std::string(mosquitto_connack_string(rc)));
    postLocked([rc](MqttListener& l) { l.onRefused(rc); });
    failRequests();
  }

  void onDisconnect(int rc) { disconnectRc = rc; }

  void onPublish(int mid) {
    int id = mid;
    {
      std::lock_guard lock(accountMutex);
      if (orderOf.count(mid) > 0) {
        id = settleLocked(mid);
      } else if (publishesInCall > 0) {
        // Possibly a publish whose call has not returned yet; QoS 0 acks land here too and
        // are dropped once no call is in progress.
        earlyAcks.insert(mid);
      }
    }
    std::lock_guard lock(mutex);
    if (!ownsLoopLocked(Phase::Connected)) return;
    postLocked([id](MqttListener& l) { l.onDelivered(id); });
  }

  void onMessage(const mosquitto_message& m) {
    const auto size = static_cast<std::size_t>(std::max(m.payloadlen, 0));
    if (size > maxIncomingBytes.load()) {
      // libmosquitto has acknowledged it already; a redelivery cannot come.
      Log::warning("Mqtt", "received message of " + std::to_string(size) +
                               " bytes dropped: larger than " +
                               std::to_string(maxIncomingBytes.load()));
      return;
    }
    std::string topic = m.topic ? m.topic : "";
    std::string payload;
    if (m.payload && m.payloadlen > 0) {
      payload.assign(static_cast<const char*>(m.payload), static_cast<std::size_t>(m.payloadlen));
    }
    const int qos = m.qos;
    const bool retained = m.retain;
    std::lock_guard lock(mutex);
    if (!ownsLoopLocked(Phase::Connected)) return;
    const std::size_t bytes = topic.size() + payload.size();
    backlog->messages += 1;
    backlog->bytes += bytes;
    postToMain([weak = listener, waiting = backlog, bytes, topic = std::move(topic),
                payload = std::move(payload), qos, retained] {
      // Counted until handled, so a slow main queue slows the reading down.
      struct Done {
        Backlog& b;
        std::size_t n;
        ~Done() {
          b.messages -= 1;
          b.bytes -= n;
        }
      } done{*waiting, bytes};
      if (auto l = weak.lock()) l->onReceived(topic, payload, qos, retained);
    });
  }

  void onSubscribe(int mid, int count, const int* grantedQos) {
    std::vector<int> granted(grantedQos, grantedQos + std::max(count, 0));
    std::lock_guard lock(requestMutex);
    auto it = subscribes.find(mid);
    if (it == subscribes.end()) {
      earlySubacks[mid] = std::move(granted);
      return;
    }
    SubscribeGroup group = std::move(it->second);
    subscribes.erase(it);
    applySubackLocked(group, granted);
  }

  // requestMutex held.
  void applySubackLocked(SubscribeGroup& group, const std::vector<int>& granted) {
    auto& req = *group.request;
    if (req.done) return;
    for (std::size_t i = 0; i < group.indices.size(); ++i) {
      req.granted[group.indices[i]] = i < granted.size() ? granted[i] : 0x80;
    }
    if (--req.remaining > 0) return;
    req.done = true;
    if (req.completion) {
      postToMain([c = std::move(req.completion), g = req.granted] { c(true, g); });
    }
  }

  void onUnsubscribe(int mid) {
    std::lock_guard lock(requestMutex);
    auto it = unsubscribes.find(mid);
    if (it == unsubscribes.end()) {
      earlyUnsubacks.insert(mid);
      return;
    }
    MqttUnsubscribeCompletion c = std::move(it->second);
    unsubscribes.erase(it);
    if (c) postToMain([c = std::move(c)] { c(true); });
  }

  void onLog(int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) && text) lastLibraryError = text;
  }

  // ---------------------------------------------------------------- network thread

  // (Re)creates or updates the mosquitto object; an error when it cannot be used.
  Status configure(const MqttOptions& o);
  // mosqMutex held. A new mosquitto object for these options, with callbacks and TLS set.
  Status createObject(const MqttOptions& o);
  // mosqMutex held. Queues what the last object had not got acknowledged on the new one.
  void sendAgain(std::vector<Outgoing> carried);
  // One turn of the network loop. While the backlog is full only writes and keep-alive run,
  // so nothing more is read until the main queue catches up.
  int loopOnce();

  void run();
  void runAttempt(PendingConnect p);
  void closeQuietly();
};

namespace {

MosquittoTransport::Core* coreOf(void* obj) { return static_cast<MosquittoTransport::Core*>(obj); }

void onConnectCb(mosquitto*, void* obj, int rc, int flags) { coreOf(obj)->onConnect(rc, flags); }
void onDisconnectCb(mosquitto*, void* obj, int rc) { coreOf(obj)->onDisconnect(rc); }
void onPublishCb(mosquitto*, void* obj, int mid) { coreOf(obj)->onPublish(mid); }
void onMessageCb(mosquitto*, void* obj, const mosquitto_message* m) {
  if (m) coreOf(obj)->onMessage(*m);
}
void onSubscribeCb(mosquitto*, void* obj, int mid, int count, const int* granted) {
  coreOf(obj)->onSubscribe(mid, count, granted);
}
void onUnsubscribeCb(mosquitto*, void* obj, int mid) { coreOf(obj)->onUnsubscribe(mid); }
void onLogCb(mosquitto*, void* obj, int level, const char* text) {
  coreOf(obj)->onLog(level, text);
}

}  // namespace

Status MosquittoTransport::Core::configure(const MqttOptions& o) {
  if (o.host.empty()) return makeError("broker host is empty");
  if (o.port <= 0 || o.port > 65535) return makeError("broker port is invalid");
  int protocol = 0;
  if (o.protocolLevel == 4) {
    protocol = MQTT_PROTOCOL_V311;
  } else if (o.protocolLevel == 3) {
    protocol = MQTT_PROTOCOL_V31;
  } else {
    return makeError("unsupported MQTT protocol level " + std::to_string(o.protocolLevel));
  }
  if (!o.cleanSession && o.clientId.empty()) {
    return makeError("a persistent session needs a client id");
  }

  std::lock_guard lock(mosqMutex);
  const bool sameIdentity = mosq && objClientId == o.clientId && objClean == o.cleanSession &&
                            objTls == o.tls && objCaFile == o.caFile;
  // Only a persistent session keeps its object, and with it what libmosquitto holds of the
  // session. A clean one starts from nothing, as the broker does: the old object would keep
  // the QoS 2 messages it had half received (PUBREC sent, the PUBREL lost with the
  // connection) and take the new broker's message under the same id, which it numbers from 1
  // again, for that old one, so the new message never arrived. What this client had not got
  // acknowledged is sent again on the new object, as the old one would have.
  std::vector<Outgoing> carried;
  // Options that can never connect: what was queued could never go either.
  auto refuse = [&carried](Status error) {
    if (!carried.empty()) {
      Log::warning("Mqtt", std::to_string(carried.size()) +
                               " queued publishes dropped: " + error.error().message);
    }
    return error;
  };
  if (!sameIdentity || o.cleanSession) {
    {
      std::lock_guard account(accountMutex);
      if (sameIdentity) {
        for (auto& [order, message] : outgoing) carried.push_back(std::move(message));
      }
      outgoing.clear();
      orderOf.clear();
      earlyAcks.clear();
      queuedByteCount = 0;
    }
    if (Status created = createObject(o); !created) return refuse(std::move(created));
  }
  mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, protocol);
  mosquitto_int_option(mosq, MOSQ_OPT_SEND_MAXIMUM, std::clamp(o.inflightWindow, 1, 65535));
  // QoS 2 is four small packets a message: with Nagle each waits for the peer's delayed ACK.
  mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);
  const bool auth = !o.username.empty();
  if (mosquitto_username_pw_set(mosq, auth ? o.username.c_str() : nullptr,
                                auth ? o.password.c_str() : nullptr) != MOSQ_ERR_SUCCESS) {
    return refuse(makeError("invalid user name"));
  }
  if (o.will) {
    const int rc =
        mosquitto_will_set(mosq, o.willTopic.c_str(), static_cast<int>(o.willPayload.size()),
                           o.willPayload.data(), std::clamp(o.willQos, 0, 2), o.willRetain);
    if (rc != MOSQ_ERR_SUCCESS) {
      return refuse(makeError("invalid will: " + std::string(mosquitto_strerror(rc))));
    }
  } else {
    mosquitto_will_clear(mosq);
  }
  sendAgain(std::move(carried));
  return okStatus();
}

Status MosquittoTransport::Core::createObject(const MqttOptions& o) {
  if (mosq) mosquitto_destroy(mosq);
  mosq = mosquitto_new(o.clientId.empty() ? nullptr : o.clientId.c_str(), o.cleanSession, this);
  if (!mosq) {
    return makeError(std::string("cannot create the MQTT client: ") + std::strerror(errno));
  }
  objClientId = o.clientId;
  objClean = o.cleanSession;
  objTls = o.tls;
  objCaFile = o.caFile;
  mosquitto_threaded_set(mosq, true);
  mosquitto_connect_with_flags_callback_set(mosq, &onConnectCb);
  mosquitto_disconnect_callback_set(mosq, &onDisconnectCb);
  mosquitto_publish_callback_set(mosq, &onPublishCb);
  mosquitto_message_callback_set(mosq, &onMessageCb);
  mosquitto_subscribe_callback_set(mosq, &onSubscribeCb);
  mosquitto_unsubscribe_callback_set(mosq, &onUnsubscribeCb);
  mosquitto_log_callback_set(mosq, &onLogCb);
  if (o.tls) {
    if (o.caFile.empty()) {
      mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    } else if (mosquitto_tls_set(mosq, o.caFile.c_str(), nullptr, nullptr, nullptr, nullptr) !=
               MOSQ_ERR_SUCCESS) {
      mosquitto_destroy(mosq);
      mosq = nullptr;
      return makeError("CA file cannot be read: " + o.caFile);
    }
    mosquitto_tls_opts_set(mosq, kSslVerifyPeer, nullptr, nullptr);
  }
  return okStatus();
}

void MosquittoTransport::Core::sendAgain(std::vector<Outgoing> carried) {
  for (Outgoing& message : carried) {
    int mid = 0;
    // Not connected yet: queued, and sent after the CONNACK.
    const int rc = mosquitto_publish(mosq, &mid, message.topic.c_str(),
                                     static_cast<int>(message.payload.size()),
                                     message.payload.data(), message.qos, message.retain);
    if (mid <= 0 || (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)) {
      Log::warning("Mqtt", std::string("queued publish dropped: ") + mosquitto_strerror(rc));
      continue;
    }
    std::lock_guard account(accountMutex);
    recordLocked(mid, std::move(message));
  }
}

int MosquittoTransport::Core::loopOnce() {
  if (!backlogFull()) return mosquitto_loop(mosq, kLoopTimeoutMs, 1);
  const int fd = mosquitto_socket(mosq);
  if (fd < 0) return MOSQ_ERR_NO_CONN;
  if (mosquitto_want_write(mosq)) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kPausedPollMs) > 0 && (p.revents & POLLOUT)) {
      const int rc = mosquitto_loop_write(mosq, 1);
      if (rc != MOSQ_ERR_SUCCESS) return rc;
    }
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPausedPollMs));
  }
  return mosquitto_loop_misc(mosq);
}

void MosquittoTransport::Core::run() {
  for (;;) {
    PendingConnect p;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return stopping || pendingConnect.has_value(); });
      if (stopping) break;
      p = std::move(*pendingConnect);
      pendingConnect.reset();
    }
    runAttempt(std::move(p));
  }
  closeQuietly();
}

void MosquittoTransport::Core::runAttempt(PendingConnect p) {
  loopAttempt = 0;
  disconnectRc = -1;
  lastLibraryError.clear();
  if (Status configured = configure(p.options); !configured) {
    std::lock_guard lock(mutex);
    endLocked(p.attempt, EndKind::Error, configured.error().message);
    return;
  }
  int rc = MOSQ_ERR_SUCCESS;
  int savedErrno = 0;
  {
    std::lock_guard lock(mosqMutex);
    rc = mosquitto_connect_async(mosq, p.options.host.c_str(), p.options.port,
                                 p.options.keepAliveSeconds);
    savedErrno = errno;
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    failLoop(p.attempt, rc, savedErrno);
    return;
  }
  loopAttempt = p.attempt;
  const auto deadline =
      SteadyClock::now() + std::chrono::seconds(std::max(1, p.options.connectTimeoutSeconds));
  std::optional<SteadyClock::time_point> drainSince;
  bool disconnectSent = false;

  for (;;) {
    Phase phase;
    bool next;
    {
      std::lock_guard lock(mutex);
      phase = attempt == p.attempt ? this->phase : Phase::Ended;
      next = stopping || pendingConnect.has_value();
    }
    if (phase == Phase::Ended) {
      // Our disconnect, a refusal or a newer attempt: let DISCONNECT go out, then stop.
      if (mosquitto_socket(mosq) < 0) break;
      if (!disconnectSent) {
        disconnectSent = true;
        std::lock_guard lock(mosqMutex);
        mosquitto_disconnect(mosq);
      }
      if (!drainSince) drainSince = SteadyClock::now();
      if (SteadyClock::now() - *drainSince > kDrainLimit) break;
    } else if (next) {
      break;
    }
    rc = loopOnce();
    savedErrno = errno;
    if (rc != MOSQ_ERR_SUCCESS || disconnectRc >= 0) {
      const bool ours = disconnectRc == 0 && rc == MOSQ_ERR_SUCCESS;
      if (!ours) failLoop(p.attempt, pickFailure(rc, disconnectRc), savedErrno);
      if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq) < 0) break;
      disconnectRc = -1;
      continue;
    }
    if (phase != Phase::Connecting) continue;
    if (auto failure = connectFailure(mosquitto_socket(mosq))) {
      std::lock_guard lock(mutex);
      endLocked(p.attempt, EndKind::Error, *failure);
      break;
    }
    if (SteadyClock::now() > deadline) {
      std::lock_guard lock(mutex);
      endLocked(p.attempt, EndKind::Error, "connect timed out");
    }
  }
  loopAttempt = 0;
}

void MosquittoTransport::Core::closeQuietly() {
  if (!mosq || mosquitto_socket(mosq) < 0) return;
  {
    std::lock_guard lock(mosqMutex);
    mosquitto_disconnect(mosq);
  }
  const auto until = SteadyClock::now() + kDrainLimit;
  while (SteadyClock::now() < until && mosquitto_socket(mosq) >= 0) {
    if (mosquitto_loop(mosq, kLoopTimeoutMs, 1) != MOSQ_ERR_SUCCESS) break;
  }
}

MosquittoTransport::MosquittoTransport() : core_(std::make_shared<Core>()) {
  initLibraryOnce();
  core_->thread = std::thread([core = core_.get()] { core->run(); });
}

MosquittoTransport::~MosquittoTransport() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
    core_->pendingConnect.reset();
    core_->listener.reset();
    core_->phase = Phase::Ended;
  }
  core_->wake.notify_all();
  core_->thread.join();
  std::lock_guard lock(core_->mosqMutex);
  if (core_->mosq) mosquitto_destroy(core_->mosq);
  core_->mosq = nullptr;
}

void MosquittoTransport::setListener(std::weak_ptr<MqttListener> listener) {
  std::lock_guard lock(core_->mutex);
  core_->listener = std::move(listener);
}

void MosquittoTransport::connect(const MqttOptions& options) {
  {
    std::lock_guard lock(core_->accountMutex);
    core_->maxQueuedMessages = options.maxQueuedMessages;
    core_->maxQueuedBytes = options.maxQueuedBytes;
  }
  core_->maxIncomingBytes = options.maxIncomingMessageBytes;
  core_->maxWaiting = std::max(1, options.maxReceivedWaiting);
  core_->maxWaitingBytes = std::max<std::size_t>(1, options.maxReceivedWaitingBytes);
  bool closedLive = false;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->phase == Phase::Connecting || core_->phase == Phase::Connected) {
      core_->phase = Phase::Ended;
      core_->postLocked([](MqttListener& l) { l.onClosed(); });
      closedLive = true;
    }
    core_->attempt += 1;
    core_->phase = Phase::Connecting;
    core_->pendingConnect = Core::PendingConnect{core_->attempt, options};
  }
  if (closedLive) core_->failRequests();
  core_->wake.notify_all();
}

void MosquittoTransport::disconnect() {
  bool live = false;
  {
    std::lock_guard lock(core_->mutex);
    live = core_->phase == Phase::Connecting || core_->phase == Phase::Connected;
    core_->pendingConnect.reset();
    if (core_->phase != Phase::Idle) core_->phase = Phase::Ended;
    core_->postLocked([](MqttListener& l) { l.onClosed(); });
  }
  core_->failRequests();
  if (!live) return;
  std::lock_guard lock(core_->mosqMutex);
  if (core_->mosq) mosquitto_disconnect(core_->mosq);
}

void MosquittoTransport::subscribe(const std::vector<MqttSubscription>& topics,
                                   MqttSubscribeCompletion completion) {
  auto fail = [&] {
    if (completion) postToMain([c = std::move(completion)] { c(false, {}); });
  };
  {
    std::lock_guard lock(core_->mutex);
    if (core_->phase != Phase::Connected || topics.empty()) return fail();
  }
  // One SUBSCRIBE per QoS (libmosquitto takes one QoS per packet); one completion for all.
  // A topic libmosquitto would refuse stays out, refused on its own, so it cannot fail the
  // packet that carries the others.
  std::map<int, std::vector<std::size_t>> byQos;
  for (std::size_t i = 0; i < topics.size(); ++i) {
    if (Status valid = checkMqttTopicFilter(topics[i].topic); !valid) {
      Log::warning("Mqtt", "subscribe refused for one topic: " + valid.error().message);
      continue;
    }
    byQos[std::clamp(topics[i].qos, 0, 2)].push_back(i);
  }
  auto request = std::make_shared<Core::SubscribeRequest>();
  request->completion = std::move(completion);
  request->granted.assign(topics.size(), 0x80);
  request->remaining = static_cast<int>(byQos.size());
  if (byQos.empty()) {
    if (request->completion) {
      postToMain([c = std::move(request->completion), g = request->granted] { c(true, g); });
    }
    return;
  }

  for (auto& [qos, indices] : byQos) {
    std::vector<char*> names;
    for (std::size_t i : indices) names.push_back(const_cast<char*>(topics[i].topic.c_str()));
    int mid = 0;
    int rc = MOSQ_ERR_NO_CONN;
    {
      std::lock_guard lock(core_->mosqMutex);
      if (core_->mosq) {
        rc = mosquitto_subscribe_multiple(core_->mosq, &mid, static_cast<int>(names.size()),
                                          names.data(), qos, 0, nullptr);
      }
    }
    std::lock_guard lock(core_->requestMutex);
    if (request->done) return;
    if (rc != MOSQ_ERR_SUCCESS) {
      request->done = true;
      Log::warning("Mqtt", std::string("subscribe failed: ") + mosquitto_strerror(rc));
      if (request->completion) {
        postToMain([c = std::move(request->completion)] { c(false, {}); });
      }
      return;
    }
    Core::SubscribeGroup group{request, indices};
    auto early = core_->earlySubacks.find(mid);
    if (early != core_->earlySubacks.end()) {
      std::vector<int> granted = std::move(early->second);
      core_->earlySubacks.erase(early);
      core_->applySubackLocked(group, granted);
    } else {
      core_->subscribes.emplace(mid, std::move(group));
    }
  }
}

void MosquittoTransport::unsubscribe(const std::vector<std::string>& topics,
                                     MqttUnsubscribeCompletion completion) {
  auto fail = [&] {
    if (completion) postToMain([c = std::move(completion)] { c(false); });
  };
  {
    std::lock_guard lock(core_->mutex);
    if (core_->phase != Phase::Connected || topics.empty()) return fail();
  }
  std::vector<char*> names;
  for (const auto& t : topics) names.push_back(const_cast<char*>(t.c_str()));
  int mid = 0;
  int rc = MOSQ_ERR_NO_CONN;
  {
    std::lock_guard lock(core_->mosqMutex);
    if (core_->mosq) {
      rc = mosquitto_unsubscribe_multiple(core_->mosq, &mid, static_cast<int>(names.size()),
                                          names.data(), nullptr);
    }
  }
  if (rc != MOSQ_ERR_SUCCESS) return fail();
  std::lock_guard lock(core_->requestMutex);
  if (core_->earlyUnsubacks.erase(mid) > 0) {
    if (completion) postToMain([c = std::move(completion)] { c(true); });
    return;
  }
  core_->unsubscribes.emplace(mid, std::move(completion));
}

int MosquittoTransport::publish(const std::string& topic, const std::string& payload, int qos,
                                bool retain) {
  if (qos < 0 || qos > 2) return -1;
  {
    std::lock_guard lock(core_->mutex);
    if (qos == 0 && core_->phase != Phase::Connected) return -1;
  }
  const std::size_t bytes = topic.size() + payload.size();
  {
    std::lock_guard lock(core_->accountMutex);
    if (qos > 0 && (static_cast<int>(core_->outgoing.size()) >= core_->maxQueuedMessages ||
                    core_->queuedByteCount + bytes > core_->maxQueuedBytes)) {
      Log::warning("Mqtt", "publish refused: the outgoing queue is full");
      return -1;
    }
    core_->publishesInCall += 1;
  }
  int mid = 0;
  int rc = MOSQ_ERR_NO_CONN;
  bool accepted = false;
  {
    std::lock_guard lock(core_->mosqMutex);
    if (core_->mosq) {
      rc = mosquitto_publish(core_->mosq, &mid, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), qos, retain);
    }
    // A QoS 1/2 message refused only for want of a connection stays queued in the object.
    accepted = rc == MOSQ_ERR_SUCCESS || (rc == MOSQ_ERR_NO_CONN && qos > 0 && mid > 0);
    std::lock_guard account(core_->accountMutex);
    if (accepted && qos > 0 && core_->earlyAcks.erase(mid) == 0) {
      core_->recordLocked(mid, {mid, topic, payload, qos, retain});
    }
    if (--core_->publishesInCall == 0) core_->earlyAcks.clear();
  }
  if (!accepted) {
    Log::warning("Mqtt", std::string("publish failed: ") + mosquitto_strerror(rc));
    return -1;
  }
  return mid;
}

int MosquittoTransport::queuedMessages() const {
  std::lock_guard lock(core_->accountMutex);
  return static_cast<int>(core_->outgoing.size());
}

std::size_t MosquittoTransport::queuedBytes() const {
  std::lock_guard lock(core_->accountMutex);
  return core_->queuedByteCount;
}

int MosquittoTransport::receivedWaiting() const { return core_->backlog->messages.load(); }

std::unique_ptr<MqttTransport> makeMosquittoTransport() {
  return std::make_unique<MosquittoTransport>();
}

}  // namespace ovra::platform
