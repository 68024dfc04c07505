// AMR-NB voice files: our framing, the round trip, FFmpeg as an independent reader, and
// hostile files that must leave nothing behind.
#include "platform/media/audio/AmrCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/media/audio/WavFile.h"
#include "tests/support/foundation/QueueWaits.h"
#include "tests/unit/foundation/TempDir.h"
#include "tests/unit/media-audio/AudioFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace ovra::platform::media {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;

// Checks AMR-NB conversion by writing files into a temporary directory, passing them through
// AmrCodec and judging the bytes left on disk. Good output is held against frame arithmetic,
// against the level of the source tone and against FFmpeg's demuxer and decoder. Failure cases
// look at the error kind and at what remains in the directory, so a conversion that reports the
// right error but leaves a partial file still fails. The asynchronous test needs its main queue
// installed before a conversion starts and pumped until the callbacks have run.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
// the file closed before a conversion opens it. An existing file is truncated, which lets the
// loops below reuse one name.
void spit(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Files in dir other than the expected ones (temp files a failed write left behind).
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  // directory_iterator gives no fixed order, so the names are sorted to compare equal to a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Samples FFmpeg's own AMR demuxer and decoder get out of a file, or -1.
std::int64_t ffmpegDecodedSamples(const fs::path& path, int* rate, AVCodecID* codec) {
  // Must be null so that avformat_open_input allocates the context. When the open fails FFmpeg
  // frees it, so the early return leaks nothing.
  AVFormatContext* format = nullptr;
  const AVInputFormat* amr = av_find_input_format("amr");
  if (!amr || avformat_open_input(&format, path.c_str(), amr, nullptr) < 0) return -1;
  // Stays -1 until a decoder is open, which keeps a failed setup apart from a file that decodes to
  // 0 samples.
  std::int64_t samples = -1;
  if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
    const AVCodecParameters* par = format->streams[0]->codecpar;
    *codec = par->codec_id;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    AVCodecContext* ctx = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (ctx && avcodec_parameters_to_context(ctx, par) >= 0 &&
        avcodec_open2(ctx, decoder, nullptr) >= 0) {
      samples = 0;
      AVPacket* packet = av_packet_alloc();
      AVFrame* frame = av_frame_alloc();
      // One packet may yield no frame or several, so frames are pulled until the decoder asks for
      // more input or reports its end.
      auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) >= 0) {
          samples += frame->nb_samples;
          *rate = frame->sample_rate;
        }
      };
      while (av_read_frame(format, packet) >= 0) {
        // A packet the decoder refuses is skipped, so damage shows up as a smaller sample count
        // and not as -1.
        if (avcodec_send_packet(ctx, packet) >= 0) drain();
        av_packet_unref(packet);
      }
      // A null packet puts the decoder into draining mode; without it, frames it still holds would
      // be missing from the count.
      avcodec_send_packet(ctx, nullptr);
      drain();
      av_frame_free(&frame);
      av_packet_free(&packet);
    }
    avcodec_free_context(&ctx);
  }
  avformat_close_input(&format);
  return samples;
}

class AmrFiles : public ::testing::Test {
 protected:
  platform::testing::TempDir temp;
  // Initialised from temp, so temp has to stay declared above it.
  fs::path dir = temp.path();
};

TEST_F(AmrFiles, WavToAmrHasTheHeaderAndOne32ByteFramePer160Samples) {
  // The lengths sit around the frame boundary: 12000 fills 75 frames exactly, 12001 needs a 76th,
  // and 159 and 1 each need one padded frame.
  for (std::int64_t samples : {12000, 12001, 159, 1}) {
    SCOPED_TRACE(samples);
    const auto pcm = sinePcm(samples, 8000, 440, 0.5);
    spit(dir / "voice.wav", WavFile::encode({8000, 1}, pcm));
    ASSERT_TRUE(AmrCodec::convertWavToAmr(dir / "voice.wav", dir / "voice.amr"));
    const std::string amr = slurp(dir / "voice.amr");
    // Rounds up to whole frames: (12001 + 159) / 160 = 76, so that file is 6 + 76 * 32 = 2438
    // bytes.
    const std::int64_t frames = (samples + 159) / 160;
    ASSERT_EQ(amr.size(), 6 + frames * 32);
    EXPECT_EQ(amr.substr(0, 6), "#!AMR\n");
    for (std::int64_t f = 0; f < frames; ++f) {
      // Frame type 7 (12.2 kbit/s), quality bit set.
      EXPECT_EQ(static_cast<unsigned char>(amr[6 + f * 32]), 0x3C) << f;
    }
    // The validator must arrive at the same frame count as the size arithmetic.
    EXPECT_EQ(AmrCodec::validate(amr).value(), frames);
  }
}

TEST_F(AmrFiles, AmrBackToWavKeepsLengthWithinAFrameAndTheVoice) {
  const auto pcm = sinePcm(12000, 8000, 500, 0.5);  // 1.5 s
  spit(dir / "in.wav", WavFile::encode({8000, 1}, pcm));
  ASSERT_TRUE(AmrCodec::convertWavToAmr(dir / "in.wav", dir / "in.amr"));
  ASSERT_TRUE(AmrCodec::convertAmrToWav(dir / "in.amr", dir / "out.wav"));
  auto back = WavFile::decode(slurp(dir / "out.wav"));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->format, (AudioFormat{8000, 1}));
  // Padding may lengthen the clip but speech must not be lost. 12000 samples are exactly 75
  // frames, and less than one extra frame is tolerated. The level check after this leaves out 800
  // samples (100 ms) at each end, where the codec starts and stops; a half-scale sine has an RMS
  // near 0.354.
  EXPECT_GE(back->frames(), 12000);
  EXPECT_LT(back->frames() - 12000, 160);
  // A speech codec keeps a tone's level, not its samples.
  EXPECT_NEAR(rms(back->samples, 800), rms(pcm), 0.06);
}

TEST_F(AmrFiles, OtherWavLayoutsAreConvertedToVoiceFirst) {
  // One second of 44.1 kHz stereo float.
  std::vector<float> samples;
  for (int i = 0; i < 44100; ++i) {
    const float v = 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 300 * i / 44100));
    // Pushed twice because the channels are interleaved: left, then right, for each of the 44100
    // frames.
    samples.push_back(v);
    samples.push_back(v);
  }
  WavSpec spec;
  // Format tag 3 is IEEE float in the WAV format, which goes with the 32 bits per sample below.
  spec.tag = 3;
  spec.channels = 2;
  spec.rate = 44100;
  spec.bits = 32;
  // makeWav takes raw bytes: 88200 floats of 4 bytes are 352800.
  spec.data.assign(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
  spit(dir / "music.wav", makeWav(spec));
  ASSERT_TRUE(AmrCodec::convertWavToAmr(dir / "music.wav", dir / "music.amr"));
  auto frames = AmrCodec::validate(slurp(dir / "music.amr"));
  ASSERT_TRUE(frames);
  // One second at 8000 Hz is 8000 samples, or 50 frames of 160. Resampling may shift the length
  // slightly, hence one frame either way.
  EXPECT_NEAR(static_cast<double>(*frames), 50, 1);
}

TEST_F(AmrFiles, FfmpegReadsOurFile) {
  spit(dir / "v.wav", WavFile::encode({8000, 1}, sinePcm(12000, 8000, 440, 0.5)));
  ASSERT_TRUE(AmrCodec::convertWavToAmr(dir / "v.wav", dir / "v.amr"));
  // Both outputs start at values the expectations reject, so a helper that returns early cannot
  // pass by accident.
  int rate = 0;
  AVCodecID codec = AV_CODEC_ID_NONE;
  EXPECT_EQ(ffmpegDecodedSamples(dir / "v.amr", &rate, &codec), 75 * 160);
  EXPECT_EQ(codec, AV_CODEC_ID_AMR_NB);
  EXPECT_EQ(rate, 8000);
}

TEST_F(AmrFiles, EveryModeAndNoDataFramesDecode) {
  // One frame of each AMR-NB type, speech bits zero: frame type, speech bytes.
  const std::pair<int, int> types[] = {{0, 12}, {1, 13}, {2, 15}, {3, 17}, {4, 19},
                                       {5, 20}, {6, 26}, {7, 31}, {8, 5},  {15, 0}};
  std::string amr(AmrCodec::kMagic);
  for (auto [type, bytes] : types) {
    // The header byte holds the frame type above the quality bit: type 8 gives 0x44 and type 15
    // gives 0x7C.
    amr.push_back(static_cast<char>(type << 3 | 0x04));
    amr.append(static_cast<std::size_t>(bytes), '\0');
  }
  auto pcm = AmrCodec::decode(amr);
  ASSERT_TRUE(pcm) << pcm.error().message;
  // Each frame stands for 160 samples whatever its size, including the one with no speech bytes,
  // so ten frames give 1600.
  EXPECT_EQ(pcm->frames(), 10 * 160);
}

TEST_F(AmrFiles, HostileAmrGivesItsErrorAndWritesNothing) {
  spit(dir / "good.wav", WavFile::encode({8000, 1}, sinePcm(1600, 8000, 440, 0.5)));
  ASSERT_TRUE(AmrCodec::convertWavToAmr(dir / "good.wav", dir / "good.amr"));
  const std::string good = slurp(dir / "good.amr");
  std::string badType = good;
  // Offset 38 is the header of the second frame, so the first frame is still valid and the check
  // has to walk the file. The byte becomes 0x64.
  badType[6 + 32] = static_cast<char>(12 << 3 | 0x04);
  std::string followOn = good;
  // Sets the top bit of the first header, turning 0x3C into 0xBC, and leaves type and quality as
  // they were.
  followOn[6] = static_cast<char>(0x80 | 0x3C);
  struct Case {
    const char* name;
    std::string bytes;
    MediaErrorKind kind;
  };
  // The good file has 10 frames, 326 bytes. The half cut keeps 182: five whole frames and 16 bytes
  // of the sixth.
  const Case cases[] = {
      {"bad magic", "#!AMR-WB\n" + good.substr(6), MediaErrorKind::Corrupt},
      {"a WAV named .amr", slurp(dir / "good.wav"), MediaErrorKind::Corrupt},
      {"empty", "", MediaErrorKind::Corrupt},
      {"header only", "#!AMR\n", MediaErrorKind::Corrupt},
      {"cut in half", good.substr(0, 6 + 32 * 5 + 16), MediaErrorKind::Corrupt},
      {"last byte missing", good.substr(0, good.size() - 1), MediaErrorKind::Corrupt},
      {"reserved frame type", badType, MediaErrorKind::Corrupt},
      {"follow-on bit", followOn, MediaErrorKind::Corrupt},
  };
  const std::string kept = "an older WAV the caller had";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The in-memory decoder and the file conversion must agree on the error kind.
    EXPECT_EQ(AmrCodec::decode(c.bytes).error().kind, c.kind);
    spit(dir / "in.amr", c.bytes);
    auto status = AmrCodec::convertAmrToWav(dir / "in.amr", dir / "fresh.wav");
    EXPECT_EQ(status.error().kind, c.kind);
    // Written anew for each case, so a destination damaged by one case cannot affect the next.
    spit(dir / "old.wav", kept);
    EXPECT_FALSE(AmrCodec::convertAmrToWav(dir / "in.amr", dir / "old.wav"));
    EXPECT_EQ(slurp(dir / "old.wav"), kept);
    // The full listing proves that fresh.wav was not created and that no temporary file stayed
    // behind under another name.
    EXPECT_EQ(entries(dir),
              (std::vector<std::string>{"good.amr", "good.wav", "in.amr", "old.wav"}));
  }
  // A source that does not exist is told apart from one that cannot be parsed.
  EXPECT_EQ(AmrCodec::convertAmrToWav(dir / "missing.amr", dir / "x.wav").error().kind,
            MediaErrorKind::NotFound);
  EXPECT_FALSE(fs::exists(dir / "x.wav"));
}

TEST_F(AmrFiles, TooLongAmrIsRefusedBeforeDecoding) {
  // 210,000 one-byte no-data frames would decode to 67 MB of PCM: past the cap.
  std::string amr(AmrCodec::kMagic);
  // The input is only about 210 kB, so its own size gives no hint of the output: 210,000 * 160
  // samples * 2 bytes = 67,200,000.
  amr.append(210'000, static_cast<char>(15 << 3 | 0x04));
  EXPECT_EQ(AmrCodec::validate(amr).error().kind, MediaErrorKind::TooLarge);
  spit(dir / "long.amr", amr);
  EXPECT_EQ(AmrCodec::convertAmrToWav(dir / "long.amr", dir / "long.wav").error().kind,
            MediaErrorKind::TooLarge);
  EXPECT_FALSE(fs::exists(dir / "long.wav"));
}

TEST_F(AmrFiles, BadWavGivesItsErrorAndWritesNoAmr) {
  const std::string wav = WavFile::encode({8000, 1}, sinePcm(800, 8000, 440, 0.5));
  // A WAV that is well formed but holds no samples counts as corrupt too, so it does not become a
  // header-only AMR, which the decoder rejects.
  const std::pair<const char*, std::string> cases[] = {
      {"cut", wav.substr(0, wav.size() / 2)},
      {"no samples", WavFile::encode({8000, 1}, {})},
      {"not a WAV", "#!AMR\n"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    spit(dir / "bad.wav", bytes);
    EXPECT_EQ(AmrCodec::convertWavToAmr(dir / "bad.wav", dir / "bad.amr").error().kind,
              MediaErrorKind::Corrupt);
    EXPECT_FALSE(fs::exists(dir / "bad.amr"));
  }
}

TEST_F(AmrFiles, AsyncConversionsCompleteOnTheMainQueue) {
  ManualMainQueue queue;
  ScopedMainQueue use(queue);
  spit(dir / "a.wav", WavFile::encode({8000, 1}, sinePcm(8000, 8000, 440, 0.5)));
  // The callbacks write here by reference, so the test has to wait for them before this goes out
  // of scope.
  std::vector<std::pair<bool, bool>> results;  // ok, on the main thread
  AmrCodec::convertWavToAmrAsync(dir / "a.wav", dir / "a.amr", [&](MediaStatus s) {
    results.emplace_back(s.ok(), queue.isMainThread());
    // Started inside the first callback because a.amr is complete only once that conversion has
    // reported.
    AmrCodec::convertAmrToWavAsync(dir / "a.amr", dir / "b.wav", [&](MediaStatus s2) {
      results.emplace_back(s2.ok(), queue.isMainThread());
    });
  });
  AmrCodec::convertAmrToWavAsync(dir / "nothing.amr", dir / "c.wav", [&](MediaStatus s) {
    results.emplace_back(s.ok(), queue.isMainThread());
  });
  // Completions arrive through the queue, so it has to be pumped; blocking this thread instead
  // would keep them from running.
  test::pumpUntil(queue, [&] { return results.size() >= 3; });
  ASSERT_EQ(results.size(), 3u);
  // The failing conversion may finish before, between or after the other two, so results are
  // counted and not compared in order.
  EXPECT_EQ(std::count(results.begin(), results.end(), std::pair{true, true}), 2);
  EXPECT_EQ(std::count(results.begin(), results.end(), std::pair{false, true}), 1);
  EXPECT_TRUE(fs::exists(dir / "b.wav"));
}

}  // namespace
}  // namespace ovra::platform::media
