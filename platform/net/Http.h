// HTTP request and reply values and the client interface that every REST caller uses.
// The libcurl adapter (CurlHttpClient) serves production and integration tests; unit tests
// give callers a fake. Completions always arrive on the main queue.
//
//   HttpRequest r;
//   r.method = HttpMethod::Post;
//   r.url = "https://host/api/sdk/v1/user/login";
//   r.form = {{"appId", "app1"}};
//   r.timeout = std::chrono::seconds(15);
//   client.send(std::move(r), [](const HttpResponse& reply) { ... });
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovra::platform {

enum class HttpMethod { Get, Post, Put, Delete, Head };

using HttpParams = std::vector<std::pair<std::string, std::string>>;

struct MultipartPart {
  std::string name;
  std::string fileName;     // empty for a plain field
  std::string contentType;  // empty: text/plain for fields, application/octet-stream for files
  std::string bytes;
};

enum class HttpBodyKind { None, Form, Json, Multipart, Raw };

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;   // absolute; resolve relative paths with resolveUrl()
  HttpParams query;  // appended to url, percent-encoded
  HttpBodyKind bodyKind = HttpBodyKind::None;
  HttpParams form;                   // Form: application/x-www-form-urlencoded
  std::string json;                  // Json: serialized text, sent as application/json
  std::vector<MultipartPart> parts;  // Multipart: multipart/form-data
  std::string raw;                   // Raw: bytes as they are, with rawContentType
  std::string rawContentType;
  HttpParams headers;
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};  // must be > 0
  // A transfer that moves (next to) no byte for this long, connecting included, ends timed out
  // however much of timeout is left: a dead link frees its slot instead of holding it to the
  // end. Whole seconds, rounded up; the speed is averaged over the last few seconds, so bytes
  // just before a stall add those to it. 0: only timeout bounds the request.
  std::chrono::milliseconds stallTimeout{0};
  // A reply body past this many bytes ends the request with an error; 0: the client's
  // default cap (8 MiB for CurlHttpClient). There is no uncapped reply.
  std::size_t maxBodyBytes = 0;
};

struct HttpResponse {
  // 0 when the request never got a reply (transport error, time-out, cancel).
  long status = 0;
  HttpParams headers;
  std::string body;
  // Empty on a reply; a readable text otherwise. Never contains the URL's query.
  std::string error;
  bool timedOut = false;
  bool cancelled = false;
  // Bytes a download() put into its file (body stays empty then); 0 otherwise.
  std::uint64_t downloadedBytes = 0;

  bool ok() const { return error.empty() && status >= 200 && status < 300; }
  std::optional<std::string> header(std::string_view name) const;  // case-insensitive
};

using HttpCompletion = std::function<void(const HttpResponse&)>;

// How much of a reply's body has come so far (HttpClient::progress).
struct HttpProgress {
  std::uint64_t received = 0;  // body bytes so far, an error page's too
  std::uint64_t expected = 0;  // the length the reply declared; 0 while unknown
};

// Identifies a request in flight, for cancel().
using HttpRequestId = std::uint64_t;

class HttpClient {
 public:
  // What a download keeps of an error status's page.
  static constexpr std::size_t kMaxErrorPageBytes = std::size_t{64} * 1024;

  virtual ~HttpClient() = default;
  // Starts the request; completion runs exactly once on the main queue.
  virtual HttpRequestId send(HttpRequest request, HttpCompletion completion) = 0;
  // The completion then runs with cancelled = true (unless it already ran).
  virtual void cancel(HttpRequestId id) = 0;
  // Like send, but a 2xx reply's body goes to destination instead of into body: into a
  // temporary file beside it (created afresh, never through a symlink), renamed over
  // destination once the whole reply is in; downloadedBytes gives its size (0 for an empty
  // body, which still leaves an empty file). Any other outcome (an error status, a transport
  // error, a body past maxBodyBytes, a cancel) leaves destination as it was and no temporary
  // file; an error status's page comes in body, its first 64 KiB. destination's folder must
  // exist. The file takes destination's place on the main queue, just before the completion
  // runs with the reply: a cancel made before that always wins, so once cancel() returned
  // nothing of the download is left, and a completion that says done finds the file whole. This
  // default writes the body send() gave, on the main queue (fakes and small clients);
  // CurlHttpClient writes on its worker as the bytes arrive, never holding the body.
  virtual HttpRequestId download(HttpRequest request, std::filesystem::path destination,
                                 HttpCompletion completion);
  // How far the reply of a request in flight has come, for a caller that judges a transfer by
  // its pace; nullopt once its completion ran or was cancelled, and from a client that does not
  // tell (this default). Main queue.
  virtual std::optional<HttpProgress> progress(HttpRequestId id) const;

  // The process-wide client (a CurlHttpClient unless replaced); the caller keeps ownership
  // of a replacement. nullptr restores the default.
  static HttpClient& shared();
  static void setShared(HttpClient* client);
};

// Percent-encodes a query or form value: RFC 3986 unreserved characters are kept.
std::string percentEncode(std::string_view value);
// "a=1&b=x%20y" from pairs, each key and value percent-encoded.
std::string encodeQuery(const HttpParams& params);
// RFC 3986 reference resolution of ref against base; nullopt when either is unusable.
std::optional<std::string> resolveUrl(std::string_view base, std::string_view ref);
// redactUrl (the URL without query and fragment, for log lines) is in platform/foundation/Log.h.

}  // namespace ovra::platform
