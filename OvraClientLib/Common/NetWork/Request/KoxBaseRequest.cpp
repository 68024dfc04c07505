/*
 * Turns a request's overridable description (path, method, argument, serializers) into an HTTP
 * request, sends it and sorts the reply into success or failure.
 * startWithCompletionBlockWithSuccess builds through buildHttpRequest, which takes its address
 * from buildRequestUrl, and finish stores the reply before it calls one of the two completions. A
 * request object serves for one start and must be owned by a shared_ptr, since pending callbacks
 * hold it through shared_from_this.
 */
#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

#include <chrono>

#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/MainQueue.h"

namespace ovra {

namespace {

constexpr double kDefaultTimeoutSeconds = 60;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The path part of a routed path, for log lines (a query may carry a signature).
std::string_view withoutQuery(std::string_view path) {
  // With neither character found, find_first_of gives npos and substr returns the whole path.
  return path.substr(0, path.find_first_of("?#"));
}

// True when text parses as a URL with a scheme and a host ("https://h/p").
bool isAbsoluteUrl(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // A scheme must begin with a letter; digits, plus, minus and dot are accepted only after it.
    // The slash in "im/a:b" therefore rules it out.
    if (!alpha && !(i > 0 && other)) return false;
  }
  std::string_view rest = text.substr(colon + 1);
  if (!startsWith(rest, "//")) return false;
  rest.remove_prefix(2);
  const auto end = rest.find_first_of("/?#");
  return !rest.substr(0, end).empty();
}

}  // namespace

platform::HttpParams KoxBaseRequest::paramsFromJson(const platform::Json& object) {
  platform::HttpParams out;
  // An argument that is not an object, null included, gives no parameters.
  if (!object.is_object()) return out;
  for (const auto& [key, value] : object.items()) {
    out.emplace_back(key, platform::loose::textOf(value));
  }
  return out;
}

platform::HttpParams KoxBaseRequest::multipartFields() const {
  return paramsFromJson(requestArgument());
}

std::string KoxBaseRequest::ownBaseUrl() const {
  return customBaseUrl_ ? *customBaseUrl_ : baseUrl();
}

std::string KoxBaseRequest::extendRequestUrl(std::string_view path) {
  std::string routed(path);
  // The leading slash matters: "api/app/chat_record" does not match here and is left for the later
  // test.
  if (path.find("/api/app") != std::string_view::npos) {
    // Customer-service paths are never routed.
  } else if (!KoxRequestConfig::shared().isApiVersion2()) {
    // API version 1: paths as they are.
  } else if (startsWith(path, "user/") || startsWith(path, "sdk/log/report")) {
    // "user/info" becomes "account/user/info".
    routed = "account/" + routed;
  } else if (startsWith(path, "visitor/") || startsWith(path, "api/app/chat_record")) {
    // Service paths stay.
  } else {
    // The default for version 2: "file/upload" becomes "im/file/upload".
    routed = "im/" + routed;
  }
  KOX_DEBUG("========== ", withoutQuery(routed), " ========");
  return routed;
}

platform::HttpParams KoxBaseRequest::requestHeaderFieldValueDictionary() const {
  const std::string env = KoxLibUtils::getEnvConfig();
  const std::string own = ownBaseUrl();
  KOX_DEBUG("Base envString =============== ", env, "  baseUrl = ", platform::redactUrl(own));
  const std::string test = KoxRequestConfig::testBaseUrl();
  // The request's own base must equal the test address exactly. A request that relies on the
  // shared configuration has an empty own base and gets no header.
  if (allowsTestEnvironmentHeader() && !test.empty() && own == test && env == "KTTestEnv") {
    return {{"X-Virtual-Env", "dev.app"}};
  }
  return {};
}

std::optional<std::string> KoxBaseRequest::buildRequestUrl() const {
  const std::string routed = extendRequestUrl(requestUrl());
  if (isAbsoluteUrl(routed)) return routed;
  std::string base = ownBaseUrl();
  // The request's own base goes first, then the shared one; with both empty there is no URL and
  // the build fails.
  if (base.empty()) base = KoxRequestConfig::shared().baseUrl();
  if (base.empty()) return std::nullopt;
  if (base.back() != '/') base += '/';
  return platform::resolveUrl(base, routed);
}

platform::Expected<platform::HttpRequest> KoxBaseRequest::buildHttpRequest() const {
  auto url = buildRequestUrl();
  if (!url) return platform::makeError("请求地址无效");
  platform::HttpRequest request;
  request.method = requestMethod();
  request.url = std::move(*url);
  request.headers = requestHeaderFieldValueDictionary();
  double seconds = requestTimeoutInterval();
  // Written as a negation so that NaN falls back to the default along with zero and negative
  // values.
  if (!(seconds > 0)) seconds = kDefaultTimeoutSeconds;
  request.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));

  const platform::Json argument = requestArgument();
  std::vector<platform::MultipartPart> parts = multipartParts();
  // Parts decide the body before the serializer or the method is looked at. The plain fields go in
  // ahead of the files.
  if (!parts.empty()) {
    request.bodyKind = platform::HttpBodyKind::Multipart;
    for (auto& [name, value] : multipartFields()) {
      request.parts.push_back({name, "", "", value});
    }
    for (auto& part : parts) request.parts.push_back(std::move(part));
  } else if (requestSerializerType() == KoxRequestSerializer::Json) {
    request.bodyKind = platform::HttpBodyKind::Json;
    // A null argument is sent as an empty object, not as the JSON word null.
    request.json = platform::dumpJson(argument.is_null() ? platform::Json::object() : argument);
  } else if (request.method == platform::HttpMethod::Get ||
             request.method == platform::HttpMethod::Head ||
             request.method == platform::HttpMethod::Delete) {
    request.query = paramsFromJson(argument);
  } else {
    request.bodyKind = platform::HttpBodyKind::Form;
    request.form = paramsFromJson(argument);
  }
  return request;
}

void KoxBaseRequest::startWithCompletionBlockWithSuccess(Completion success, Completion failure) {
  // A second call returns silently, and neither of its completions is ever called.
  if (started_) return;  // a request object is started once
  started_ = true;
  executing_ = true;
  auto self = shared_from_this();
  auto built = buildHttpRequest();
  if (!built) {
    error_ = built.error().message;
    // The failure is posted instead of called here, so the caller gets control back first. No id
    // was stored, so stop() has nothing to cancel meanwhile.
    platform::postToMain([self, failure = std::move(failure)] {
      self->executing_ = false;
      if (failure) failure(*self);
    });
    return;
  }
  // The callback's hold on self keeps the request alive until the reply, even if the caller has
  // let go of it.
  requestId_ = platform::HttpClient::shared().send(
      std::move(*built),
      [self, success = std::move(success), failure = std::move(failure)](
          const platform::HttpResponse& reply) { self->finish(reply, success, failure); });
}

void KoxBaseRequest::stop() {
  if (executing_ && requestId_) platform::HttpClient::shared().cancel(*requestId_);
}

void KoxBaseRequest::finish(const platform::HttpResponse& reply, const Completion& success,
                            const Completion& failure) {
  executing_ = false;
  statusCode_ = reply.status;
  body_ = reply.body;
  bool ok = reply.ok();
  if (!reply.error.empty()) {
    error_ = reply.error;
  } else if (!ok) {
    error_ = "HTTP " + std::to_string(reply.status);
  }
  // The body is parsed for failed statuses too, so that a failure completion can find the server's
  // JSON in json_. Validation and the error for a body that is not JSON apply only when the reply
  // was ok, which keeps a text such as "HTTP 404" from being overwritten.
  if (responseSerializerType() == KoxResponseSerializer::Json && reply.status != 0) {
    auto parsed = platform::parseJsonOptional(reply.body);
    if (parsed) {
      json_ = std::move(*parsed);
      if (ok && !validateResponse(json_)) {
        ok = false;
        error_ = "返回数据校验失败";
      }
    } else if (ok) {
      ok = false;
      error_ = "返回数据不是JSON";
    }
  }
  if (ok) {
    // Drops an error text that was copied above from a reply that still counted as ok.
    error_.clear();
    if (success) success(*this);
  } else {
    if (error_.empty()) error_ = "请求失败";
    if (failure) failure(*this);
  }
}

}  // namespace ovra
