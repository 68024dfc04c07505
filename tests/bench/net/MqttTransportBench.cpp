// Publish-to-receive round trip and sustained QoS 2 throughput through the fixture broker,
// for MosquittoTransport (events hop to the main queue) and, in the same run, for a bare
// libmosquitto client whose callbacks run on its own network thread. Prints both and the ratio.
//
//   mqtt_transport_bench --broker-json DIR/broker.json [--seconds 2] [--messages 1000]
// --seconds is the round-trip sampling time of each of the two rounds per side.
#include <mosquitto.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/net/MosquittoTransport.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

// Where and how both sides connect. measureAdapter and measureBare read the same instance, so they
// face the same broker with the same login.
struct Broker {
  std::string host;
  int port = 0;
  std::string caFile;
  std::string user;
  std::string password;
};

// parse overwrites the defaults flag by flag; an empty brokerJson means the required argument was
// not given.
struct Settings {
  std::string brokerJson;
  double seconds = 2.0;
  int messages = 1000;
};

// One side's result for a round. ok stays false until measured fills the struct, so an early
// return of a fresh Figures reports a failed round.
struct Figures {
  double rttMedianUs = 0;
  double rttMeanUs = 0;
  int rttSamples = 0;
  double qos2PerSecond = 0;
  bool ok = false;
};

// Figures of a finished run: round-trip samples in µs, then messages received in elapsed s.
Figures measured(const std::vector<double>& samples, int messages, double elapsed);

// The parse call has exceptions turned off, so malformed JSON comes back as a discarded value and
// gives false. A missing port falls back to 0 and is rejected by the last line.
bool loadBroker(const std::string& path, Broker* b) {
  std::ifstream in(path);
  if (!in) return false;
  const auto j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) return false;
  b->host = j.value("host", "");
  b->port = j.value("port", 0);
  b->caFile = j.value("caFile", "");
  b->user = j["service"].value("username", "");
  b->password = j["service"].value("password", "");
  return b->port > 0;
}

// Takes a copy because sorting would reorder the caller's samples. With an even count it returns
// the upper of the two middle values: {1, 2, 3, 4} gives v[2], which is 3. An empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The process id keeps two benchmark processes on the same broker from receiving each other's
// messages; kind separates the topics within one process.
std::string tag(const char* kind) {
  return std::string("bench/") + kind + "/" + std::to_string(::getpid());
}

// ---------------------------------------------------------------- the adapter

class CountingListener : public ovra::platform::MqttListener {
 public:
  void onConnected(bool) override { connected = true; }
  void onError(const std::string& text) override { failure = text; }
  void onRefused(int code) override { failure = "refused " + std::to_string(code); }
  // Counts without looking at the topic, so the two phases of measureAdapter must run one after
  // the other, each against its own starting count.
  void onReceived(const std::string&, const std::string&, int, bool) override { ++received; }
  bool connected = false;
  std::string failure;
  long received = 0;
};

// Runs connect, subscribe, round trips and throughput in that order on the calling thread. Events
// reach the listener while runUntil turns the queue, so its fields need no lock. The queue is
// declared before the transport and therefore outlives it.
Figures measureAdapter(const Broker& b, const Settings& s) {
  using namespace ovra::platform;
  Figures f;
  AsioMainQueue queue;
  ScopedMainQueue use(queue);
  auto listener = std::make_shared<CountingListener>();
  MosquittoTransport transport;
  transport.setListener(listener);
  MqttOptions o;
  o.host = b.host;
  o.port = b.port;
  o.caFile = b.caFile;
  o.username = b.user;
  o.password = b.password;
  o.clientId = "bench-adapter-" + std::to_string(::getpid());
  transport.connect(o);
  // The wait ends on success, on an error or after 10 s. The second test tells these apart; after
  // a plain timeout the printed failure text is empty.
  if (!RunLoop::runUntil([&] { return listener->connected || !listener->failure.empty(); }, 10s) ||
      !listener->connected) {
    std::fprintf(stderr, "adapter: connect failed: %s\n", listener->failure.c_str());
    return f;
  }
  const std::string rtTopic = tag("adapter-rt");
  const std::string tpTopic = tag("adapter-qos2");
  bool subscribed = false;
  // The callback writes to a local through a reference. A refused subscription leaves the flag
  // false, so it ends in the same 10 s timeout as no answer.
  transport.subscribe({{rtTopic, 1}, {tpTopic, 2}},
                      [&](bool ok, std::vector<int>) { subscribed = ok; });
  if (!RunLoop::runUntil([&] { return subscribed; }, 10s)) return f;

  std::vector<double> samples;
  const auto until = SteadyClock::now() + std::chrono::duration<double>(s.seconds);
  while (SteadyClock::now() < until) {
    // One message is in flight at a time: the count is noted before the publish, and the next ping
    // waits until it has risen. Each sample is thus a full trip to the broker and back.
    const long before = listener->received;
    const auto t0 = SteadyClock::now();
    // A refused publish would only show as the wait below running out.
    if (transport.publish(rtTopic, "ping", 1, false) < 0) return f;
    if (!RunLoop::runUntil([&] { return listener->received > before; }, 5s)) return f;
    samples.push_back(Micros(SteadyClock::now() - t0).count());
  }
  const long before = listener->received;
  // The clock covers the whole burst, from before the first publish until the last message has
  // come back, not just the time to hand the messages over.
  const auto t0 = SteadyClock::now();
  for (int i = 0; i < s.messages; ++i) {
    if (transport.publish(tpTopic, "payload", 2, false) < 0) return f;
  }
  if (!RunLoop::runUntil([&] { return listener->received - before >= s.messages; }, 60s)) return f;
  const double elapsed = std::chrono::duration<double>(SteadyClock::now() - t0).count();

  transport.disconnect();
  return measured(samples, s.messages, elapsed);
}

// ---------------------------------------------------------------- the bare loop

struct BareState {
  // The callbacks on libmosquitto's thread update both counters under this mutex, and the
  // measuring thread sleeps on the condition variable until its predicate holds.
  std::mutex mutex;
  std::condition_variable changed;
  long received = 0;
  int subscribed = 0;
};

// obj is the BareState given to mosquitto_new. The lock is released before notifying, so the woken
// thread does not run straight into a held mutex.
void bareOnMessage(mosquitto*, void* obj, const mosquitto_message*) {
  auto* st = static_cast<BareState*>(obj);
  {
    std::lock_guard lock(st->mutex);
    ++st->received;
  }
  st->changed.notify_all();
}

void bareOnSubscribe(mosquitto*, void* obj, int, int, const int*) {
  auto* st = static_cast<BareState*>(obj);
  {
    std::lock_guard lock(st->mutex);
    ++st->subscribed;
  }
  st->changed.notify_all();
}

// Mirrors measureAdapter step by step with the same payloads, QoS levels and timeouts, so that the
// figures can be compared.
Figures measureBare(const Broker& b, const Settings& s) {
  Figures f;
  BareState st;
  const std::string id = "bench-bare-" + std::to_string(::getpid());
  // The client keeps a raw pointer to st, so it must be destroyed before st goes out of scope. The
  // true asks for a clean session.
  mosquitto* m = mosquitto_new(id.c_str(), true, &st);
  if (!m) return f;
  mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  // The adapter's window; the broker drops QoS 2 publishes beyond its own in-flight limit.
  mosquitto_int_option(m, MOSQ_OPT_SEND_MAXIMUM, 16);
  // Same socket option as the transport under test, so the comparison is fair.
  mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_tls_set(m, b.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
  mosquitto_username_pw_set(m, b.user.c_str(), b.password.c_str());
  mosquitto_message_callback_set(m, &bareOnMessage);
  mosquitto_subscribe_callback_set(m, &bareOnSubscribe);
  if (mosquitto_connect(m, b.host.c_str(), b.port, 60) != MOSQ_ERR_SUCCESS ||
      mosquitto_loop_start(m) != MOSQ_ERR_SUCCESS) {
    std::fprintf(stderr, "bare loop: connect failed\n");
    mosquitto_destroy(m);
    return f;
  }
  const std::string rtTopic = tag("bare-rt");
  const std::string tpTopic = tag("bare-qos2");
  mosquitto_subscribe(m, nullptr, rtTopic.c_str(), 1);
  mosquitto_subscribe(m, nullptr, tpTopic.c_str(), 2);
  auto waitUntil = [&](auto pred, auto timeout) {
    std::unique_lock lock(st.mutex);
    return st.changed.wait_for(lock, timeout, pred);
  };
  // No separate wait for the connection is needed: two acknowledged subscriptions show that it is
  // up. Publishing earlier could lose the first messages.
  bool ok = waitUntil([&] { return st.subscribed == 2; }, 10s);

  std::vector<double> samples;
  const auto until = SteadyClock::now() + std::chrono::duration<double>(s.seconds);
  while (ok && SteadyClock::now() < until) {
    long before;
    {
      std::lock_guard lock(st.mutex);
      before = st.received;
    }
    const auto t0 = SteadyClock::now();
    mosquitto_publish(m, nullptr, rtTopic.c_str(), 4, "ping", 1, false);
    ok = waitUntil([&] { return st.received > before; }, 5s);
    // A timed-out trip is also stored, but ok is then false, which ends the loop and discards the
    // whole round.
    samples.push_back(Micros(SteadyClock::now() - t0).count());
  }
  double elapsed = 1;
  if (ok) {
    long before;
    {
      std::lock_guard lock(st.mutex);
      before = st.received;
    }
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < s.messages; ++i) {
      mosquitto_publish(m, nullptr, tpTopic.c_str(), 7, "payload", 2, false);
    }
    ok = waitUntil([&] { return st.received - before >= s.messages; }, 60s);
    if (!ok)
      std::fprintf(stderr, "bare loop: %ld of %d received\n", st.received - before, s.messages);
    elapsed = std::chrono::duration<double>(SteadyClock::now() - t0).count();
  }
  // The order matters: disconnecting lets the network thread finish, loop_stop without force joins
  // it, and after that no callback can touch the client or st. Failed rounds pass through here
  // too.
  mosquitto_disconnect(m);
  mosquitto_loop_stop(m, false);
  mosquitto_destroy(m);
  if (!ok) return f;
  return measured(samples, s.messages, elapsed);
}

// Shared by both sides so their figures are computed alike. For example, 1000 messages in 0.25 s
// give 4000 per second.
Figures measured(const std::vector<double>& samples, int messages, double elapsed) {
  Figures f;
  f.rttMedianUs = median(samples);
  f.rttMeanUs = mean(samples);
  f.rttSamples = static_cast<int>(samples.size());
  f.qos2PerSecond = messages / elapsed;
  f.ok = true;
  return f;
}

// Latency and throughput are kept independently. Rounds of 200 µs with 5000 msg/s and 220 µs with
// 6000 msg/s yield 200 µs and 6000 msg/s. Mean and sample count follow the round with the better
// median.
void keepBest(Figures* best, const Figures& f) {
  if (!f.ok) return;
  if (!best->ok || f.rttMedianUs < best->rttMedianUs) {
    best->rttMedianUs = f.rttMedianUs;
    best->rttMeanUs = f.rttMeanUs;
    best->rttSamples = f.rttSamples;
  }
  best->qos2PerSecond = std::max(best->qos2PerSecond, f.qos2PerSecond);
  best->ok = true;
}

bool parse(int argc, char** argv, Settings* s) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--broker-json") {
      s->brokerJson = argv[i + 1];
    } else if (key == "--seconds") {
      s->seconds = std::atof(argv[i + 1]);
    } else if (key == "--messages") {
      // Text that is not a number becomes 0 and is raised to 1; 5000 is lowered to 1000.
      s->messages = std::clamp(std::atoi(argv[i + 1]), 1, 1000);
    } else {
      return false;
    }
  }
  return !s->brokerJson.empty();
}

}  // namespace

// Exits with 2 for bad arguments and 1 when the broker file or a measurement fails. A missed
// target is printed but still exits with 0.
int main(int argc, char** argv) {
  Settings s;
  if (!parse(argc, argv, &s)) {
    std::fprintf(stderr, "usage: %s --broker-json PATH [--seconds S] [--messages N]\n", argv[0]);
    return 2;
  }
  Broker b;
  if (!loadBroker(s.brokerJson, &b)) {
    std::fprintf(stderr, "cannot read %s\n", s.brokerJson.c_str());
    return 1;
  }
  mosquitto_lib_init();
  // Alternate the two and keep each side's best round, so load from elsewhere on the machine
  // hurts both alike.
  Figures bare;
  Figures ours;
  for (int round = 0; round < 2; ++round) {
    keepBest(&bare, measureBare(b, s));
    keepBest(&ours, measureAdapter(b, s));
  }
  // One good round per side is enough, since keepBest ignores failed ones.
  if (!bare.ok || !ours.ok) {
    std::fprintf(stderr, "measurement failed (bare %d, adapter %d)\n", bare.ok, ours.ok);
    return 1;
  }
  std::printf("%-34s %14s %14s %8s\n", "metric", "adapter", "bare loop", "ratio");
  std::printf("%-34s %14.1f %14.1f %8.2f\n", "round trip median (us)", ours.rttMedianUs,
              bare.rttMedianUs, ours.rttMedianUs / bare.rttMedianUs);
  std::printf("%-34s %14.1f %14.1f %8.2f\n", "round trip mean (us)", ours.rttMeanUs, bare.rttMeanUs,
              ours.rttMeanUs / bare.rttMeanUs);
  std::printf("%-34s %14d %14d\n", "round trip samples", ours.rttSamples, bare.rttSamples);
  // The ratio is turned round here because higher throughput is better: above 1 means a slower
  // adapter in every row. 5000 bare against 4000 adapted prints 1.25.
  std::printf("%-34s %14.0f %14.0f %8.2f\n", "QoS 2 throughput (msg/s)", ours.qos2PerSecond,
              bare.qos2PerSecond, bare.qos2PerSecond / ours.qos2PerSecond);
  const double ratio = ours.rttMedianUs / bare.rttMedianUs;
  std::printf("round-trip target (adapter <= 1.25x bare loop): %s (%.2fx)\n",
              ratio <= 1.25 ? "met" : "not met", ratio);
  return 0;
}
