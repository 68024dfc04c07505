// The first frame of a service video whose index sits at its end, past the first bytes: read
// from the first bytes and the index fetched from the end (a Range suffix request), or from
// the whole file when the service does not answer the suffix, and never past the media limit.
#include "OvraClientKit/Chat/Model/KoxRemoteVideoFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/net/Http.h"
#include "platform/ui/Image.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// A clip written with its index last, with a box of padding put before the index so that it
// starts past the first bytes a still is read from (the media's offsets stay as they were).
std::string lateIndexClip(test::UiTestDriver& ui) {
  test::ClipSpec spec;
  spec.width = 160;
  spec.height = 120;
  spec.frames = 6;
  spec.fps = 10;
  spec.audio = false;
  spec.faststart = false;
  const std::string path = (platform::Paths::tmp() / "late-index.mp4").string();
  EXPECT_TRUE(test::writeClip(ui.queue(), path, spec));
  const std::string clip = test::readFile(path);
  std::size_t at = 0;
  while (at + 8 <= clip.size() && clip.compare(at + 4, 4, "moov") != 0) {
    const std::uint32_t size = bigEndian32(clip, at);
    if (size < 8) return {};
    at += size;
  }
  if (at + 8 > clip.size()) return {};
  const std::uint32_t padding = 5u << 20;
  std::string free;
  for (int shift = 24; shift >= 0; shift -= 8) free.push_back(char((padding >> shift) & 0xff));
  free += "free";
  free.resize(padding, '\0');
  return clip.substr(0, at) + free + clip.substr(at);
}

// Serves one file, answering ranges the way a service does or does not.
class RangeHttp : public platform::HttpClient {
 public:
  enum class Ranges { Answered, SuffixRefused, Ignored };
  std::string file;
  Ranges ranges = Ranges::Answered;
  std::uint64_t claimedTotal = 0;  // the size the ranges' replies give, when not the file's
  std::vector<std::string> asked;  // each request's Range, "" for none

  platform::HttpRequestId send(platform::HttpRequest request,
                               platform::HttpCompletion completion) override {
    std::string range;
    for (const auto& [name, value] : request.headers) {
      if (name == "Range") range = value;
    }
    asked.push_back(range);
    platform::MainQueue::current().post(
        [this, range, max = request.maxBodyBytes, completion = std::move(completion)] {
          completion(answer(range, max));
        });
    return asked.size();
  }
  void cancel(platform::HttpRequestId) override {}

 private:
  platform::HttpResponse answer(const std::string& range, std::size_t maxBytes) const {
    platform::HttpResponse r;
    const bool suffix = range.starts_with("bytes=-");
    if (range.empty() || ranges == Ranges::Ignored) {
      r.status = 200;
      r.body = file;
    } else if (suffix && ranges == Ranges::SuffixRefused) {
      r.status = 416;
      return r;
    } else {
      std::uint64_t first = 0, last = 0;
      if (suffix) {
        first = file.size() - std::stoull(range.substr(7));
        last = file.size() - 1;
      } else {
        const auto dash = range.find('-');
        first = std::stoull(range.substr(6, dash - 6));
        last = std::min<std::uint64_t>(std::stoull(range.substr(dash + 1)), file.size() - 1);
      }
      r.status = 206;
      r.body = file.substr(first, last - first + 1);
      const std::uint64_t total = claimedTotal ? claimedTotal : file.size();
      r.headers = {{"Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                         "/" + std::to_string(total)}};
    }
    if (maxBytes && r.body.size() > maxBytes) {
      r.status = 0;
      r.body.clear();
      r.error = "reply larger than the cap";
    }
    return r;
  }
};

class RemoteVideoFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::HttpClient::setShared(&http); }
  void TearDown() override { platform::HttpClient::setShared(nullptr); }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  RangeHttp http;
};

TEST_F(RemoteVideoFrameTest, AVideoWithItsIndexAtTheEndGetsItsFirstFrame) {
  const std::string clip = lateIndexClip(ui);
  ASSERT_GT(clip.size(), KoxRemoteVideoFrame::kHeadBytes + (1u << 20));
  ASSERT_GT(clip.find("moov"), KoxRemoteVideoFrame::kHeadBytes) << "the index is past the head";
  const std::string head = "bytes=0-" + std::to_string(KoxRemoteVideoFrame::kHeadBytes - 1);
  const std::string tail =
      "bytes=-" + std::to_string(clip.size() - KoxRemoteVideoFrame::kHeadBytes);
  using R = RangeHttp::Ranges;
  struct Case {
    const char* name;
    R ranges;
    std::uint64_t claimedTotal;
    std::vector<std::string> asked;
    bool frame;
  };
  const std::vector<Case> cases = {
      {"the index from the end", R::Answered, 0, {head, tail}, true},
      {"the whole file when the end is refused", R::SuffixRefused, 0, {head, tail, ""}, true},
      {"the whole file at once from a service ignoring ranges", R::Ignored, 0, {head}, true},
      {"nothing past the media limit",
       R::SuffixRefused,
       KoxRowLimits::kMaxMediaBytes + 1,
       {head, "bytes=-" + std::to_string(KoxRemoteVideoFrame::kMaxIndexBytes)},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http.file = clip;
    http.ranges = c.ranges;
    http.claimedTotal = c.claimedTotal;
    http.asked.clear();
    std::optional<platform::Image> frame;
    KoxRemoteVideoFrame::read("https://media.example.com/v.mp4",
                              [&](const platform::Image& got) { frame = got; });
    for (int i = 0; i < 50 && !frame; ++i) ASSERT_TRUE(test::settleWorkers(ui.queue()));
    ASSERT_TRUE(frame.has_value()) << "the read never ended";
    EXPECT_EQ(http.asked, c.asked);
    EXPECT_EQ(!frame->isNull(), c.frame);
    if (c.frame) {
      EXPECT_EQ(frame->uprightPixels().size(), QSize(160, 120));
    }
    ASSERT_TRUE(test::settleWorkers(ui.queue()));
    const fs::path parts = platform::Paths::tmp() / "VideoStills";
    EXPECT_TRUE(!fs::exists(parts) || fs::is_empty(parts)) << "parts left behind";
  }
}

}  // namespace
}  // namespace ovra
