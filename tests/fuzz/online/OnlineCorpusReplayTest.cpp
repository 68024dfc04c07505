// Runs every seed of the online corpus through the decoders (what the fuzzer starts from),
// so a crash on a known input shows up in every build, not only fuzzing builds.
#include <gtest/gtest.h>

#include <filesystem>

#include "OnlineFuzzTarget.h"
#include "tests/fuzz/CorpusReplay.h"

namespace {

TEST(OnlineCorpusReplay, EverySeedDecodesWithoutCrashing) {
  const std::filesystem::path dir = OVRA_FUZZ_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  EXPECT_GT(ovra::fuzz::replayCorpus(dir,
                                     [](const std::uint8_t* data, std::size_t size) {
                                       ovra::fuzz::runOnlineDecoders(data, size,
                                                                     /*everyModel=*/true);
                                     }),
            0);
}

}  // namespace
