// WAV reading against honest and lying headers, and writing what the recorder writes.
#include "platform/media/audio/WavFile.h"

#include <gtest/gtest.h>

#include "platform/media/MediaLimits.h"
#include "tests/unit/media-audio/AudioFixtures.h"

namespace ovra::platform::media {
namespace {
using namespace testing;

// Checks WavFile in both directions: files it encodes must parse and decode back unchanged, and
// files built byte by byte or through makeWav must be read or refused with the right error kind.
// parse reads the headers and reports layout, frame count and data offset, while decode also
// converts the samples to 16-bit. The broken files differ from a good one in a single respect
// where possible, so that each points at one check.
TEST(WavFile, EncodedFileParsesBackToTheSameSamples) {
  const auto pcm = sinePcm(1234, 16000, 440, 0.7, 2);
  const std::string file = WavFile::encode({16000, 2}, pcm);
  // 1234 frames of 2 channels are 2468 samples, or 4936 bytes after the header.
  ASSERT_EQ(file.size(), WavFile::kHeaderBytes + pcm.size() * 2);
  auto info = WavFile::parse(file);
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->layout.sampleRate, 16000);
  EXPECT_EQ(info->layout.channels, 2);
  EXPECT_EQ(info->frames, 1234);
  EXPECT_EQ(info->dataOffset, WavFile::kHeaderBytes);
  auto decoded = WavFile::decode(file);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->format, (AudioFormat{16000, 2}));
  EXPECT_EQ(decoded->samples, pcm);
}

TEST(WavFile, ReadsOtherLayoutsAndSkipsForeignChunks) {
  // 8-bit unsigned with a LIST chunk of odd size (padded) before the data.
  std::string file = "RIFF";
  // The body is built apart from the file because the RIFF size, which counts everything after
  // itself, is known only at the end: 52 bytes here.
  std::string body = "WAVEfmt ";
  // A plain 16-byte format chunk follows: tag 1 for PCM, 1 channel, 8000 frames and 8000 bytes per
  // second, 1 byte per frame, 8 bits.
  put32(body, 16);
  put16(body, 1);
  put16(body, 1);
  put32(body, 8000);
  put32(body, 8000);
  put16(body, 1);
  put16(body, 8);
  body += "LIST";
  // The stored size is 3 and leaves out the padding byte, so a reader must step over 4 bytes to
  // land on "data".
  put32(body, 3);
  body += "abc";
  body.push_back('\0');
  body += "data";
  put32(body, 4);
  // The length is given because the text contains a zero byte, which would otherwise end the
  // string after two samples. Once centred on 128 and widened, 0x80 becomes 0, 0xff about 32512
  // and 0x00 -32768.
  body += std::string("\x80\xff\x00\x80", 4);
  put32(file, static_cast<std::uint32_t>(body.size()));
  file += body;

  auto pcm = WavFile::decode(file);
  ASSERT_TRUE(pcm) << pcm.error().message;
  ASSERT_EQ(pcm->samples.size(), 4u);
  EXPECT_EQ(pcm->samples[0], 0);
  EXPECT_GT(pcm->samples[1], 32000);
  EXPECT_EQ(pcm->samples[2], -32768);

  // Extensible float, stereo.
  WavSpec ext;
  // The extensible tag only says that the real codec is in the extension of the 40-byte format
  // chunk, where 3 means floating point. A reader trusting the tag alone could not tell it from
  // integer PCM.
  ext.tag = 0xFFFE;
  ext.channels = 2;
  ext.bits = 32;
  ext.fmtSize = 40;
  float samples[] = {0.5f, -0.5f, 0.25f, -0.25f};
  // 16 bytes at 2 channels of 4 bytes make the 2 frames expected below.
  ext.data.assign(reinterpret_cast<const char*>(samples), sizeof samples);
  const std::string extended = withExtension(makeWav(ext), 3, false);
  auto info = WavFile::parse(extended);
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->layout.sampleFormat, PcmSampleFormat::F32);
  EXPECT_EQ(info->frames, 2);
}

TEST(WavFile, LyingOrBrokenFilesGiveTheirError) {
  const std::string pcm = bytesOf(sinePcm(800, 8000, 440, 0.5));
  const std::string good = makeWav({.data = pcm});
  struct Case {
    const char* name;
    std::string bytes;
    MediaErrorKind kind;
  };
  // Corrupt stands for files that are damaged or contradict themselves, Unsupported for consistent
  // ones in a format that is not read. The 12-bit case sets a block align of 2 so that its bit
  // depth is refused, not its frame size.
  const Case cases[] = {
      {"empty", "", MediaErrorKind::Corrupt},
      {"not RIFF", "RIFX" + good.substr(4), MediaErrorKind::Corrupt},
      {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12), MediaErrorKind::Corrupt},
      {"cut in half", good.substr(0, good.size() / 2), MediaErrorKind::Corrupt},
      {"header only", good.substr(0, 44), MediaErrorKind::Corrupt},
      {"riff size past the end", makeWav({.data = pcm, .riffSize = 1 << 30}),
       MediaErrorKind::Corrupt},
      {"riff size ends before data", makeWav({.data = pcm, .riffSize = 40}),
       MediaErrorKind::Corrupt},
      {"data size past the end", makeWav({.data = pcm, .dataSize = 0x7FFFFFF0}),
       MediaErrorKind::Corrupt},
      {"streaming sizes", makeWav({.data = pcm, .riffSize = 0xFFFFFFFF, .dataSize = 0xFFFFFFFF}),
       MediaErrorKind::Corrupt},
      {"fmt too short", makeWav({.data = pcm, .fmtSize = 14}), MediaErrorKind::Corrupt},
      {"block align lies", makeWav({.data = pcm, .blockAlign = 4}), MediaErrorKind::Corrupt},
      {"no channels", makeWav({.channels = 0, .data = pcm}), MediaErrorKind::Corrupt},
      {"no rate", makeWav({.rate = 0, .data = pcm}), MediaErrorKind::Corrupt},
      {"compressed", makeWav({.tag = 0x11, .bits = 4, .data = pcm}), MediaErrorKind::Unsupported},
      {"12-bit", makeWav({.bits = 12, .data = pcm, .blockAlign = 2}), MediaErrorKind::Unsupported},
      {"16 channels", makeWav({.channels = 16, .data = pcm}), MediaErrorKind::Unsupported},
      {"extensible without its fields", makeWav({.tag = 0xFFFE, .data = pcm, .fmtSize = 40}),
       MediaErrorKind::Corrupt},
      {"extensible of another codec",
       withExtension(makeWav({.tag = 0xFFFE, .data = pcm, .fmtSize = 40}), 0x55, false),
       MediaErrorKind::Unsupported},
      {"extensible of an unknown family",
       withExtension(makeWav({.tag = 0xFFFE, .data = pcm, .fmtSize = 40}), 1, true),
       MediaErrorKind::Unsupported},
  };
  for (const Case& c : cases) {
    auto parsed = WavFile::parse(c.bytes);
    // Has to be an ASSERT, since the next line calls error(), which needs a failed result.
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().kind, c.kind) << c.name << ": " << parsed.error().message;
    EXPECT_FALSE(WavFile::decode(c.bytes)) << c.name;
  }
  // Data before the format.
  std::string swapped = "RIFF";
  std::string body = "WAVEdata";
  put32(body, 2);
  body += "xx";
  // Bytes 12 to 35 of the good file are its format chunk, an 8-byte header and 16 bytes of fields.
  // Both chunks are intact, so only their order is wrong.
  body += good.substr(12, 24);
  put32(swapped, static_cast<std::uint32_t>(body.size()));
  EXPECT_EQ(WavFile::parse(swapped + body).error().kind, MediaErrorKind::Corrupt);
}

TEST(WavFile, PcmPastTheCapIsTooLarge) {
  WavSpec big;
  // One 16-bit sample past the cap, which tests the limit from just above it.
  big.data.assign(static_cast<std::size_t>(MediaLimits::kMaxPcmBytes) + 2, '\0');
  EXPECT_EQ(WavFile::parse(makeWav(big)).error().kind, MediaErrorKind::TooLarge);

  // Under the cap as stored, past it once converted (8-bit 8 kHz to 48 kHz stereo: 12x).
  WavSpec small;
  small.bits = 8;
  // About 6.7 million bytes, a tenth of the cap, so parse accepts the file. decode must judge the
  // size after conversion to the requested format, not the stored size.
  small.data.assign(static_cast<std::size_t>(MediaLimits::kMaxPcmBytes / 10), '\x80');
  const std::string file = makeWav(small);
  EXPECT_TRUE(WavFile::parse(file));
  EXPECT_EQ(WavFile::decode(file, {48000, 2}).error().kind, MediaErrorKind::TooLarge);
}

}  // namespace
}  // namespace ovra::platform::media
