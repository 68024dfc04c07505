// Runs every seed of the property-list corpus through the reader (what the fuzzer starts
// from), so a crash on a known input shows up in every build, not only fuzzing builds.
#include <gtest/gtest.h>

#include <filesystem>

#include "PlistFuzzTarget.h"
#include "tests/fuzz/CorpusReplay.h"

namespace {

TEST(PlistCorpusReplay, EverySeedGivesAValueOrAnError) {
  const std::filesystem::path dir = OVRA_FUZZ_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  EXPECT_GT(ovra::fuzz::replayCorpus(dir, ovra::fuzz::runPropertyList), 0);
}

}  // namespace
