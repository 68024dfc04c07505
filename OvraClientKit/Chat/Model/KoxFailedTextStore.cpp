#include "OvraClientKit/Chat/Model/KoxFailedTextStore.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Text.h"

namespace ovra {

namespace {

constexpr const char* kLogPrefix = "OvraDebug";
// A character as JSON: up to four bytes of UTF-8, or six for an escaped control character.
constexpr std::size_t kMaxJsonBytesPerChar = 6;
// An entry's keys, UUID, time and punctuation.
constexpr std::size_t kEntryBytes = 256;

// FNV-1a: a name that stays the same from build to build.
std::string hashed(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (const unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(QString::fromStdString(text).toUcs4().size());
}

}  // namespace

std::filesystem::path KoxFailedTextStore::fileForSession(std::string_view accessId,
                                                         std::string_view visitorId) {
  std::string key(accessId);
  key.append("\n").append(visitorId);
  return platform::Paths::preferences() / ("OvraFailedTexts-" + hashed(key) + ".json");
}

KoxFailedTextStore::KoxFailedTextStore(std::filesystem::path file, std::size_t maxChars)
    : file_(std::move(file)), maxChars_(maxChars) {
  read();
}

std::size_t KoxFailedTextStore::maxFileBytes() const {
  return kMaxTexts * (maxChars_ * kMaxJsonBytesPerChar + kEntryBytes);
}

void KoxFailedTextStore::read() {
  texts_.clear();
  if (!platform::isRegularFile(file_)) return;
  auto bytes = platform::readFile(file_, maxFileBytes());
  if (!bytes) {
    platform::Log::warning(kLogPrefix, "failed-text store unreadable: " + bytes.error().message);
    return;
  }
  const auto json = nlohmann::json::parse(*bytes, nullptr, false);
  if (!json.is_array()) {
    platform::Log::warning(kLogPrefix, "failed-text store is not a JSON array; read as empty");
    return;
  }
  for (const auto& item : json) {
    const bool whole = item.is_object() && item.contains("uuid") && item["uuid"].is_string() &&
                       item.contains("text") && item["text"].is_string() && item.contains("at") &&
                       item["at"].is_number_integer();
    if (!whole) {
      platform::Log::warning(kLogPrefix, "failed-text store holds a damaged entry; read as empty");
      texts_.clear();
      return;
    }
    texts_.push_back({item["uuid"].get<std::string>(), item["text"].get<std::string>(),
                      item["at"].get<std::int64_t>()});
  }
  // A file written by hand or by another build is held to the same bounds.
  if (texts_.size() > kMaxTexts) {
    texts_.erase(texts_.begin(), texts_.end() - static_cast<std::ptrdiff_t>(kMaxTexts));
  }
  std::erase_if(texts_, [this](const Text& t) {
    return t.messageUUID.empty() || characters(t.text) > maxChars_;
  });
}

platform::Status KoxFailedTextStore::add(Text text) {
  if (text.messageUUID.empty()) return platform::makeError("no UUID");
  // As the send carries it: what is not UTF-8 could not be written as JSON at all.
  text.text = platform::sanitizeUtf8(text.text);
  if (characters(text.text) > maxChars_) {
    return platform::makeError("over " + std::to_string(maxChars_) + " characters");
  }
  // What another store of this session (a closed screen still waiting for an outcome) wrote
  // meanwhile is kept.
  read();
  std::erase_if(texts_, [&](const Text& t) { return t.messageUUID == text.messageUUID; });
  texts_.push_back(std::move(text));
  if (texts_.size() > kMaxTexts) {
    texts_.erase(texts_.begin(), texts_.end() - static_cast<std::ptrdiff_t>(kMaxTexts));
  }
  if (auto written = write(); !written) {
    // Not kept: what the file holds stays what this store knows.
    read();
    return written;
  }
  return platform::okStatus();
}

bool KoxFailedTextStore::remove(std::string_view messageUUID) {
  if (messageUUID.empty()) return false;
  read();
  const auto removed =
      std::erase_if(texts_, [&](const Text& t) { return t.messageUUID == messageUUID; });
  if (removed == 0) return false;
  if (!write()) {
    read();
    return false;
  }
  return true;
}

platform::Status KoxFailedTextStore::write() const {
  if (texts_.empty()) {
    auto status = platform::removeFile(file_);
    if (!status) {
      platform::Log::warning(kLogPrefix,
                             "failed-text store not removed: " + status.error().message);
    }
    return status;
  }
  auto json = nlohmann::json::array();
  for (const auto& t : texts_) {
    json.push_back({{"uuid", t.messageUUID}, {"text", t.text}, {"at", t.sentAtMs}});
  }
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  auto status = platform::writeFileAtomically(file_, platform::dumpJson(json));
  if (!status) {
    platform::Log::warning(kLogPrefix, "failed-text store not written: " + status.error().message);
  }
  return status;
}

}  // namespace ovra
