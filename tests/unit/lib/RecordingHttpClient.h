// A fake HTTP client for request tests: records each request and answers with a scripted
// reply through the current main queue.
#pragma once

#include <deque>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/net/Http.h"

namespace ovra::testing {

class RecordingHttpClient : public platform::HttpClient {
 public:
  RecordingHttpClient() { platform::HttpClient::setShared(this); }
  ~RecordingHttpClient() override { platform::HttpClient::setShared(nullptr); }

  platform::HttpRequestId send(platform::HttpRequest request,
                               platform::HttpCompletion completion) override {
    requests.push_back(request);
    platform::HttpResponse reply;
    if (!replies.empty()) {
      reply = replies.front();
      replies.pop_front();
    } else {
      reply.status = 200;
      reply.body = "{}";
    }
    platform::MainQueue::current().post([completion, reply] { completion(reply); });
    return ++nextId_;
  }
  void cancel(platform::HttpRequestId) override {}

  std::vector<platform::HttpRequest> requests;
  std::deque<platform::HttpResponse> replies;

 private:
  platform::HttpRequestId nextId_ = 0;
};

}  // namespace ovra::testing
