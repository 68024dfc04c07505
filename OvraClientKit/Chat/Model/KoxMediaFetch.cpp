/*
 * Builds the GET request for a media download from the caller's URL and byte cap, with a total and
 * a stall time limit.
 */
#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"

#include <utility>

namespace ovra {

platform::HttpRequest KoxMediaFetch::request(std::string url, std::size_t maxBytes) {
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.url = std::move(url);
  request.maxBodyBytes = maxBytes;
  request.timeout = kDownloadBound;
  request.stallTimeout = kStallTimeout;
  return request;
}

}  // namespace ovra
