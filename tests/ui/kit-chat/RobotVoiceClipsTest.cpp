// The robot's voice clips: fetched up to the media limit like every other medium, so a long
// answer of more than 8 MiB gets its length; one larger than the clips' whole budget is
// measured and not kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotVoiceClips.h"
#include "platform/media/audio/WavFile.h"
#include "platform/net/Http.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

// Seconds of 8 kHz 16-bit mono silence: 16,000 bytes a second.
std::string wavOf(int seconds) {
  const std::vector<std::int16_t> quiet(static_cast<std::size_t>(seconds) * 8000, 0);
  return platform::media::WavFile::encode(platform::media::AudioFormat{8000, 1}, quiet);
}

TEST(RobotVoiceClipsTest, LongClipsAreMeasuredAndOnlyThoseWithinTheBudgetKept) {
  test::UiTestDriver ui;
  test::HeldHttp http;
  platform::HttpClient::setShared(&http);
  auto& clips = OSRobotVoiceClips::shared();
  clips.clear();
  struct Case {
    const char* url;
    int seconds;
    bool kept;
  };
  const Case cases[] = {
      {"https://media.example.com/robot/ten-minutes.wav", 600, true},      // 9.2 MiB
      {"https://media.example.com/robot/forty-minutes.wav", 2400, false},  // 36.6 MiB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string wav = wavOf(c.seconds);
    ASSERT_GT(wav.size(), std::size_t{8} << 20);
    double seconds = 0;
    const std::size_t before = clips.bytesKept();
    clips.lengthOf(c.url, [&](double s) { seconds = s; });
    ASSERT_FALSE(http.calls.empty());
    EXPECT_EQ(http.calls.back().request.maxBodyBytes, KoxRowLimits::kMaxMediaBytes);
    http.reply(http.calls.size() - 1, 200, wav);
    ASSERT_TRUE(test::settleWorkers(ui.queue()));
    EXPECT_NEAR(seconds, c.seconds, 0.01);
    EXPECT_EQ(clips.clipFor(c.url).has_value(), c.kept);
    EXPECT_EQ(clips.bytesKept(), c.kept ? before + wav.size() : before);
    EXPECT_LE(clips.bytesKept(), OSRobotVoiceClips::kBudgetBytes);
  }
  clips.clear();
  platform::HttpClient::setShared(nullptr);
}

}  // namespace
}  // namespace ovra
