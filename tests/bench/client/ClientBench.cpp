// The messaging client against bare baselines measured in the same run, through the stand-in
// service and its broker: send round trip, pipelined throughput with the pending-send list,
// downstream decoding and connect. Prints figures and their ratios; the goals are printed,
// never judged by the exit code (1 only when a measurement could not be made).
//
//   client_bench --run-file DIR/run.json [--smoke] [--tsv] [--seconds S] [--messages N]
//                [--window W] [--decode-seconds S] [--connects N] [--only send,decode,connect]
//                [--decode-detail]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ManualMainQueue.h"
#include "tests/bench/client/BareMessagingClient.h"
#include "tests/bench/client/DownstreamCorpus.h"
#include "tests/bench/client/KoxClientDriver.h"
#include "tests/bench/client/MosquittoSubProbe.h"
#include "tests/support/devservice/DevserviceTestClient.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using ovra::bench::BareMessagingClient;
using ovra::bench::KoxClientDriver;

struct Settings {
  std::string runFile;
  bool tsv = false;
  double seconds = 2.0;  // round-trip sampling per side and round
  int messages = 10000;
  // Sends waiting for their ack. Kept below the broker's queue of 1024 messages per client
  // (and the transport's own queue limit), past which messages are dropped or refused.
  int window = 500;
  double decodeSeconds = 2.0;
  int connects = 15;
  int rounds = 2;
  bool decodeDetail = false;  // one line per message kind on stderr
  std::string only;           // comma-separated subset of send,decode,connect; empty: all
  // The added commas make the search match whole names: ",send,decode," contains ",send," but not
  // ",end,".
  bool wants(const std::string& part) const {
    return only.empty() || ("," + only + ",").find("," + part + ",") != std::string::npos;
  }
};

struct Row {
  std::string metric;
  std::string client;
  std::string baseline;
  std::string ratio;
  std::string goal;
  std::string met;
};

// The buffer bounds the result to 63 characters; longer text is cut.
std::string fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// Takes a copy because it sorts. An even count averages the middle two, so {4, 1, 3, 2} gives 2.5;
// an empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Client 120 against baseline 100 with an upper goal of 1.3 prints 1.20, "<= 1.30" and "yes". A
// goal of 0 or less marks a row that is reported without a verdict. A baseline of 0 yields ratio 0
// instead of a division by zero.
Row ratioRow(std::string metric, double client, double baseline, int digits, bool atMost,
             double goal) {
  const double ratio = baseline > 0 ? client / baseline : 0;
  Row r{std::move(metric), fixed(client, digits), fixed(baseline, digits), fixed(ratio, 2), "", ""};
  if (goal <= 0) {
    r.goal = "-";
    r.met = "-";
    return r;
  }
  r.goal = (atMost ? "<= " : ">= ") + fixed(goal, 2);
  // Compares the unrounded ratio, so 1.304 prints as 1.30 and still misses a goal of 1.3.
  r.met = (atMost ? ratio <= goal : ratio >= goal) ? "yes" : "NO";
  return r;
}

void print(const std::vector<Row>& rows, bool tsv) {
  // The tab-separated form has no header line, so readers of it depend on the column order:
  // metric, client, baseline, ratio, goal, met.
  if (tsv) {
    for (const auto& r : rows) {
      std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", r.metric.c_str(), r.client.c_str(),
                  r.baseline.c_str(), r.ratio.c_str(), r.goal.c_str(), r.met.c_str());
    }
    return;
  }
  // The widths are minimums: a longer cell, such as the goal text of the pending rows, pushes the
  // later columns right instead of being cut.
  std::printf("%-44s %14s %14s %7s %9s %5s\n", "metric", "client", "baseline", "ratio", "goal",
              "met?");
  for (const auto& r : rows) {
    std::printf("%-44s %14s %14s %7s %9s %5s\n", r.metric.c_str(), r.client.c_str(),
                r.baseline.c_str(), r.ratio.c_str(), r.goal.c_str(), r.met.c_str());
  }
}

// ---------------------------------------------------------------- sends

struct SendFigures {
  // Round trips are in microseconds with one entry per message. Rates are in messages per second
  // with one entry per round, as are the pending figures.
  std::vector<double> clientRtt;
  std::vector<double> bareRtt;
  std::vector<double> clientRate;
  std::vector<double> bareRate;
  std::vector<KoxClientDriver::PendingFigures> pending;
};

// The two sides take turns within each round, so a slow drift of the machine or broker touches
// both. Each side has one message in flight at a time, and a single time-out ends the whole
// measurement.
bool sampleRoundTrips(KoxClientDriver& kox, BareMessagingClient& bare, const Settings& s,
                      SendFigures& f) {
  const auto span = std::chrono::duration<double>(s.seconds);
  for (int round = 0; round < s.rounds; ++round) {
    // The deadline is tested before each sample, so the last one may run past the span.
    for (auto until = SteadyClock::now() + span; SteadyClock::now() < until;) {
      auto us = bare.roundTrip(5s);
      if (!us) return false;
      f.bareRtt.push_back(*us);
    }
    for (auto until = SteadyClock::now() + span; SteadyClock::now() < until;) {
      auto us = kox.roundTrip(5s);
      if (!us) return false;
      f.clientRtt.push_back(*us);
    }
  }
  return true;
}

// Both sides send the same number of messages through the same window, one after the other. A
// round that takes 2.5 seconds for 10000 messages gives a rate of 4000 per second.
bool measurePipelines(KoxClientDriver& kox, BareMessagingClient& bare, const Settings& s,
                      SendFigures& f) {
  for (int round = 0; round < s.rounds; ++round) {
    auto bareSeconds = bare.pipelined(s.messages, s.window, 120s);
    if (!bareSeconds) {
      std::fprintf(stderr, "bare client: acknowledgements missing\n");
      return false;
    }
    f.bareRate.push_back(s.messages / *bareSeconds);
    auto ours = kox.pipelined(s.messages, s.window, 120s);
    if (!ours) {
      std::fprintf(stderr, "client: acknowledgements missing\n");
      return false;
    }
    f.clientRate.push_back(s.messages / ours->seconds);
    f.pending.push_back(*ours);
  }
  return true;
}

void addSendRows(const SendFigures& f, const Settings& s, std::vector<Row>& rows) {
  rows.push_back(ratioRow("send round trip median (us)", median(f.clientRtt), median(f.bareRtt), 1,
                          true, 1.3));
  rows.push_back(Row{"send round trip samples", std::to_string(f.clientRtt.size()),
                     std::to_string(f.bareRtt.size()), "-", "-", "-"});
  rows.push_back(ratioRow("pipelined " + std::to_string(s.messages) + " sends, window " +
                              std::to_string(s.window) + " (msg/s)",
                          median(f.clientRate), median(f.bareRate), 0, false, 0.7));
  // Each figure is the largest over all rounds, taken separately, so the start, peak and end shown
  // in one row may come from different rounds.
  std::size_t startCount = 0, peakCount = 0, endCount = 0;
  std::size_t startBytes = 0, peakBytes = 0, endBytes = 0;
  std::string overTime;
  for (const auto& p : f.pending) {
    startCount = std::max(startCount, p.startCount);
    peakCount = std::max(peakCount, p.peakCount);
    endCount = std::max(endCount, p.endCount);
    startBytes = std::max(startBytes, p.startBytes);
    peakBytes = std::max(peakBytes, p.peakBytes);
    endBytes = std::max(endBytes, p.endBytes);
  }
  if (!f.pending.empty()) {
    // The series over time is taken from the last round only, since joining rounds would blur
    // where each one starts.
    for (std::size_t n : f.pending.back().countOverTime) {
      overTime += (overTime.empty() ? "" : ",") + std::to_string(n);
    }
  }
  // An end above the start means sends stayed in the list after their run. A peak above the window
  // means more were pending than the run should allow.
  const bool countsOk = endCount == startCount && peakCount <= static_cast<std::size_t>(s.window);
  rows.push_back(Row{
      "pending sends start/peak/end",
      std::to_string(startCount) + "/" + std::to_string(peakCount) + "/" + std::to_string(endCount),
      "-", "-", "end=start, peak<=window", countsOk ? "yes" : "NO"});
  rows.push_back(Row{
      "pending list buffer bytes start/peak/end",
      std::to_string(startBytes) + "/" + std::to_string(peakBytes) + "/" + std::to_string(endBytes),
      "-", "-", "end=start", endBytes == startBytes ? "yes" : "NO"});
  // With 400 messages the label says every 40 acks. The lower bound of 1 covers runs of fewer than
  // ten messages, where the division gives 0.
  rows.push_back(
      Row{"pending sends every " + std::to_string(std::max(1, s.messages / 10)) + " acks", overTime,
          "-", "-", "-", "-"});
}

// ---------------------------------------------------------------- decoding

std::size_t jsonPass(const std::vector<std::string>& corpus) {
  // The sizes are added up and returned so that the parsing has a result the caller uses and
  // cannot be optimized away.
  std::size_t members = 0;
  for (const auto& data : corpus) {
    const auto bar = data.find('|');
    // Parsing starts after the first bar. A text without one is parsed whole, because npos + 1
    // wraps to 0. The last argument turns off exceptions, so invalid JSON yields a discarded
    // value.
    const auto json = nlohmann::json::parse(std::string_view(data).substr(bar + 1), nullptr, false);
    members += json.size();
  }
  return members;
}

// The JSON work any decoder of these messages does: the record, then the JSON texts nested in
// its "content" and in that one's "extra".
std::size_t nestedJsonPass(const std::vector<std::string>& corpus) {
  std::size_t members = 0;
  for (const auto& data : corpus) {
    const auto bar = data.find('|');
    const auto record =
        nlohmann::json::parse(std::string_view(data).substr(bar + 1), nullptr, false);
    members += record.size();
    // A record that did not parse is not an object either, so this test also keeps the lookups
    // below from running on a discarded value.
    if (!record.is_object() || !record.contains("content")) continue;
    const auto& content = record["content"];
    // Content sent as a JSON text is parsed a second time, while content that is already a JSON
    // value is taken as it is.
    const auto inner =
        content.is_string()
            ? nlohmann::json::parse(content.get_ref<const std::string&>(), nullptr, false)
            : content;
    members += inner.size();
    if (!inner.is_object() || !inner.contains("extra") || !inner["extra"].is_string()) continue;
    members +=
        nlohmann::json::parse(inner["extra"].get_ref<const std::string&>(), nullptr, false).size();
  }
  return members;
}

// The calling thread's CPU time in microseconds: it stops while another process holds the
// core, so decoding and parsing compare alike on a busy machine.
double threadCpuMicros() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Two seconds and 500000 nanoseconds give 2000500 microseconds.
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct DecodeFigures {
  double client = 0;  // microseconds per message
  double json = 0;
  double nestedJson = 0;
};

// CPU microseconds per message of each side over alternating rounds of a wall-clock span.
std::optional<DecodeFigures> measureDecode(KoxClientDriver& kox,
                                           const std::vector<std::string>& corpus,
                                           const Settings& s) {
  // Without messages the passes would divide by a count of zero.
  if (corpus.empty()) return std::nullopt;
  constexpr int kRounds = 7;
  // Three sides over seven rounds make 21 slices, so the default 2 seconds give each slice about
  // 95 ms.
  const auto span = std::chrono::duration<double>(s.decodeSeconds / (3 * kRounds));
  std::vector<double> ours, bare, nested;
  std::size_t sink = 0;
  // The wall clock decides when to stop and the thread's CPU clock gives the cost. Each turn runs
  // the whole corpus, so all kinds weigh the same in the average per message.
  auto timePass = [&](std::size_t (*pass)(const std::vector<std::string>&)) {
    std::size_t messages = 0;
    const auto t0 = SteadyClock::now();
    const double c0 = threadCpuMicros();
    while (SteadyClock::now() - t0 < span) {
      sink += pass(corpus);
      messages += corpus.size();
    }
    return (threadCpuMicros() - c0) / static_cast<double>(messages);
  };
  for (int round = 0; round < kRounds; ++round) {
    bare.push_back(timePass(&jsonPass));
    nested.push_back(timePass(&nestedJsonPass));
    std::size_t messages = 0;
    // Adds up only the CPU time spent in decode(). The clock is read again on each turn so that
    // settle() stays out of the figure, although it still uses up part of the wall-clock span.
    double busy = 0;
    const auto start = SteadyClock::now();
    while (SteadyClock::now() - start < span) {
      const double c0 = threadCpuMicros();
      for (const auto& data : corpus) kox.decode(data);
      busy += threadCpuMicros() - c0;
      messages += corpus.size();
      // Deliveries are settled outside the timed part: they run later on the main queue.
      kox.settle();
    }
    ours.push_back(busy / static_cast<double>(messages));
  }
  // These lines use the wall clock, unlike the rounds above, so compare them with each other
  // rather than with the summary rows.
  if (s.decodeDetail) {
    // One line per message kind, to find where the decoder spends its time.
    for (const auto& data : corpus) {
      const std::vector<std::string> one = {data};
      constexpr int kRepeats = 2000;
      auto t0 = SteadyClock::now();
      for (int i = 0; i < kRepeats; ++i) sink += jsonPass(one);
      const double base =
          std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
      t0 = SteadyClock::now();
      for (int i = 0; i < kRepeats; ++i) sink += nestedJsonPass(one);
      const double nestedBase =
          std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
      t0 = SteadyClock::now();
      for (int i = 0; i < kRepeats; ++i) kox.decode(data);
      const double mine =
          std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
      // Settles the 2000 deliveries of this kind before the next kind is timed.
      kox.settle();
      // Ours, the envelope's parse, the parse with nested JSON, and ours against each.
      std::fprintf(stderr, "%6.2f %6.2f %6.2f %5.2f %5.2f  %.80s\n", mine / kRepeats,
                   base / kRepeats, nestedBase / kRepeats, mine / base, mine / nestedBase,
                   data.c_str());
    }
  }
  // If the driver received nothing, the decoder delivered no message and its timing would describe
  // no real work. Testing sink also gives the parse results a use.
  if (sink == 0 || kox.received() == 0) return std::nullopt;
  // Each side's best round, as the transport benchmark does: load from elsewhere on the
  // machine only ever adds time, and the rounds alternate so it hurts both alike.
  auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  return DecodeFigures{best(ours), best(bare), best(nested)};
}

// ---------------------------------------------------------------- connect

std::optional<std::pair<double, double>> measureConnect(KoxClientDriver& kox,
                                                        ovra::bench::MosquittoSubProbe& probe,
                                                        const Settings& s) {
  std::vector<double> ours, bare;
  for (int i = 0; i < s.connects; ++i) {
    // Both connects are tried before either result is tested, so the message below can tell which
    // side failed. One failure discards the whole measurement.
    auto sub = probe.connectOnce(20s);
    auto client = kox.connect(0, 20s);
    if (!sub || !client) {
      std::fprintf(stderr, "connect failed (mosquitto_sub %d, client %d)\n", sub.has_value(),
                   client.has_value());
      return std::nullopt;
    }
    // The row is labelled in milliseconds, so 12500 becomes 12.5.
    bare.push_back(*sub / 1000.0);
    ours.push_back(*client / 1000.0);
  }
  return std::make_pair(median(ours), median(bare));
}

// ---------------------------------------------------------------- set-up

bool parse(int argc, char** argv, Settings& s) {
  // Options apply from left to right. "--smoke --messages 50" sends 50 messages, while the reverse
  // order ends with the 400 of the smoke preset.
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    // Moves i on to the value, so the loop does not read it again as an option. Returns null when
    // no argument is left.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* value = nullptr;
    if (key == "--smoke") {
      s.seconds = 0.15;
      s.messages = 400;
      // The preset leaves the window alone. At the default of 500 all 400 bare sends go out at
      // once, so the acknowledgements trigger no further ones.
      s.decodeSeconds = 0.3;
      s.connects = 2;
      s.rounds = 1;
    } else if (key == "--tsv") {
      s.tsv = true;
    } else if (key == "--decode-detail") {
      s.decodeDetail = true;
    } else if ((value = next()) == nullptr) {
      // The options below all take a value, which was fetched before the name is compared. A last
      // argument without one therefore fails here, whether its name is known or not.
      return false;
    } else if (key == "--run-file") {
      s.runFile = value;
    } else if (key == "--seconds") {
      s.seconds = std::atof(value);
    } else if (key == "--messages") {
      // atoi gives 0 for text that is not a number, and the lower bound turns that into 1.
      s.messages = std::max(1, std::atoi(value));
    } else if (key == "--window") {
      s.window = std::max(1, std::atoi(value));
    } else if (key == "--decode-seconds") {
      s.decodeSeconds = std::atof(value);
    } else if (key == "--only") {
      s.only = value;
    } else if (key == "--connects") {
      s.connects = std::max(1, std::atoi(value));
    } else {
      return false;
    }
  }
  return !s.runFile.empty();
}

// The user id in the result comes from the credentials and not from the login reply. An empty
// result means the reply lacked something the MQTT client needs.
std::optional<ovra::bench::MqttLogin> loginOf(devservice::test::DevserviceTestClient& service,
                                              int user, const std::string& device, bool kickout) {
  const auto credentials = service.imUser(user);
  const auto reply = service.login(credentials, device, kickout);
  return ovra::bench::mqttLoginFrom(service.run(), reply, service.appId(), credentials.userId);
}

bool addDecodeRow(KoxClientDriver& kox, const Settings& s, std::vector<Row>& rows) {
  const auto corpus =
      ovra::bench::loadDownstreamCorpus(OVRA_ONLINE_FIXTURES, OVRA_DOWNSTREAM_CORPUS);
  auto decode = measureDecode(kox, corpus, s);
  if (!decode) {
    std::fprintf(stderr, "decode measurement failed\n");
    return false;
  }
  // The client's figure appears in two rows, first against parsing the outer record alone and then
  // against parsing the nested texts as well.
  rows.push_back(ratioRow("decode " + std::to_string(corpus.size()) + " kinds (us/message)",
                          decode->client, decode->json, 2, true, 3.0));
  // Each layer parsed once, nesting check included: what is left is building the models.
  rows.push_back(ratioRow("decode vs parsing the nested JSON too (us)", decode->client,
                          decode->nestedJson, 2, true, 1.5));
  return true;
}

bool addConnectRow(devservice::test::DevserviceTestClient& service, KoxClientDriver& kox,
                   const Settings& s, std::vector<Row>& rows) {
  // Logs in as user 0, the same user the client connects as, but under its own device name.
  auto subLogin = loginOf(service, 0, "bench-sub-device", false);
  if (!subLogin) {
    std::fprintf(stderr, "mosquitto_sub: login failed\n");
    return false;
  }
  ovra::bench::MosquittoSubProbe probe(*subLogin);
  // A probe that is not ready takes the same failure path as a failed connect.
  auto connect = probe.ready() ? measureConnect(kox, probe, s) : std::nullopt;
  if (!connect) {
    std::fprintf(stderr, "connect measurement failed\n");
    return false;
  }
  // Goal 0 leaves the verdict as a dash: the client's time includes a login, so the two sides do
  // not do the same work.
  rows.push_back(ratioRow("connect median, login + TLS vs mosquitto_sub (ms)", connect->first,
                          connect->second, 2, true, 0));
  return true;
}

int runAll(const Settings& s) {
  devservice::test::DevserviceTestClient service(s.runFile);
  if (!service.run().is_object()) {
    std::fprintf(stderr, "cannot read %s\n", s.runFile.c_str());
    return 1;
  }
  // Declaration order matters: the queue is put in place before the driver that uses it is built,
  // and destruction in reverse order removes the driver first.
  ovra::platform::AsioMainQueue queue;
  ovra::platform::ScopedMainQueue use(queue);
  KoxClientDriver kox(service.run(), queue);
  if (!kox.connect(0, 20s)) {
    std::fprintf(stderr, "client: login or connect failed\n");
    return 1;
  }
  // The bare client is user 1 while the driver is user 0, so the two do not share a login.
  auto bareLogin = loginOf(service, 1, "bench-bare-device", true);
  if (!bareLogin) {
    std::fprintf(stderr, "bare client: login failed\n");
    return 1;
  }
  BareMessagingClient bare(*bareLogin);
  if (!bare.connect(20s)) {
    std::fprintf(stderr, "bare client: connect failed\n");
    return 1;
  }

  std::vector<Row> rows;
  // Both clients are connected by now whatever --only selects; it limits just the measurements.
  if (s.wants("send")) {
    SendFigures sends;
    if (!sampleRoundTrips(kox, bare, s, sends) || !measurePipelines(kox, bare, s, sends)) {
      std::fprintf(stderr, "send measurement failed\n");
      return 1;
    }
    addSendRows(sends, s, rows);
  }
  if (s.wants("decode") && !addDecodeRow(kox, s, rows)) return 1;
  if (s.wants("connect") && !addConnectRow(service, kox, s, rows)) return 1;
  // Rows are printed only once all selected parts have succeeded, so a failed run leaves no
  // partial table on stdout.
  print(rows, s.tsv);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!parse(argc, argv, s)) {
    std::fprintf(stderr,
                 "usage: %s --run-file PATH [--smoke] [--tsv] [--seconds S] [--messages N] "
                 "[--window W] [--decode-seconds S] [--connects N] [--only send,decode,connect] "
                 "[--decode-detail]\n",
                 argv[0]);
    // Exit code 2 marks a wrong command line, apart from the 1 that runAll() returns for a failed
    // run.
    return 2;
  }
  return runAll(s);
}
