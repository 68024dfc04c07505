// Runs every seed of the exif corpus through its parsers (what the fuzzer starts from), so
// a crash on a known input shows up in every build, not only fuzzing builds.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImageFuzzTarget.h"
#include "tests/fuzz/CorpusReplay.h"

namespace {

TEST(ExifCorpusReplay, EverySeedParsesWithoutCrashing) {
  const std::filesystem::path dir = OVRA_FUZZ_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  EXPECT_GT(ovra::fuzz::replayCorpus(dir, ovra::fuzz::runExifReader), 0);
}

}  // namespace
