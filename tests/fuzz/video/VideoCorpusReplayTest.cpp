// Runs every seed of the video corpus through the probe and the frame reader (what the fuzzer
// starts from), so a crash on a known input shows up in every build.
#include <gtest/gtest.h>

#include <filesystem>

#include "VideoFuzzTarget.h"
#include "tests/fuzz/CorpusReplay.h"

namespace {

TEST(VideoCorpusReplay, EverySeedParsesWithoutCrashing) {
  const std::filesystem::path dir = OVRA_FUZZ_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  EXPECT_GT(ovra::fuzz::replayCorpus(dir, ovra::fuzz::runVideoDecoders), 0);
}

}  // namespace
