/*
 * Builds the list of downstream message texts that the decode benchmark replays. Each JSON fixture
 * is wrapped in a service record, one plain text is added, and four ready-made samples are
 * appended as read. Fixtures that do not parse and samples that are missing or empty are skipped
 * without an error, so the corpus size can vary.
 */
#include "tests/bench/client/DownstreamCorpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace ovra::bench {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which both loops of the loader skip.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The record the service publishes for a payload carried in "extra".
std::string downstream(const std::string& type, const std::string& text,
                       const nlohmann::json& extra, int serial) {
  // Content and extra are dumped to strings, so a decoder has to parse three levels.
  const nlohmann::json content = {{"content", text},
                                  {"extra", extra.is_null() ? std::string() : extra.dump()}};
  const nlohmann::json record = {
      {"msgId", "srv-" + std::to_string(serial)},
      {"senderId", "ep-bench"},
      {"receiverId", "visitor-bench"},
      {"type", type},
      {"msgFrom", 3},
      {"status", 1},
      {"sendTime", 1700000000000LL + serial},
      {"messageUUID", "8D3A7C1E-0000-4000-8000-" + std::to_string(100000000000LL + serial)},
      {"content", content.dump()}};
  return "[MESSAGE]|" + record.dump();
}

}  // namespace

std::vector<std::string> loadDownstreamCorpus(const std::string& onlineFixtures,
                                              const std::string& downstreamSamples) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code, a missing directory gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator(onlineFixtures, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps serials and message order repeatable.
  std::sort(files.begin(), files.end());
  std::vector<std::string> corpus;
  int serial = 0;
  for (const auto& path : files) {
    const auto payload = nlohmann::json::parse(readAll(path), nullptr, false);
    if (payload.is_discarded()) continue;
    const bool customize = path.filename().string().rfind("customize", 0) == 0;
    corpus.push_back(downstream(customize ? "customize" : "text", "", payload, ++serial));
  }
  // A plain text between messaging users.
  corpus.push_back(downstream("text", "你好，今天下午三点开会", nullptr, ++serial));
  // These files must already hold the complete message text, envelope included.
  for (const char* name : {"image", "file-text", "online-chat", "customize"}) {
    const std::string sample = readAll(fs::path(downstreamSamples) / name);
    if (!sample.empty()) corpus.push_back(sample);
  }
  return corpus;
}

}  // namespace ovra::bench
