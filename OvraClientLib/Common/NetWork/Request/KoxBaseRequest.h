// The common request base of both REST APIs (messaging and customer-service). A request
// class describes itself (path, own base URL, method, encoding, parameters, time-out,
// multipart parts, reply check); the base builds the URL (routing with extendRequestUrl,
// base URL resolution), adds the test-environment header, sends through
// platform::HttpClient::shared() and calls one completion on the main queue.
// Requests are made with std::make_shared and keep themselves alive until their completion
// has run.
//
//   auto r = std::make_shared<UserLoginRequest>(body);
//   r->startWithCompletionBlockWithSuccess(
//       [](const KoxBaseRequest& done) { use(done.responseJSONObject()); },
//       [](const KoxBaseRequest& done) { fail(done.errorDescription()); });
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Expected.h"
#include "platform/foundation/Json.h"
#include "platform/net/Http.h"

namespace ovra {

// How parameters travel: Http = query for GET, URL-encoded form otherwise; Json = JSON body.
enum class KoxRequestSerializer { Http, Json };
// How the reply is read: Json = parsed (a body that is not JSON fails); Raw = bytes only.
enum class KoxResponseSerializer { Json, Raw };

class KoxBaseRequest : public std::enable_shared_from_this<KoxBaseRequest> {
 public:
  using Completion = std::function<void(const KoxBaseRequest&)>;

  KoxBaseRequest() = default;
  KoxBaseRequest(const KoxBaseRequest&) = delete;
  KoxBaseRequest& operator=(const KoxBaseRequest&) = delete;
  virtual ~KoxBaseRequest() = default;

  // --- What a request class describes -------------------------------------------------
  // The path before routing (may carry a query, may be an absolute URL).
  virtual std::string requestUrl() const = 0;
  // The class's own base URL; "" resolves against the shared configuration.
  virtual std::string baseUrl() const { return {}; }
  virtual platform::HttpMethod requestMethod() const { return platform::HttpMethod::Get; }
  // Seconds; 0 or less means the default of 60 s (the HTTP client has no "never").
  virtual double requestTimeoutInterval() const { return 60; }
  // The parameters: an object (query or form fields), or for JSON bodies any JSON value.
  virtual platform::Json requestArgument() const { return nullptr; }
  virtual KoxRequestSerializer requestSerializerType() const { return KoxRequestSerializer::Http; }
  virtual KoxResponseSerializer responseSerializerType() const {
    return KoxResponseSerializer::Json;
  }
  // File parts; when a class returns any, the body is multipart/form-data holding
  // multipartFields() and these parts.
  virtual std::vector<platform::MultipartPart> multipartParts() const { return {}; }
  // Plain fields of a multipart body; default: the parameters.
  virtual platform::HttpParams multipartFields() const;
  // Whether the test-environment header may be added (see requestHeaderFieldValueDictionary).
  virtual bool allowsTestEnvironmentHeader() const { return true; }
  // Reply check on the parsed JSON; false takes the failure completion.
  virtual bool validateResponse(const platform::Json& /*reply*/) const { return true; }

  // --- Per-request base URL -----------------------------------------------------------
  // A base URL for this request only: wins over baseUrl() and never touches the shared
  // configuration (customer-service requests that must reach onlineUrl).
  void setCustomBaseUrl(std::string url) { customBaseUrl_ = std::move(url); }
  // The custom base URL when set, else baseUrl().
  std::string ownBaseUrl() const;

  // --- What the base does for every request -------------------------------------------
  // Path routing under API version 2: "account/" for user/ and sdk/log/report paths,
  // nothing for /api/app, visitor/ and api/app/chat_record paths, "im/" for the rest.
  static std::string extendRequestUrl(std::string_view path);
  // The extra headers: "X-Virtual-Env: dev.app" when the class allows it, the own base URL
  // equals the test base URL and the environment name is "KTTestEnv"; none otherwise.
  platform::HttpParams requestHeaderFieldValueDictionary() const;
  // The absolute URL (routing, then resolution against the own or shared base URL);
  // nullopt when no usable URL results.
  std::optional<std::string> buildRequestUrl() const;
  // The HTTP request as it will be sent.
  virtual platform::Expected<platform::HttpRequest> buildHttpRequest() const;

  // Starts the request once; exactly one completion runs, on the main queue.
  void startWithCompletionBlockWithSuccess(Completion success, Completion failure);
  // Cancels a running request (the failure completion then runs).
  void stop();

  // --- Results (valid inside the completions) -----------------------------------------
  long responseStatusCode() const { return statusCode_; }
  const std::string& responseData() const { return body_; }
  // The parsed reply; null when there was none or it was not JSON.
  const platform::Json& responseJSONObject() const { return json_; }
  // Why the request failed ("" after success). Never holds the URL's query.
  const std::string& errorDescription() const { return error_; }
  bool isExecuting() const { return executing_; }

  // Converts a JSON parameter object into name/value pairs (texts as they are, numbers in
  // decimal, containers as compact JSON).
  static platform::HttpParams paramsFromJson(const platform::Json& object);

 private:
  void finish(const platform::HttpResponse& reply, const Completion& success,
              const Completion& failure);

  std::optional<std::string> customBaseUrl_;
  std::optional<platform::HttpRequestId> requestId_;
  bool started_ = false;
  bool executing_ = false;
  long statusCode_ = 0;
  std::string body_;
  platform::Json json_;
  std::string error_;
};

}  // namespace ovra
