// The recorders answer their own path operations: the voice recorder's folder and WAV paths
// and its settings, the video recorder's MP4 paths, its writer of downloaded videos and its
// size in megabytes, each where the media layout puts it (names from outside refused).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxVideoManager.h"
#include "platform/foundation/Paths.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Checks the static path helpers of both recorders against paths built by hand from
// platform::Paths::caches(), then the files behind them. Each test declares its TempDir before the
// first caches() call and keeps it until the end, so the expected and answered paths are taken
// while the same sandbox lives. Answers are compared as strings, with an empty string standing for
// a refused name. The video test also writes real files, so its later steps rely on the folder
// that earlier calls left behind.
TEST(RecorderPathsTest, TheVoiceRecorderNamesItsFilesAndSettings) {
  platform::testing::TempDir sandbox;
  const fs::path voices = platform::Paths::caches() / "Chat" / "File";
  EXPECT_EQ(NoxRecordManager::recorderMainPath(), voices.string());
  // Asked after recorderMainPath(), so the folder has to exist on disk by now, not just be named.
  EXPECT_TRUE(fs::is_directory(voices));
  EXPECT_EQ(NoxRecordManager::recorderPathWithFileName("1700000000"),
            (voices / "1700000000.wav").string());
  EXPECT_EQ(NoxRecordManager::receiveVoicePathWithFileKey("key-1"),
            (voices / "key-1.wav").string());
  EXPECT_EQ(NoxRecordManager::receiveVoicePathWithFileKey("../escape"), "");

  const NoxRecordSetting& setting = NoxRecordManager::shareManager().recordSetting();
  EXPECT_EQ(setting.sampleRate, 8000.0);
  EXPECT_EQ(setting.formatID, "lpcm");
  EXPECT_EQ(setting.bitDepth, 16);
  EXPECT_EQ(setting.numberOfChannels, 1);
  // Compares addresses, not values: an equal copy built on a second call would fail here.
  EXPECT_EQ(&NoxRecordManager::shareManager().recordSetting(), &setting) << "built once";
}

TEST(RecorderPathsTest, TheVideoRecorderNamesWritesAndMeasuresItsFiles) {
  platform::testing::TempDir sandbox;
  const fs::path videos = platform::Paths::caches() / "Chat" / "Video";
  struct Case {
    std::string answer;
    fs::path expected;
  };
  // The answers are computed while this table is filled; the loop below just compares them. For
  // the URL, the query is dropped and .mov gives way to .mp4, so "clip.mov?sig=1" ends as
  // clip.mp4. The default fs::path() turns into "", the refusal.
  const Case cases[] = {
      {NoxVideoManager::videoPathWithFileName("clip"), videos / "clip.mp4"},
      {NoxVideoManager::videoPathWithFileName("clip", "Chat/Saved"),
       platform::Paths::caches() / "Chat" / "Saved" / "clip.mp4"},
      {NoxVideoManager::videoPathForMP4("https://h.example.com/v/clip.mov?sig=1"),
       videos / "clip.mp4"},
      {NoxVideoManager::receiveVideoPathWithFileKey("key-2"), videos / "key-2.mp4"},
      {NoxVideoManager::videoPathWithFileName("../clip"), fs::path()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected.string());

  const std::string written = NoxVideoManager::WriteDataToFile("download", std::string(3, 'v'));
  EXPECT_EQ(written, (videos / "download.mp4").string());
  std::ifstream in(written, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "vvv");
  // An ofstream makes no parent folders, so the video folder must already exist here. The
  // temporary closes at the end of the statement, which flushes its 3 * 1024 * 1024 = 3145728
  // bytes before the size is read; dividing by 1000000 would give 3.145728 instead of 3.0.
  std::ofstream(videos / "three.mp4", std::ios::binary)
      << std::string(std::size_t{3} * 1024 * 1024, 'x');
  EXPECT_DOUBLE_EQ(NoxVideoManager::getFileSize((videos / "three.mp4").string()), 3.0);
  EXPECT_DOUBLE_EQ(NoxVideoManager::getFileSize((videos / "none.mp4").string()), 0.0);
}

}  // namespace
}  // namespace ovra
