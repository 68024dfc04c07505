// Probing by content: voice files stored under each other's extension, a video named like a
// voice, file URLs, and what a probe tells of an audio-only file.
#include <gtest/gtest.h>

#include <algorithm>

#include <QTemporaryDir>
#include <cmath>
#include <numbers>

#include "platform/media/audio/AmrCodec.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaPlayer.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media-video/MediaVideoTest.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

// Builds mono PCM at 8000 samples a second: a 440 Hz sine with a peak of 8000, well inside the
// 16-bit range. The length is seconds times 8000 cut to a whole number, so voice(2.5) gives 20000
// samples.
std::vector<std::int16_t> voice(double seconds) {
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(seconds * 8000));
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0));
  }
  return pcm;
}

class MediaAssetTest : public test::MediaVideoTest {};

TEST_F(MediaAssetTest, DurationsInMillisecondsFollowTheContentNotTheName) {
  const auto pcm = voice(2.5);
  const std::string wavNamedAmr = path("a_voice.amr");
  // The format comes from AmrCodec::format(), so the WAV and the AMR file carry the same samples
  // and can be expected to last equally long.
  ASSERT_TRUE(test::writeFile(wavNamedAmr, WavFile::encode(AmrCodec::format(), pcm)));
  auto amr = AmrCodec::encode(pcm);
  ASSERT_TRUE(amr.ok());
  const std::string amrNamedWav = path("b_voice.wav");
  ASSERT_TRUE(test::writeFile(amrNamedWav, *amr));
  test::ClipSpec spec;
  // 60 frames at 24 a second make 2.5 s, the length of the voices, so the three files differ in
  // content and name but share one expected duration.
  spec.frames = 60;
  spec.audio = false;
  const std::string videoNamedWav = path("c.wav");
  ASSERT_TRUE(test::writeClip(queue_, videoNamedWav, spec).ok());

  struct Case {
    std::string text;
    std::int64_t ms;
    const char* format;
  };
  // A row with ms 0 stands for a text that is refused; its format stays empty because that row is
  // never probed.
  const Case cases[] = {
      {wavNamedAmr, 2500, "wav"},
      {amrNamedWav, 2500, "amr"},
      {videoNamedWav, 2500, "mov,mp4,m4a,3gp,3g2,mj2"},
      {"file://" + wavNamedAmr, 2500, "wav"},
      {"https://example.invalid/a_voice.amr", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MediaAsset::durationMs(c.text), c.ms);
    // The remote address yields no MediaSource, so the dereference below must not be reached for
    // it.
    if (c.ms == 0) continue;
    auto asset = MediaAsset::probe(*MediaSource::fromPathOrUrl(c.text));
    ASSERT_TRUE(asset.ok());
    EXPECT_EQ(asset->formatName(), c.format);
  }
  auto audioOnly = MediaAsset::probe(MediaSource::file(amrNamedWav));
  ASSERT_TRUE(audioOnly.ok());
  EXPECT_EQ(audioOnly->firstVideoTrack(), nullptr);
  ASSERT_NE(audioOnly->firstAudioTrack(), nullptr);
  EXPECT_EQ(audioOnly->firstAudioTrack()->codec, "amr_nb");
  EXPECT_EQ(audioOnly->firstAudioTrack()->sampleRate, 8000);
  EXPECT_EQ(audioOnly->firstAudioTrack()->channels, 1);
}

TEST_F(MediaAssetTest, APlayerPlaysAVoiceWhateverItsExtension) {
  auto amr = AmrCodec::encode(voice(1.0));
  ASSERT_TRUE(amr.ok());
  const std::string file = path("d_voice.wav");
  ASSERT_TRUE(test::writeFile(file, *amr));
  auto out = std::make_unique<RecordingAudioOutput>();
  // The player takes ownership of the device in the next line, so this plain pointer has to be
  // taken before the move and used no longer than the player lives.
  RecordingAudioOutput* speaker = out.get();
  MediaPlayer player(std::move(out));
  int ends = 0;
  player.setEndHandler([&] { ++ends; });
  player.setSource(MediaSource::file(file));
  // Waiting for any status but Unknown lets a failed load end the wait too; the next assertion
  // then tells which of the two it was.
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return player.status() != PlayerStatus::Unknown; }));
  ASSERT_EQ(player.status(), PlayerStatus::ReadyToPlay);
  EXPECT_FALSE(player.hasVideo());
  EXPECT_NEAR(player.duration(), 1.0, 0.03);
  player.play();
  // 75 steps of 20 ms move the clock 1.5 s, past the end of the 1 s voice. The samples due start
  // at 1600 for step 0 and grow by 160 a step until the cap of 7600 holds from step 38 on. The cap
  // stays under the nominal 8000 because the recorded total may fall a little short.
  for (int i = 0; i < 75; ++i) {
    // The decoder is a worker: let it keep the device fed before the clock moves on, as it
    // does in real time, so that a loaded machine does not cut the end off.
    const double due = std::min(7600.0, (i * 0.02 + 0.2) * 8000);
    ASSERT_TRUE(test::waitUntil(
        queue_, [&] { return static_cast<double>(speaker->recorded().size()) >= due; }))
        << "step " << i << ": " << speaker->recorded().size() << " of " << due << " samples";
    queue_.advance(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(ends, 1);
  EXPECT_NEAR(static_cast<double>(speaker->recorded().size()), 8000, 800);
}

}  // namespace
}  // namespace ovra::platform::media
