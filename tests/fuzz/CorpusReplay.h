// Feeds every file of a seed corpus to a fuzz target's entry point, so a crash on a known
// input shows up in every build, not only in fuzzing builds. Returns the number of seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace ovra::fuzz {

inline int replayCorpus(const std::filesystem::path& dir,
                        const std::function<void(const std::uint8_t*, std::size_t)>& run) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++seeds;
  }
  return seeds;
}

}  // namespace ovra::fuzz
