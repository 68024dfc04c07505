// Stand-in HTTP clients for screen tests: one that keeps every request until the test
// answers it, one that drops them all.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/net/Http.h"

namespace ovra::test {

// Keeps every request; answers only when a test says so.
class HeldHttp : public platform::HttpClient {
 public:
  struct Call {
    platform::HttpRequest request;
    platform::HttpCompletion completion;
  };
  std::vector<Call> calls;
  platform::HttpRequestId send(platform::HttpRequest request,
                               platform::HttpCompletion completion) override {
    calls.push_back({std::move(request), std::move(completion)});
    return calls.size();
  }
  void cancel(platform::HttpRequestId) override {}
  int count(const std::string& path) const {
    int n = 0;
    for (const auto& c : calls) n += c.request.url.find(path) != std::string::npos;
    return n;
  }
  // Answers the last call to path with an HTTP 200 envelope carrying status and result.
  void answer(const std::string& path, const platform::Json& result, int status = 200) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->request.url.find(path) == std::string::npos) continue;
      platform::HttpResponse r;
      r.status = 200;
      r.body = platform::Json{{"status", status}, {"message", "ok"}, {"result", result}}.dump();
      auto done = it->completion;
      done(r);
      return;
    }
    ADD_FAILURE() << "no call to " << path;
  }
  // Answers call i with a raw response.
  void reply(std::size_t i, long status, std::string body) {
    platform::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    calls.at(i).completion(r);
  }
};

// Requests go nowhere: what is tested is the screen, not its traffic.
class SilentHttp : public platform::HttpClient {
 public:
  platform::HttpRequestId send(platform::HttpRequest, platform::HttpCompletion) override {
    return ++sent;
  }
  void cancel(platform::HttpRequestId) override {}
  platform::HttpRequestId sent = 0;
};

}  // namespace ovra::test
