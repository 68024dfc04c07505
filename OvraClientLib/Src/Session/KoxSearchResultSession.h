// A session found by a search (public surface; nothing in the libraries builds one).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ovra {

class KoxSearchResultSession {
 public:
  std::int64_t sessionType = 0;
  std::string targetId;
  std::int64_t searchResultCount = 0;
  std::string searchResultMessage;

  KoxSearchResultSession() = default;
  // initWithOption:targetId:searchResultCount:searchResultMessage:
  KoxSearchResultSession(std::int64_t sessionType, std::string targetId,
                         std::int64_t searchResultCount, std::string searchResultMessage)
      : sessionType(sessionType),
        targetId(std::move(targetId)),
        searchResultCount(searchResultCount),
        searchResultMessage(std::move(searchResultMessage)) {}
};

}  // namespace ovra
