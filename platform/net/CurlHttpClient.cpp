#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Expected.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/net/CurlHandles.h"

namespace ovra::platform {
namespace {

constexpr long kDefaultTimeoutMs = 60'000;
constexpr long kMaxRedirects = 10;
constexpr int kPollMs = 1000;
// Replies are held whole in memory: no REST reply of the service comes near this, and a
// larger one is refused rather than grown without bound.
constexpr std::size_t kDefaultMaxReplyBytes = 8u * 1024u * 1024u;
// Idle connections kept for reuse; with the transfers in flight this bounds the sockets.
constexpr long kMaxCachedConnections = 16;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos ||
         s.find('\0') != std::string_view::npos;
}

bool validHeaderName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c > 32 && c < 127 && c != ':';
  });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

HttpResponse errorResponse(std::string text) {
  HttpResponse r;
  r.error = std::move(text);
  return r;
}

HttpResponse cancelledResponse() {
  HttpResponse r = errorResponse("request cancelled");
  r.cancelled = true;
  return r;
}

// Builds the final URL: the caller's absolute http(s) URL with the encoded query appended.
Expected<std::string> buildUrl(const HttpRequest& request) {
  curl::Url url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0) != CURLUE_OK) {
    return makeError("invalid URL " + redactUrl(request.url));
  }
  char* scheme = nullptr;
  curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0);
  curl::String schemeOwned(scheme);
  const std::string_view s = scheme ? scheme : "";
  if (!equalsAsciiNoCase(s, "http") && !equalsAsciiNoCase(s, "https")) {
    return makeError("only http and https URLs are allowed: " + redactUrl(request.url));
  }
  if (!request.query.empty()) {
    const std::string query = encodeQuery(request.query);
    curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), CURLU_APPENDQUERY);
  }
  // The fragment is never sent.
  curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  char* out = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &out, 0) != CURLUE_OK) {
    return makeError("invalid URL " + redactUrl(request.url));
  }
  curl::String owned(out);
  return std::string(out);
}

void syncFolderOf(const std::filesystem::path& destination) {
  const std::filesystem::path folder =
      destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  (void)::fsync(dir);
  ::close(dir);
}

// A download's whole 2xx body, written and flushed, on its way to the main queue: there it
// takes its destination's place if the request is still wanted, in the same turn as its
// completion runs, so a cancel made before that always wins. Removed otherwise, also when the
// client or the main queue goes first.
class FinishedPart {
 public:
  FinishedPart(std::string temp, std::filesystem::path destination)
      : temp_(std::move(temp)), destination_(std::move(destination)) {}
  ~FinishedPart() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  FinishedPart(const FinishedPart&) = delete;
  FinishedPart& operator=(const FinishedPart&) = delete;

  // Renamed over destination; false (and removed) on failure, with errno.
  bool commit(int& error) {
    if (::rename(temp_.c_str(), destination_.c_str()) != 0) {
      error = errno;
      return false;
    }
    temp_.clear();
    return true;
  }
  const std::filesystem::path& destination() const { return destination_; }

 private:
  std::string temp_;
  std::filesystem::path destination_;
};

// The file a download's 2xx body goes to while it arrives: a temporary file beside the
// destination, handed on whole (FinishedPart) once the whole reply is in, removed otherwise.
class BodyFile {
 public:
  BodyFile() = default;
  BodyFile(const BodyFile&) = delete;
  BodyFile& operator=(const BodyFile&) = delete;
  ~BodyFile() { discard(); }

  bool isOpen() const { return fd_ >= 0; }
  int lastErrno() const { return errno_; }

  // mkostemp creates the name afresh (O_EXCL): a symlink planted there is never followed.
  bool open(const std::filesystem::path& destination) {
    const std::filesystem::path folder =
        destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");
    std::string name = (folder / ("." + destination.filename().string() + ".part-XXXXXX")).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
      errno_ = errno;
      return false;
    }
    temp_ = std::move(name);
    return true;
  }

  bool write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        errno_ = n < 0 ? errno : ENOSPC;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Flushed to disk and closed, its name handed on; nullptr (and nothing left) on failure.
  std::shared_ptr<FinishedPart> finish(const std::filesystem::path& destination) {
    if (fd_ < 0) return nullptr;
    bool ok = ::fsync(fd_) == 0;
    if (!ok) errno_ = errno;
    if (::close(fd_) != 0 && ok) {
      ok = false;
      errno_ = errno;
    }
    fd_ = -1;
    if (!ok) {
      discard();
      return nullptr;
    }
    return std::make_shared<FinishedPart>(std::exchange(temp_, std::string()), destination);
  }

  void discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

 private:
  int fd_ = -1;
  int errno_ = 0;
  std::string temp_;
};

// What the worker tells the main queue of a transfer's body as it comes.
struct ProgressCounters {
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> expected{0};
};

// One request in flight, owned by the worker thread once handed over.
struct Transfer {
  HttpRequestId id = 0;
  std::shared_ptr<ProgressCounters> progress;
  HttpRequest request;
  std::string caFile;
  std::string url;
  std::string body;
  curl::Easy easy;
  curl::Slist headerList;
  curl::Mime mime;
  HttpResponse response;
  std::size_t maxBodyBytes = 0;
  std::uint64_t received = 0;
  bool bodyTooLarge = false;
  // A download: where a 2xx body goes, and whether this reply's body goes there (known at
  // its first bytes, once the status is in).
  std::filesystem::path destination;
  BodyFile file;
  std::optional<bool> toFile;
  bool writeFailed = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    // A mime structure must outlive the easy handle that uses it.
    easy.reset();
    mime.reset();
  }

  bool isDownload() const { return !destination.empty(); }

  bool statusIs2xx() const {
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status < 300;
  }

  // A download's bytes: a 2xx body to the file, an error page's first bytes to body.
  bool keep(const char* data, std::size_t size) {
    if (!toFile) {
      toFile = statusIs2xx();
      if (*toFile && !file.open(destination)) {
        writeFailed = true;
        return false;
      }
    }
    if (*toFile) {
      if (file.write(data, size)) return true;
      writeFailed = true;
      return false;
    }
    const std::size_t room = HttpClient::kMaxErrorPageBytes -
                             std::min(response.body.size(), HttpClient::kMaxErrorPageBytes);
    response.body.append(data, std::min(room, size));
    return true;
  }
};

// libcurl hands back the pointer given as CURLOPT_WRITEDATA / CURLOPT_HEADERDATA.
size_t onBody(char* data, size_t size, size_t count, Transfer* t) {
  const std::size_t n = size * count;
  if (t->received + n > t->maxBodyBytes) {
    t->bodyTooLarge = true;
    return 0;  // libcurl ends the transfer
  }
  t->received += n;
  if (t->progress) {
    curl_off_t length = 0;
    if (curl_easy_getinfo(t->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0) {
      t->progress->expected.store(static_cast<std::uint64_t>(length), std::memory_order_relaxed);
    }
    t->progress->received.store(t->received, std::memory_order_relaxed);
  }
  if (t->isDownload()) return t->keep(data, n) ? n : 0;
  t->response.body.append(data, n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, Transfer* t) {
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line (redirect, 100 Continue): only the last reply's headers count.
    t->response.headers.clear();
    return line.size();
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    t->response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                     std::string(trim(line.substr(colon + 1))));
  }
  return line.size();
}

bool hasHeader(const HttpParams& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return equalsAsciiNoCase(h.first, name); });
}

const char* methodName(HttpMethod m) {
  switch (m) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Put:
      return "PUT";
    case HttpMethod::Delete:
      return "DELETE";
    case HttpMethod::Head:
      return "HEAD";
  }
  return "GET";
}

// Fills body/mime and returns the content type to send (empty: none or mime's own).
Expected<std::string> prepareBody(Transfer& t) {
  HttpRequest& r = t.request;
  switch (r.bodyKind) {
    case HttpBodyKind::None:
      return std::string();
    case HttpBodyKind::Form:
      t.body = encodeQuery(r.form);
      return std::string("application/x-www-form-urlencoded");
    case HttpBodyKind::Json:
      t.body = std::move(r.json);
      return std::string("application/json");
    case HttpBodyKind::Raw:
      t.body = std::move(r.raw);
      return r.rawContentType.empty() ? std::string("application/octet-stream") : r.rawContentType;
    case HttpBodyKind::Multipart:
      break;
  }
  t.mime.reset(curl_mime_init(t.easy.get()));
  if (!t.mime) return makeError("out of memory building a multipart body");
  // Form values travel as plain fields ahead of the parts, as upload endpoints expect.
  for (const auto& [name, value] : r.form) {
    curl_mimepart* part = curl_mime_addpart(t.mime.get());
    curl_mime_name(part, name.c_str());
    curl_mime_data(part, value.data(), value.size());
  }
  for (const MultipartPart& p : r.parts) {
    if (hasLineBreak(p.name) || hasLineBreak(p.fileName) || hasLineBreak(p.contentType)) {
      return makeError("multipart part name, file name or type contains a line break");
    }
    curl_mimepart* part = curl_mime_addpart(t.mime.get());
    curl_mime_name(part, p.name.c_str());
    curl_mime_data(part, p.bytes.data(), p.bytes.size());
    if (!p.fileName.empty()) {
      curl_mime_filename(part, p.fileName.c_str());
      curl_mime_type(part,
                     p.contentType.empty() ? "application/octet-stream" : p.contentType.c_str());
    } else if (!p.contentType.empty()) {
      curl_mime_type(part, p.contentType.c_str());
    }
  }
  r.parts.clear();
  return std::string();
}

// Configures the easy handle; an error when the request cannot be sent at all.
Status setUp(Transfer& t) {
  HttpRequest& r = t.request;
  auto url = buildUrl(r);
  if (!url) return url.error();
  t.url = std::move(*url);
  if ((r.method == HttpMethod::Get || r.method == HttpMethod::Head) &&
      r.bodyKind != HttpBodyKind::None) {
    return makeError(std::string(methodName(r.method)) + " request cannot carry a body");
  }
  for (const auto& [name, value] : r.headers) {
    if (!validHeaderName(name) || hasLineBreak(value)) {
      return makeError("invalid header " + (validHeaderName(name) ? name : std::string("name")));
    }
  }

  t.easy.reset(curl_easy_init());
  if (!t.easy) return makeError("cannot create a transfer");
  CURL* e = t.easy.get();
  auto contentType = prepareBody(t);
  if (!contentType) return contentType.error();
  t.maxBodyBytes = r.maxBodyBytes > 0 ? r.maxBodyBytes : kDefaultMaxReplyBytes;

  curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // An https request never goes on in clear: a 307/308 to http would resend its body.
  const bool secure =
      t.url.size() >= 8 && equalsAsciiNoCase(std::string_view(t.url).substr(0, 8), "https://");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!t.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t.caFile.c_str());
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  const long timeoutMs =
      r.timeout.count() > 0 ? static_cast<long>(r.timeout.count()) : kDefaultTimeoutMs;
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
  if (r.stallTimeout.count() > 0) {
    // Below one byte a second for the whole window is no byte at all.
    const long stallSeconds = static_cast<long>((r.stallTimeout.count() + 999) / 1000);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, stallSeconds);
  }
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  // A declared length past the cap ends the transfer before any of the body arrives.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBodyBytes));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);

  switch (r.method) {
    case HttpMethod::Get:
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Head:
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      break;
    case HttpMethod::Post:
    case HttpMethod::Put:
    case HttpMethod::Delete:
      if (t.mime) {
        curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime.get());
      } else if (r.method != HttpMethod::Delete || r.bodyKind != HttpBodyKind::None) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
      }
      if (r.method != HttpMethod::Post)
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, methodName(r.method));
      break;
  }

  curl_slist* list = nullptr;
  auto add = [&](const std::string& line) {
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
  };
  for (const auto& [name, value] : r.headers) add(name + ": " + value);
  if (!contentType->empty() && !hasHeader(r.headers, "Content-Type")) {
    add("Content-Type: " + *contentType);
  }
  // Large uploads would otherwise wait for a 100 Continue some servers never send.
  if (!hasHeader(r.headers, "Expect")) add("Expect:");
  t.headerList.reset(list);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
  return okStatus();
}

std::string transportErrorText(const Transfer& t, CURLcode code) {
  std::string text = curl_easy_strerror(code);
  std::string detail = t.errorBuffer;
  // The query may carry signatures; keep it out of the text even if curl echoes the URL.
  const auto q = t.url.find('?');
  if (q != std::string::npos && q + 1 < t.url.size()) {
    const std::string query = t.url.substr(q + 1);
    for (auto at = detail.find(query); at != std::string::npos; at = detail.find(query)) {
      detail.replace(at, query.size(), "...");
    }
  }
  if (!detail.empty() && detail != text) text += ": " + detail;
  return text + " (" + redactUrl(t.url) + ")";
}

}  // namespace

struct CurlHttpClient::Impl : std::enable_shared_from_this<CurlHttpClient::Impl> {
  mutable std::mutex mutex;
  // Completions not yet run, by request; taking one out is what makes it run once.
  std::unordered_map<HttpRequestId, HttpCompletion> completions;
  // The body counters of the same requests, gone with their completion.
  std::unordered_map<HttpRequestId, std::shared_ptr<ProgressCounters>> progress;
  std::deque<std::unique_ptr<Transfer>> incoming;
  std::vector<HttpRequestId> cancels;
  std::string caFile;
  bool stopping = false;
  std::size_t maxInFlight = CurlHttpClient::kDefaultMaxInFlight;
  std::atomic<HttpRequestId> nextId{1};
  std::atomic<std::size_t> inFlight{0};
  CURLM* multi = nullptr;
  std::thread worker;

  HttpCompletion take(HttpRequestId id) {
    std::lock_guard lock(mutex);
    auto it = completions.find(id);
    if (it == completions.end()) return {};
    HttpCompletion c = std::move(it->second);
    completions.erase(it);
    progress.erase(id);
    return c;
  }

  // Posts the reply; it runs unless the request was cancelled in the meantime. A download's
  // finished file takes its place only then, on the main queue as cancel() runs: a cancel
  // either comes first and nothing is left, or the file is whole and the reply says done.
  void deliver(HttpRequestId id, HttpResponse response,
               std::shared_ptr<FinishedPart> part = nullptr) {
    std::weak_ptr<Impl> weak = weak_from_this();
    postToMain([weak, id, response = std::move(response), part = std::move(part)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      HttpCompletion c = self->take(id);
      if (!c) return;
      if (part) placeDownload(*part, response);
      part.reset();
      c(response);
    });
  }

  static void placeDownload(FinishedPart& part, HttpResponse& response) {
    int error = 0;
    if (!part.commit(error)) {
      response.error = "download not stored: " + std::string(std::strerror(error));
      response.downloadedBytes = 0;
      Log::warning("Http", response.error);
      return;
    }
    // What the rename did reaches the disk off the main queue.
    globalQueue().async([destination = part.destination()] { syncFolderOf(destination); });
  }

  void run() {
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
    // Sent but not started: past maxInFlight a request waits here, in the order sent, and
    // its time-out counts from its start.
    std::deque<std::unique_ptr<Transfer>> waiting;
    for (;;) {
      std::vector<HttpRequestId> dropped;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        for (auto& t : incoming) waiting.push_back(std::move(t));
        incoming.clear();
        dropped.swap(cancels);
      }
      for (HttpRequestId id : dropped) {
        std::erase_if(waiting, [id](const auto& t) { return t->id == id; });
        auto it = std::find_if(active.begin(), active.end(),
                               [&](const auto& entry) { return entry.second->id == id; });
        if (it == active.end()) continue;
        curl_multi_remove_handle(multi, it->first);
        active.erase(it);
      }
      while (active.size() < maxInFlight && !waiting.empty()) {
        std::unique_ptr<Transfer> next = std::move(waiting.front());
        waiting.pop_front();
        start(std::move(next), active);
      }
      inFlight = active.size();
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      bool ended = false;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        const CURLcode code = msg->data.result;
        curl_multi_remove_handle(multi, it->first);
        finish(*it->second, code);
        active.erase(it);
        ended = true;
      }
      inFlight = active.size();
      // A slot came free: start the next waiting request without sleeping first.
      if (ended && !waiting.empty()) continue;
      curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    for (auto& [easy, t] : active) curl_multi_remove_handle(multi, easy);
  }

  void start(std::unique_ptr<Transfer> t,
             std::unordered_map<CURL*, std::unique_ptr<Transfer>>& active) {
    if (Status set = setUp(*t); !set) {
      Log::warning("Http", set.error().message);
      deliver(t->id, errorResponse(set.error().message));
      return;
    }
    CURL* easy = t->easy.get();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      deliver(t->id, errorResponse("cannot start the transfer"));
      return;
    }
    active.emplace(easy, std::move(t));
  }

  void finish(Transfer& t, CURLcode code) {
    HttpResponse response;
    std::shared_ptr<FinishedPart> part;
    if (code == CURLE_OK) {
      response = std::move(t.response);
      curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
      if (t.isDownload()) part = finishDownload(t, response);
    } else if (t.writeFailed) {
      response.error = "download not stored: " + std::string(std::strerror(t.file.lastErrno()));
      Log::warning("Http", response.error + " (" + redactUrl(t.url) + ")");
    } else if (t.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      response.error = "reply larger than " + std::to_string(t.maxBodyBytes) + " bytes refused";
      Log::warning("Http", response.error + " (" + redactUrl(t.url) + ")");
    } else {
      response.error = transportErrorText(t, code);
      response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    }
    t.file.discard();
    deliver(t.id, std::move(response), std::move(part));
  }

  // A complete 2xx reply's file, flushed, to take destination's place on the main queue; an
  // error status keeps its page.
  static std::shared_ptr<FinishedPart> finishDownload(Transfer& t, HttpResponse& response) {
    if (response.status < 200 || response.status >= 300) return nullptr;
    // An empty body wrote nothing yet: it still leaves its (empty) file.
    if (!t.file.isOpen() && !t.file.open(t.destination)) {
      response.error = "download not stored: " + std::string(std::strerror(t.file.lastErrno()));
      return nullptr;
    }
    auto part = t.file.finish(t.destination);
    if (!part) {
      response.error = "download not stored: " + std::string(std::strerror(t.file.lastErrno()));
      Log::warning("Http", response.error + " (" + redactUrl(t.url) + ")");
      return nullptr;
    }
    response.downloadedBytes = t.received;
    return part;
  }
};

CurlHttpClient::CurlHttpClient() : CurlHttpClient(kDefaultMaxInFlight) {}

CurlHttpClient::CurlHttpClient(std::size_t maxInFlight) : impl_(std::make_shared<Impl>()) {
  initCurlOnce();
  impl_->caFile = HostConfig::setting("OVRA_CA_FILE");
  impl_->maxInFlight = std::max<std::size_t>(1, maxInFlight);
  impl_->multi = curl_multi_init();
  curl_multi_setopt(impl_->multi, CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  curl_multi_wakeup(impl_->multi);
  impl_->worker.join();
  curl_multi_cleanup(impl_->multi);
  impl_->multi = nullptr;
  std::unordered_map<HttpRequestId, HttpCompletion> left;
  {
    std::lock_guard lock(impl_->mutex);
    left.swap(impl_->completions);
    impl_->progress.clear();
    impl_->incoming.clear();
  }
  for (auto& [id, completion] : left) {
    postToMain([completion = std::move(completion)] { completion(cancelledResponse()); });
  }
}

HttpRequestId CurlHttpClient::send(HttpRequest request, HttpCompletion completion) {
  return submit(std::move(request), {}, std::move(completion));
}

HttpRequestId CurlHttpClient::download(HttpRequest request, std::filesystem::path destination,
                                       HttpCompletion completion) {
  if (destination.empty() || destination.filename().empty()) {
    const HttpRequestId id = impl_->nextId.fetch_add(1);
    {
      std::lock_guard lock(impl_->mutex);
      impl_->completions.emplace(
          id, completion ? std::move(completion) : HttpCompletion([](const HttpResponse&) {}));
    }
    impl_->deliver(id, errorResponse("download without a file name"));
    return id;
  }
  return submit(std::move(request), std::move(destination), std::move(completion));
}

HttpRequestId CurlHttpClient::submit(HttpRequest request, std::filesystem::path destination,
                                     HttpCompletion completion) {
  auto t = std::make_unique<Transfer>();
  t->id = impl_->nextId.fetch_add(1);
  t->request = std::move(request);
  t->destination = std::move(destination);
  t->progress = std::make_shared<ProgressCounters>();
  const HttpRequestId id = t->id;
  {
    std::lock_guard lock(impl_->mutex);
    t->caFile = impl_->caFile;
    impl_->progress.emplace(id, t->progress);
    impl_->completions.emplace(
        id, completion ? std::move(completion) : HttpCompletion([](const HttpResponse&) {}));
    impl_->incoming.push_back(std::move(t));
  }
  curl_multi_wakeup(impl_->multi);
  return id;
}

void CurlHttpClient::cancel(HttpRequestId id) {
  HttpCompletion completion = impl_->take(id);
  if (!completion) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->cancels.push_back(id);
  }
  curl_multi_wakeup(impl_->multi);
  postToMain([completion = std::move(completion)] { completion(cancelledResponse()); });
}

void CurlHttpClient::setCaFile(std::string path) {
  std::lock_guard lock(impl_->mutex);
  impl_->caFile = std::move(path);
}

std::string CurlHttpClient::caFile() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->caFile;
}

std::optional<HttpProgress> CurlHttpClient::progress(HttpRequestId id) const {
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->progress.find(id);
  if (it == impl_->progress.end()) return std::nullopt;
  return HttpProgress{it->second->received.load(std::memory_order_relaxed),
                      it->second->expected.load(std::memory_order_relaxed)};
}

std::size_t CurlHttpClient::inFlightCount() const { return impl_->inFlight; }

std::size_t CurlHttpClient::pendingCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->completions.size();
}

}  // namespace ovra::platform
