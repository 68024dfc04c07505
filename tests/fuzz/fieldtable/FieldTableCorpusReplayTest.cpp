// Runs every seed of the field-mapper corpus through the field mapper (what the fuzzer starts
// from), so a crash on a known input shows up in every build, not only fuzzing builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FieldTableFuzzTarget.h"

namespace {

TEST(FieldTableCorpusReplay, EverySeedKeepsTheMapperInvariants) {
  const std::filesystem::path dir = OVRA_FIELDTABLE_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ovra::fuzz::runFieldTable(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
