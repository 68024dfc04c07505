// What hostile or broken downstream payloads cost the main queue: the main thread's CPU time
// for one payload through the client (handled, decoded, delivered or dropped), the cheapest of
// a few runs, against the goal of 100 ms. Prints one tab-separated row per payload (metric,
// ours, baseline, ratio, goal, met?) for scripts/bench; figures are never judged here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "tests/unit/client/ClientFixture.h"

namespace ovra::clienttest {
namespace {

constexpr double kGoalMs = 100;

// Adds whole units until at least bytes characters are there, so the result can overshoot by part
// of a unit: an 8-character unit and 10 bytes give 16.
std::string repeat(const std::string& unit, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + unit.size());
  while (out.size() < bytes) out += unit;
  return out;
}

// dump() adds the quotes and escapes, so one JSON text can travel as a string inside another; rich
// text goes through here twice, once as content and once as extra.
std::string quoted(const std::string& text) { return platform::Json(text).dump(); }

// content goes in as raw JSON, so it must already be a complete value; a plain string has to pass
// through quoted() first.
std::string record(const std::string& type, const std::string& content) {
  return R"([MESSAGE]|{"msgId":"m1","senderId":"s1","receiverId":"u1","type":")" + type +
         R"(","msgFrom":1,"sendTime":1000,"messageUUID":"MU","content":)" + content + "}";
}

std::string online(const std::string& payload) {
  return record("text", R"({"extra":)" + quoted(payload) + "}");
}

std::string richText(const std::string& html) {
  return online(R"({"event":"chatMessage","messageUniqueId":"mu","sender":"agent",)"
                R"("senderType":"1","messageType":5,"content":)" +
                quoted(html) + "}");
}

// Built by appending, without recursion: 2 levels give {"a":{"a":1}}, and 33,000 levels give
// 33,000 x 5 + 1 + 33,000 = 198,001 characters.
std::string deepObjects(std::size_t levels) {
  std::string out;
  for (std::size_t i = 0; i < levels; ++i) out += R"({"a":)";
  out += '1';
  out.append(levels, '}');
  return out;
}

class HostileInputBench : public ClientTest {
 protected:
  // Covers the calling thread only, so work on other threads and time spent waiting stay out; 2 s
  // and 500,000,000 ns read as 2500 ms.
  static double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  double cost(const std::string& payload) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
      // Cleared before the clock starts, so that letting go of the previous run's messages is not
      // charged to this one.
      receive->received.clear();
      const double start = threadCpuMs();
      push(payload);
      best = std::min(best, threadCpuMs() - start);
    }
    return best;
  }
};

TEST_F(HostileInputBench, MainQueueTimePerPayload) {
  const std::size_t underCap = 250u << 10;
  struct Payload {
    const char* name;
    std::function<std::string()> make;
  };
  const std::vector<Payload> payloads = {
      {"rich text links", [&] { return richText(repeat("<a>x</a>", underCap)); }},
      {"rich text nested divs",
       [&] {
         // Each side gets 128,000 characters: 25,600 opening tags but only 21,334 of the longer
         // closing ones, so some divs stay open.
         return richText(repeat("<div>", underCap / 2) + "x" + repeat("</div>", underCap / 2));
       }},
      {"rich text nested tables",
       [&] { return richText(repeat("<table><tbody><tr><td>x", underCap)); }},
      {"rich text over the cap", [&] { return richText(repeat("<a>x</a>", 800u << 10)); }},
      {"image with deep objects", [] { return record("image", deepObjects(33'000)); }},
      {"online extra deep", [] { return online(deepObjects(33'000)); }},
      {"10 MB of separators", [] { return "[GROUP JOIN]" + std::string(10u << 20, '|'); }},
  };
  for (const auto& p : payloads) {
    // make() runs before cost() starts its clock, so building the payload is not part of the
    // figure.
    const double ms = cost(p.make());
    std::printf("hostile %s, main queue (ms)\t%.2f\t-\t-\t<= %.0f\t%s\n", p.name, ms, kGoalMs,
                ms <= kGoalMs ? "yes" : "NO");
  }
  std::fflush(stdout);
}

}  // namespace
}  // namespace ovra::clienttest
