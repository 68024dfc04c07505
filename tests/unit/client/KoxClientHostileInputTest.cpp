// Payloads a hostile or broken service could publish: deep nesting at every JSON layer, huge
// separator strings, oversized and costly rich text. None may crash the client, deliver
// anything half-decoded, grow the process without bound or hold the main queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "tests/unit/client/ClientFixture.h"

namespace ovra::clienttest {
namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSlowdown = 10;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

// Peak memory the whole table may add. Under the address sanitizer freed blocks wait in its
// quarantine instead of being reused, so the test's own payloads count twice there.
constexpr std::size_t kPeakGrowth = std::size_t(kSlowdown == 1 ? 50 : 100) << 20;

// Peak resident set of this process, in bytes, from the kernel's own counter.
std::size_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

std::string deepArrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

std::string deepObjects(std::size_t levels) {
  std::string out;
  out.reserve(levels * 6 + 1);
  for (std::size_t i = 0; i < levels; ++i) out += R"({"a":)";
  out += '1';
  out.append(levels, '}');
  return out;
}

// prefix, count copies of ch, suffix: built in place, so the test itself adds one copy only.
std::string filled(const std::string& prefix, std::size_t count, char ch,
                   const std::string& suffix = "") {
  std::string out;
  out.reserve(prefix.size() + count + suffix.size());
  out += prefix;
  out.append(count, ch);
  out += suffix;
  return out;
}

// text as a JSON string literal.
std::string quoted(const std::string& text) { return platform::Json(text).dump(); }

std::string record(const std::string& type, const std::string& content) {
  return R"([MESSAGE]|{"msgId":"m1","senderId":"s1","receiverId":"u1","type":")" + type +
         R"(","msgFrom":1,"sendTime":1000,"messageUUID":"MU","content":)" + content + "}";
}

// An online text message whose extra carries payload (third layer).
std::string online(const std::string& payload) {
  return record("text", R"({"extra":)" + quoted(payload) + "}");
}

std::string chatPayload(int messageType, const std::string& content) {
  return R"({"event":"chatMessage","messageUniqueId":"mu","sender":"agent","senderType":"1",)"
         R"("messageType":)" +
         std::to_string(messageType) + R"(,"content":)" + quoted(content) + "}";
}

struct Case {
  const char* name;
  std::function<std::string()> make;  // built when run, so the table holds no payload
  bool debugLine = true;
};

class HostileInputTest : public ClientTest {
 protected:
  // Runs one payload; the time it held the main queue, as this thread's CPU time, so other
  // processes on a loaded machine do not count.
  static std::chrono::nanoseconds threadCpuTime() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }
  std::chrono::nanoseconds run(const std::string& payload) {
    const auto start = threadCpuTime();
    push(payload);
    return threadCpuTime() - start;
  }
};

TEST_F(HostileInputTest, HostilePayloadsAreDroppedWithinBudget) {
  const std::size_t deep = 100'000;
  const std::vector<Case> cases = {
      {"image with deep arrays", [&] { return record("image", deepArrays(deep)); }},
      {"image with deep objects", [&] { return record("image", deepObjects(deep / 3)); }},
      {"file with deep arrays", [&] { return record("file", deepArrays(deep)); }},
      {"unsupported with deep objects", [&] { return record("sticker", deepObjects(deep / 3)); }},
      {"unsupported of 1 MB nesting", [&] { return record("sticker", deepArrays(499'000)); }},
      {"picture member deep",
       [&] { return record("image", R"({"thumbnailImage":)" + deepObjects(deep / 3) + "}"); }},
      {"video member deep",
       [&] { return record("video", R"({"video":)" + deepArrays(deep) + "}"); }},
      {"content text deep (second layer)",
       [&] { return record("image", quoted(deepObjects(deep / 3))); }},
      {"file content text deep", [&] { return record("file", quoted(deepArrays(deep))); }},
      {"online extra deep (third layer)", [&] { return online(deepObjects(deep / 3)); }},
      {"online payload member deep",
       [&] { return online(R"({"event":"chatMessage","x":)" + deepArrays(deep) + "}"); }},
      {"robot answer content deep", [&] { return online(chatPayload(6, deepArrays(deep))); }},
      {"customize extra deep",
       [&] { return record("customize", R"({"extra":)" + quoted(deepArrays(deep)) + "}"); }},
      {"10 MB of separators", [] { return filled("[GROUP JOIN]", 10u << 20, '|'); }},
      {"10 MB message",
       [] {
         const std::string head = record("text", "\"");
         return filled(head.substr(0, head.size() - 1), 10u << 20, 'x', "\"}");
       }},
      {"900 KB of separators", [] { return filled("[MESSAGE ACK]", 900u << 10, '|'); }, false},
      {"kick out list of 900 KB commas",
       [] { return filled("[KICK OUT]|[", 900u << 10, ',', "]"); }, false},
  };
  platform::LogCapture capture;
  const std::size_t peakBefore = peakResidentBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receive->received.clear();
    capture.clear();
    push(c.make());
    EXPECT_TRUE(receive->received.empty());
    EXPECT_EQ(capture.contains("接收消息的格式不正确"), c.debugLine);
  }
  const std::size_t growth = peakResidentBytes() - peakBefore;
  EXPECT_LT(growth, kPeakGrowth) << growth << " bytes";

  // The client still works.
  receive->received.clear();
  push(record("image", R"({"thumbnailImage":{"fileId":"T","width":4,"height":3}})"));
  ASSERT_EQ(receive->received.size(), 1u);
  ASSERT_NE(receive->received[0], nullptr);
  EXPECT_EQ(receive->received[0]->type, "image");
}

// What one payload costs the main queue is a figure of the benchmarks (hostile_input_bench);
// here the cost of rich text four times as large stays within a factor that a linear reader
// keeps and a quadratic one breaks.
TEST_F(HostileInputTest, RichTextCostGrowsLinearlyWithItsSize) {
  auto repeat = [](const std::string& unit, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += unit;
    return out;
  };
  auto attributes = [](std::size_t count) {
    std::string out = "<p";
    for (std::size_t i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=\"x\"";
    return out + ">x</p>";
  };
  struct RichCase {
    const char* name;
    std::function<std::string(std::size_t bytes)> html;
  };
  const std::vector<RichCase> cases = {
      {"links", [&](std::size_t n) { return repeat("<a>x</a>", n); }},
      {"nested divs",
       [&](std::size_t n) { return repeat("<div>", n / 2) + "x" + repeat("</div>", n / 2); }},
      {"many attributes", [&](std::size_t n) { return attributes(n / 12); }},
      {"nested tables", [&](std::size_t n) { return repeat("<table><tbody><tr><td>x", n); }},
  };
  // The cheapest of a few runs: a page fault or a cache miss only ever adds.
  auto cost = [&](const std::string& html) {
    const std::string payload = online(chatPayload(5, html));
    auto best = std::chrono::nanoseconds::max();
    for (int i = 0; i < 5; ++i) {
      receive->received.clear();
      best = std::min(best, run(payload));
      EXPECT_EQ(receive->received.size(), 1u);
    }
    return best;
  };
  const std::size_t small = 60u << 10, large = 4 * small;  // both under the reader's cap
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto few = cost(c.html(small));
    const auto many = cost(c.html(large));
    // Under the address sanitizer's shadow memory and quarantine, times of a loaded machine
    // say nothing about the reader's growth; there the cases only have to be read.
    if (kSlowdown == 1) {
      EXPECT_LT(many, 10 * few) << "60 KiB: " << few.count() / 1000
                                << " us, 240 KiB: " << many.count() / 1000 << " us";
    }
  }

  // Past the cap the message still arrives, its rich text unread.
  receive->received.clear();
  push(online(chatPayload(5, repeat("<a>x</a>", 800u << 10))));
  ASSERT_EQ(receive->received.size(), 1u);
}

}  // namespace
}  // namespace ovra::clienttest
