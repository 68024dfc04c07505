// CurlHttpClient against in-process HTTP and HTTPS servers on free loopback ports.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include "platform/net/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/net/NetTestSupport.h"

namespace ovra::nettest {
namespace {

using platform::CurlHttpClient;
using platform::HttpBodyKind;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;

// What the server saw of the last request.
struct Seen {
  // The fields start out empty, so an empty method also tells a test that no request reached
  // /echo.
  std::string method;
  std::string contentType;
  std::string body;
  std::string header;
  // Decoded values from the query and, for a urlencoded body, from the form too: the form case
  // looks up "sign" here and in the raw body.
  std::multimap<std::string, std::string> params;
  // Multipart parts by field name. Plain fields land here as well, which is why the multipart case
  // looks up "type" and "note" among the files.
  httplib::MultipartFormDataMap files;
};

// Runs one httplib server on its own thread and gives tests the routes they need: echoes, sized
// bodies, replies that stall and requests held until told otherwise. Handlers run on the library's
// threads while the test reads from its own, so what they share sits behind mutex_. The waiting
// handlers sleep on release_, which gives the mutex up meanwhile, so other handlers and the
// getters still get in.
class Server {
 public:
  // Takes the base class, so the same routes serve plain HTTP and, when handed an SSLServer,
  // HTTPS.
  explicit Server(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    // A busy machine can leave the client's reader unscheduled for seconds: the library's
    // five-second write limit would cut a large reply short. These bounds only catch a hang.
    server_->set_read_timeout(60, 0);
    server_->set_write_timeout(60, 0);
    // One handler for the four methods, so a test tells them apart by seen().method. Each request
    // overwrites the record of the one before it.
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      seen_.method = req.method;
      seen_.contentType = req.get_header_value("Content-Type");
      seen_.body = req.body;
      seen_.header = req.get_header_value("X-Test");
      seen_.params = req.params;
      seen_.files = req.files;
      res.set_header("X-Reply", "yes");
      // Only the first 64 bytes go back, which keeps the reply small whatever the request carried.
      res.set_content("echo:" + req.body.substr(0, 64), "text/plain");
    };
    server_->Get("/echo", record);
    server_->Post("/echo", record);
    server_->Put("/echo", record);
    server_->Delete("/echo", record);
    // A reply of the size the query asks for, with or without a declared length.
    server_->Get("/big", [](const httplib::Request& req, httplib::Response& res) {
      // stoull throws when the parameter is absent, so a request for /big has to carry a size.
      const std::size_t size = std::stoull(req.get_param_value("size"));
      if (req.get_param_value("chunked") == "1") {
        // The provider is called once per chunk, after this handler has returned, so the running
        // count lives on the heap and is shared with the lambda. A plain captured value could not
        // be changed in a lambda that is not mutable.
        auto sent = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider(
            "application/octet-stream", [size, sent](std::size_t, httplib::DataSink& sink) {
              // The last chunk is cut to what remains: 200 KiB goes out as 64, 64, 64 and 8 KiB. A
              // size of 0 gives one empty chunk and then done().
              const std::string chunk(std::min<std::size_t>(64 * 1024, size - *sent), 'b');
              *sent += chunk.size();
              sink.write(chunk.data(), chunk.size());
              // done() ends a chunked body. Without it the library would ask for more and the
              // client would not learn that the reply is whole.
              if (*sent >= size) sink.done();
              return true;
            });
        return;
      }
      res.set_content(std::string(size, 'b'), "application/octet-stream");
    });
    server_->Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
      // Only size is passed on, so the target replies with a declared length even if the first
      // request asked for chunked.
      res.set_redirect("/big?size=" + req.get_param_value("size"));
      // The redirect has a body of its own, made of another letter: if a client stored or counted
      // it, the download test would find an 'r' or 4096 bytes too many.
      res.set_content(std::string(4096, 'r'), "text/plain");
    });
    server_->Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("{\"error\":\"none\"}", "application/json");
    });
    server_->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Far longer than any wait below, so only a request that ends on its own returns early.
      release_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    // A first part of the body, then nothing until released: a link that died mid-reply.
    server_->Get("/stalls", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
            // The offset counts the body bytes already written, so it is 0 on the first call and
            // 1024 on the next, which takes the waiting path below.
            if (offset == 0) return sink.write(std::string(1024, 's').data(), 1024);
            std::unique_lock lock(mutex_);
            release_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
            sink.done();
            return true;
          });
    });
    // Half of a declared length, then nothing until released.
    server_->Get("/halfway", [this](const httplib::Request& req, httplib::Response& res) {
      const std::size_t size = std::stoull(req.get_param_value("size"));
      res.set_content_provider(
          size, "application/octet-stream",
          [this, size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset < size / 2) {
              // For size 200000 the first call has offset 0 and length 200000, so min(200000,
              // 100000) sends 100000 bytes. The next call comes with offset 100000, fails the test
              // above and waits.
              const std::string half(std::min(length, size / 2 - offset), 'h');
              return sink.write(half.data(), half.size());
            }
            std::unique_lock lock(mutex_);
            release_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
            // length is what is still owed of the declared size, so once released the reply is
            // completed and matches its Content-Length.
            const std::string rest(length, 'h');
            return sink.write(rest.data(), rest.size());
          });
    });
    // A byte every 200 ms, twenty of them: slow, but never silent for long.
    server_->Get("/trickles", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
            // Each call writes one byte, so the offset is also the number of bytes sent. The first
            // goes out at once and the other nineteen wait 200 ms each, about 3.8 s in all: longer
            // than the two-second stall time of the test, though no single gap comes near it.
            if (offset >= 20) {
              sink.done();
              return true;
            }
            if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return sink.write("t", 1);
          });
    });
    // Held until released, counting the requests inside at once.
    server_->Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++heldHits_;
      // The peak is taken on entry under the lock, so a moment of excess is kept even if no test
      // looks at inside() just then.
      maxInside_ = std::max(maxInside_, ++inside_);
      // Waits on its own flag, so releaseHeld() lets these go while /slow and the stalled replies
      // stay parked. The flag stays set, and requests that enter later pass straight through.
      release_.wait_for(lock, std::chrono::seconds(20), [this] { return heldReleased_; });
      --inside_;
      res.set_content("held", "text/plain");
    });
    server_->Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      uploaded_ = req.body.size();
      // A cheap check that both ends of the body came through, the sender having marked them with
      // 'A' and 'Z'. The size test keeps front() and back() off an empty body.
      uploadIntact_ = req.body.size() > 2 && req.body.front() == 'A' && req.body.back() == 'Z';
      res.set_content("ok", "text/plain");
    });
    // The system picks a free port, so tests running side by side do not clash. The port has to be
    // known before the constructor returns, as url() builds on it.
    port_ = server_->bind_to_any_port("127.0.0.1");
    // Started last, when the routes are registered. thread_ is declared ahead of the mutex and the
    // flags, but assigning it in the constructor's body means they are all built before a handler
    // can touch them.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Bound already, so connections queue until listen_after_bind() accepts them.
  }
  // The order matters: the flags are set and the waiters woken first, because the listening thread
  // cannot finish while handlers are still parked, and join() would then sit out their full waits.
  ~Server() {
    {
      // Set under the mutex so that a handler between testing its flag and going to sleep cannot
      // miss the wake-up.
      std::lock_guard lock(mutex_);
      released_ = true;
      heldReleased_ = true;
    }
    release_.notify_all();
    server_->stop();
    thread_.join();
  }

  int port() const { return port_; }
  // Returns a copy made under the lock, so a later request cannot change what the test is looking
  // at.
  Seen seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void releaseHeld() {
    {
      std::lock_guard lock(mutex_);
      heldReleased_ = true;
    }
    release_.notify_all();
  }
  int inside() {
    std::lock_guard lock(mutex_);
    return inside_;
  }
  int maxInside() {
    std::lock_guard lock(mutex_);
    return maxInside_;
  }
  int heldHits() {
    std::lock_guard lock(mutex_);
    return heldHits_;
  }
  // The size of the last upload, or 0 if its first or last byte was wrong, so one comparison with
  // the sent size checks both.
  std::size_t uploaded() {
    std::lock_guard lock(mutex_);
    return uploadIntact_ ? uploaded_ : 0;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  // Shared by both flags below. Waking all waiters is harmless to those whose own flag is not set:
  // their predicate sends them back to sleep.
  std::condition_variable release_;
  bool released_ = false;
  bool heldReleased_ = false;
  int inside_ = 0;
  int maxInside_ = 0;
  // Counts every entry, unlike inside_, which falls again. It shows whether a cancelled request
  // ever got as far as the server.
  int heldHits_ = 0;
  Seen seen_;
  std::size_t uploaded_ = 0;
  bool uploadIntact_ = false;
};

// Gives each test a new plain HTTP server and a client with default settings. Completions run on
// the main queue, which is the test's own thread, so the counters and replies they write need no
// lock.
class CurlHttpClientTest : public RealMainQueueTest {
 protected:
  void SetUp() override { server_ = std::make_unique<Server>(std::make_unique<httplib::Server>()); }

  std::string url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
  }

  // Sends and waits for the one completion; fails the test if none or more than one came.
  HttpResponse roundTrip(CurlHttpClient& client, HttpRequest request) {
    int calls = 0;
    HttpResponse reply;
    client.send(std::move(request), [&](const HttpResponse& r) {
      ++calls;
      reply = r;
      EXPECT_TRUE(platform::MainQueue::current().isMainThread());
    });
    EXPECT_TRUE(waitFor([&] { return calls > 0; }, 20s));
    // The loop above stops at the first completion. This extra time gives a wrongly repeated one
    // the chance to show up in the count.
    settle(50ms);
    EXPECT_EQ(calls, 1);
    return reply;
  }

  std::unique_ptr<Server> server_;
  // Declared after server_, so it is destroyed first, while the server is still there.
  CurlHttpClient client_;
};

TEST_F(CurlHttpClientTest, EachBodyEncodingArrivesAsSent) {
  // The length is given because the leading zero byte would otherwise end the string at once:
  // three escaped bytes and the eleven of " file bytes" make 14.
  const std::string binary("\x00\x01\xff file bytes", 14);
  // A request together with what the server must have seen of it. An empty contentTypePrefix
  // matches whatever arrived, as every string starts with the empty one.
  struct Case {
    const char* name;
    HttpRequest request;
    std::string method;
    std::string contentTypePrefix;
    std::function<void(const Seen&)> check;
  };
  auto base = [&](HttpMethod m, HttpBodyKind kind) {
    HttpRequest r;
    r.method = m;
    r.url = url("/echo");
    r.bodyKind = kind;
    r.headers = {{"X-Test", "header value"}};
    r.timeout = std::chrono::seconds(10);
    return r;
  };
  std::vector<Case> cases;
  {
    HttpRequest r = base(HttpMethod::Get, HttpBodyKind::None);
    // The value holds characters that would split or end a query if sent as they are, and one
    // outside ASCII. The empty value checks that a parameter without content is still sent.
    r.query = {{"q", "a b&c=d/é"}, {"empty", ""}};
    cases.push_back({"GET with query", r, "GET", "", [](const Seen& s) {
                       EXPECT_EQ(s.params.find("q")->second, "a b&c=d/é");
                       EXPECT_EQ(s.params.count("empty"), 1u);
                     }});
  }
  {
    HttpRequest r = base(HttpMethod::Post, HttpBodyKind::Form);
    r.form = {{"appId", "app 1"}, {"sign", "x+y/z="}};
    cases.push_back({"form", r, "POST", "application/x-www-form-urlencoded", [](const Seen& s) {
                       // The raw body pins the encoding itself: a space becomes %20 and not '+',
                       // and '+', '/' and '=' are escaped inside a value. The parameter check
                       // below then shows that the server decodes it back.
                       EXPECT_EQ(s.body, "appId=app%201&sign=x%2By%2Fz%3D");
                       EXPECT_EQ(s.params.find("sign")->second, "x+y/z=");
                     }});
  }
  {
    HttpRequest r = base(HttpMethod::Post, HttpBodyKind::Json);
    r.json = R"([{"fileId":"1","name":"图片"}])";
    // r is captured by value since it ends with this block, long before the check runs. The binary
    // cases can capture by reference because that string outlives the loop.
    cases.push_back(
        {"json", r, "POST", "application/json", [r](const Seen& s) { EXPECT_EQ(s.body, r.json); }});
  }
  {
    HttpRequest r = base(HttpMethod::Put, HttpBodyKind::Raw);
    r.raw = binary;
    r.rawContentType = "image/webp";
    cases.push_back(
        {"raw PUT", r, "PUT", "image/webp", [&](const Seen& s) { EXPECT_EQ(s.body, binary); }});
  }
  {
    HttpRequest r = base(HttpMethod::Post, HttpBodyKind::Multipart);
    r.form = {{"type", "1"}};
    // One part has a file name and a type, the other neither, and form adds a third. All three
    // must arrive as parts of one body.
    r.parts = {{"thumbnailImage", "thumbnailImage-1700000000.jpg", "image/jpg", binary},
               {"note", "", "", "plain field"}};
    cases.push_back({"multipart", r, "POST", "multipart/form-data", [&](const Seen& s) {
                       // ASSERT leaves only this lambda, which is enough to keep the find() below
                       // from being dereferenced at end().
                       ASSERT_EQ(s.files.count("thumbnailImage"), 1u);
                       const auto& f = s.files.find("thumbnailImage")->second;
                       EXPECT_EQ(f.filename, "thumbnailImage-1700000000.jpg");
                       EXPECT_EQ(f.content_type, "image/jpg");
                       EXPECT_EQ(f.content, binary);
                       ASSERT_EQ(s.files.count("type"), 1u);
                       EXPECT_EQ(s.files.find("type")->second.content, "1");
                       ASSERT_EQ(s.files.count("note"), 1u);
                       EXPECT_EQ(s.files.find("note")->second.content, "plain field");
                     }});
  }
  cases.push_back({"DELETE without body", base(HttpMethod::Delete, HttpBodyKind::None), "DELETE",
                   "", [](const Seen& s) { EXPECT_TRUE(s.body.empty()); }});

  for (Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const HttpResponse reply = roundTrip(client_, tc.request);
    ASSERT_TRUE(reply.ok()) << reply.error;
    const Seen seen = server_->seen();
    EXPECT_EQ(seen.method, tc.method);
    // Only the start is compared, as a multipart type goes on with its boundary, which differs
    // from request to request.
    EXPECT_TRUE(seen.contentType.starts_with(tc.contentTypePrefix)) << seen.contentType;
    EXPECT_EQ(seen.header, "header value");
    tc.check(seen);
  }
}

TEST_F(CurlHttpClientTest, ReplyCarriesStatusHeadersAndBody) {
  HttpRequest r;
  r.url = url("/missing");
  r.timeout = std::chrono::seconds(10);
  const HttpResponse reply = roundTrip(client_, r);
  EXPECT_EQ(reply.status, 404);
  EXPECT_FALSE(reply.ok());
  // An HTTP error status is a reply that arrived: ok() is false, yet error stays empty, which sets
  // it apart from a transfer that failed and has status 0.
  EXPECT_TRUE(reply.error.empty());
  EXPECT_EQ(reply.body, "{\"error\":\"none\"}");
  // The lower-case name finds the Content-Type header the server set, so the lookup must not
  // depend on case.
  EXPECT_EQ(reply.header("content-type").value_or(""), "application/json");
}

TEST_F(CurlHttpClientTest, RepliesPastTheCapAreRefusedWithAClearError) {
  struct Case {
    const char* name;
    std::size_t size;
    bool chunked;
    std::size_t cap;  // 0: the client's default
    bool ok;
  };
  const std::size_t mib = std::size_t{1024} * 1024;
  // The cap itself is still allowed: 1000 of 1000 passes and 1001 fails. 7 MiB passing and 9 MiB
  // failing places the default between the two. In the chunked cases no length is declared, so the
  // client can only find out by counting what arrives.
  const std::vector<Case> cases = {
      {"at the caller's cap", 1000, false, 1000, true},
      {"past the caller's cap", 1001, false, 1000, false},
      {"past the caller's cap, no length", 200 * 1024, true, 100 * 1024, false},
      {"under the default cap", 7 * mib, false, 0, true},
      {"past the default cap", 9 * mib, false, 0, false},
      {"past the default cap, no length", 9 * mib, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest r;
    r.url = url("/big");
    r.query = {{"size", std::to_string(c.size)}, {"chunked", c.chunked ? "1" : "0"}};
    r.maxBodyBytes = c.cap;
    r.timeout = std::chrono::seconds(20);
    const HttpResponse reply = roundTrip(client_, r);
    EXPECT_EQ(reply.ok(), c.ok) << reply.error;
    if (c.ok) {
      EXPECT_EQ(reply.body.size(), c.size);
    } else {
      EXPECT_NE(reply.error.find("reply larger than"), std::string::npos) << reply.error;
      // What had come before the limit was hit is dropped, so a caller cannot take a cut body for
      // a whole one.
      EXPECT_TRUE(reply.body.empty());
    }
  }
}

// Every file in dir, by name.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator's order is unspecified, and tests compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened reads as an empty string, so comparing with "earlier" or "keep"
// also fails when the file is gone.
std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 2xx body lands in the file whole (past the in-memory cap too), and every other outcome
// leaves the file that was there and no temporary file.
TEST_F(CurlHttpClientTest, DownloadsPutTheWholeBodyInTheFileOrLeaveItAsItWas) {
  // status is what the reply must report. 0 stands for a transfer ended by the client at the cap,
  // even though the server had answered 200.
  struct Case {
    const char* name;
    std::string path;
    std::size_t size;
    bool chunked;
    std::size_t cap;
    long status;
    bool stored;
  };
  const std::size_t mib = std::size_t{1024} * 1024;
  // The 20 MiB cases exceed the default limit that bodies held in memory have, and pass because
  // the caller sets 64 MiB. The empty case must still replace the earlier file, leaving one of
  // zero bytes.
  const std::vector<Case> cases = {
      {"past the in-memory cap", "/big", 20 * mib, false, 64 * mib, 200, true},
      {"past the in-memory cap, no length", "/big", 20 * mib, true, 64 * mib, 200, true},
      {"through a redirect", "/redirect", 1000, false, 64 * mib, 200, true},
      {"empty", "/big", 0, false, 1000, 200, true},
      {"past the caller's cap", "/big", 2 * mib, false, mib, 0, false},
      {"past the caller's cap, no length", "/big", 2 * mib, true, mib, 0, false},
      {"an error status", "/missing", 0, false, 64 * mib, 404, false},
  };
  const std::filesystem::path dir = freshDir("download");
  const std::filesystem::path file = dir / "media.bin";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the download begins.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "earlier";
    HttpRequest r;
    r.url = url(c.path);
    r.query = {{"size", std::to_string(c.size)}, {"chunked", c.chunked ? "1" : "0"}};
    r.maxBodyBytes = c.cap;
    r.timeout = std::chrono::seconds(60);
    int calls = 0;
    HttpResponse reply;
    client_.download(r, file, [&](const HttpResponse& got) {
      ++calls;
      reply = got;
    });
    ASSERT_TRUE(waitFor([&] { return calls > 0; }, 60s));
    EXPECT_EQ(reply.status, c.status) << reply.error;
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"media.bin"}) << "no temporary file stays";
    if (c.stored) {
      EXPECT_TRUE(reply.ok()) << reply.error;
      EXPECT_TRUE(reply.body.empty());
      EXPECT_EQ(reply.downloadedBytes, c.size);
      const std::string got = contentOf(file);
      EXPECT_EQ(got.size(), c.size);
      // /big sends nothing but 'b', so any other byte would come from the redirect's body or from
      // the earlier content.
      EXPECT_EQ(got.find_first_not_of('b'), std::string::npos);
    } else {
      EXPECT_FALSE(reply.ok());
      EXPECT_EQ(reply.downloadedBytes, 0u);
      EXPECT_EQ(contentOf(file), "earlier");
    }
    if (c.status == 404) {
      // The body of an error status is not stored but handed over in memory, so the caller can
      // still read the server's message.
      EXPECT_EQ(reply.body, "{\"error\":\"none\"}");
    }
    if (c.status == 0) {
      EXPECT_NE(reply.error.find("reply larger than"), std::string::npos);
    }
  }
}

// The file is made afresh beside its name: a symlink in its place is replaced, its target
// untouched; a folder that is not there, or a cancel, leaves nothing behind.
TEST_F(CurlHttpClientTest, ADownloadNeverWritesThroughALinkNorLeavesAPartBehind) {
  const std::filesystem::path dir = freshDir("download-safe");
  const std::filesystem::path target = dir / "target.txt";
  std::ofstream(target) << "keep";
  const std::filesystem::path link = dir / "linked.bin";
  std::filesystem::create_symlink(target, link);
  // Downloads to the given path and waits for the completion. With cancel set, the request first
  // gets 100 ms to reach the server, so that it is under way when it is cancelled.
  auto fetch = [&](const std::string& path, const std::filesystem::path& to, bool cancel) {
    HttpRequest r;
    r.url = url(path);
    r.query = {{"size", "5000"}};
    r.maxBodyBytes = 1 << 20;
    r.timeout = std::chrono::seconds(30);
    int calls = 0;
    HttpResponse reply;
    const auto id = client_.download(r, to, [&](const HttpResponse& got) {
      ++calls;
      reply = got;
    });
    if (cancel) {
      settle(100ms);
      client_.cancel(id);
    }
    EXPECT_TRUE(waitFor([&] { return calls > 0; }, 30s));
    EXPECT_EQ(calls, 1);
    return reply;
  };

  const HttpResponse linked = fetch("/big", link, false);
  EXPECT_TRUE(linked.ok()) << linked.error;
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(contentOf(link).size(), 5000u);
  EXPECT_EQ(contentOf(target), "keep");

  const HttpResponse nowhere = fetch("/big", dir / "absent" / "x.bin", false);
  EXPECT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.error.find("download not stored"), std::string::npos) << nowhere.error;
  // The client must report the missing folder and not create it.
  EXPECT_FALSE(std::filesystem::exists(dir / "absent"));

  const HttpResponse cancelled = fetch("/slow", dir / "slow.bin", true);
  EXPECT_TRUE(cancelled.cancelled);
  // The worker drops the transfer (and its part file) once it sees the cancel.
  EXPECT_TRUE(waitFor([&] { return filesIn(dir).size() == 2; }, 20s));
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"linked.bin", "target.txt"}));
}

// A download whose whole reply is in, cancelled (or whose client goes) before its completion
// ran, leaves nothing: neither its file in the destination's place nor its temporary file. The
// file takes its place only as the completion runs, which then says done.
TEST_F(CurlHttpClientTest, ACancelBeforeTheCompletionRanLeavesNothingOfAFinishedDownload) {
  struct Case {
    const char* name;
    bool destroyClient;
  };
  const Case cases[] = {{"cancelled", false}, {"the client goes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir = freshDir(std::string("download-race-") + c.name);
    auto client = std::make_unique<CurlHttpClient>();
    HttpRequest r;
    r.url = url("/big");
    r.query = {{"size", "300000"}};
    r.maxBodyBytes = 1 << 20;
    r.timeout = std::chrono::seconds(30);
    int calls = 0;
    HttpResponse reply;
    const auto id = client->download(r, dir / "media.bin", [&](const HttpResponse& got) {
      ++calls;
      reply = got;
    });
    // The main queue is not run meanwhile: the reply is whole and the worker is done with it,
    // its answer waiting on the main queue.
    auto finishedOnTheWorker = [&] {
      const auto came = client->progress(id);
      return came && came->received == 300000u && client->inFlightCount() == 0;
    };
    // Plain sleeps, not waitFor(), which would run the main queue and with it the very completion
    // this test has to get ahead of. The bound is 3000 times 10 ms, about 30 s.
    for (int i = 0; i < 3000 && !finishedOnTheWorker(); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(finishedOnTheWorker());
    EXPECT_FALSE(std::filesystem::exists(dir / "media.bin")) << "not in place before its answer";
    if (c.destroyClient) {
      // The completion must still run after this, so it may touch only the test's locals and not
      // the client.
      client.reset();
    } else {
      client->cancel(id);
    }
    ASSERT_TRUE(waitFor([&] { return calls > 0; }, 20s));
    settle(100ms);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reply.cancelled);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{}) << "nothing of it stays";
  }

  // Not cancelled: whole, in place, when the completion says done.
  const std::filesystem::path dir = freshDir("download-race-done");
  HttpRequest r;
  r.url = url("/big");
  r.query = {{"size", "300000"}};
  r.maxBodyBytes = 1 << 20;
  std::uintmax_t sizeWhenDone = 0;
  bool done = false;
  client_.download(r, dir / "media.bin", [&](const HttpResponse& got) {
    done = got.ok();
    // Measured inside the completion, which proves the file is in its place by then and not merely
    // soon after.
    sizeWhenDone = std::filesystem::file_size(dir / "media.bin");
  });
  ASSERT_TRUE(waitFor([&] { return done; }, 20s));
  EXPECT_EQ(sizeWhenDone, 300000u);
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"media.bin"});
}

TEST_F(CurlHttpClientTest, TimeOutEndsTheRequestWithTimedOut) {
  HttpRequest r;
  r.url = url("/slow");
  // The server holds /slow for up to 60 s, so a reply within the bounds of this test can only be
  // the client's own time-out.
  r.timeout = std::chrono::milliseconds(300);
  const auto start = platform::Clock::now();
  const HttpResponse reply = roundTrip(client_, r);
  EXPECT_TRUE(reply.timedOut);
  EXPECT_EQ(reply.status, 0);
  EXPECT_FALSE(reply.error.empty());
  // Well before the slow reply would come; the bound only tells a timeout from the reply.
  EXPECT_LT(platform::Clock::now() - start, 30s);
}

// A reply that stops coming ends once it has been silent for the stall time, sent or
// downloaded, long before its time-out; one that keeps coming slowly is not cut.
TEST_F(CurlHttpClientTest, AStalledReplyEndsTimedOutAndASlowOneIsNotCut) {
  const std::filesystem::path dir = freshDir("stall");
  struct Case {
    const char* path;
    bool download;
    bool stalls;
  };
  const Case cases[] = {{"/stalls", false, true},
                        {"/stalls", true, true},
                        {"/trickles", false, false},
                        {"/trickles", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.download ? " downloaded" : " sent"));
    HttpRequest r;
    r.url = url(c.path);
    r.timeout = std::chrono::seconds(120);
    // Less than the 3.8 s that /trickles takes in all, so a limit on the total time would cut it.
    // Its gaps of 200 ms stay well below.
    r.stallTimeout = std::chrono::seconds(2);
    std::optional<HttpResponse> reply;
    auto done = [&](const HttpResponse& got) { reply = got; };
    if (c.download) {
      client_.download(r, dir / "part.bin", done);
    } else {
      client_.send(r, done);
    }
    // Far below the time-out: only a request that ends on its own stall comes back early.
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }, 60s));
    if (c.stalls) {
      EXPECT_TRUE(reply->timedOut) << reply->error;
      EXPECT_FALSE(reply->ok());
      EXPECT_EQ(filesIn(dir), std::vector<std::string>{}) << "no part of it stays";
    } else {
      EXPECT_TRUE(reply->ok()) << reply->error;
      EXPECT_EQ(c.download ? reply->downloadedBytes : reply->body.size(), 20u);
    }
    // A slow download leaves its file here, and the stalled cases expect an empty folder, so each
    // case starts from a new one whatever the order.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
}

// A reply in flight tells how much of its body came and what length it declared (none for a
// chunked one); once it ended, or was cancelled, nothing is told of it.
TEST_F(CurlHttpClientTest, ARequestInFlightTellsHowMuchOfItsBodyCame) {
  const std::filesystem::path dir = freshDir("progress");
  // expected is 0 when the server declared no length, as with the chunked /stalls.
  struct Case {
    const char* path;
    bool download;
    std::uint64_t received;
    std::uint64_t expected;
  };
  // These replies stop at a known byte and hold there, so progress can be compared exactly instead
  // of racing a moving count.
  const Case cases[] = {{"/halfway?size=200000", false, 100000, 200000},
                        {"/halfway?size=200000", true, 100000, 200000},
                        {"/stalls", true, 1024, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.download ? " downloaded" : " sent"));
    HttpRequest r;
    r.url = url(c.path);
    r.timeout = std::chrono::seconds(60);
    std::optional<HttpResponse> reply;
    auto done = [&](const HttpResponse& got) { reply = got; };
    const auto id =
        c.download ? client_.download(r, dir / "part.bin", done) : client_.send(r, done);
    // Nothing is posted while bytes come: the test looks again and again.
    auto arrived = [&] {
      const auto now = client_.progress(id);
      return now && now->received == c.received;
    };
    // Looks up to 500 times, 20 ms apart, about 10 s in all.
    for (int i = 0; i < 500 && !arrived(); ++i) settle(20ms);
    ASSERT_TRUE(arrived()) << "received "
                           << (client_.progress(id) ? client_.progress(id)->received : 0);
    EXPECT_EQ(client_.progress(id)->expected, c.expected);
    client_.cancel(id);
    // Holds as soon as cancel() returns, before the completion has run.
    EXPECT_FALSE(client_.progress(id)) << "a cancelled request tells nothing";
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
  }
  EXPECT_FALSE(client_.progress(12345)) << "an unknown request";
  HttpRequest whole;
  whole.url = url("/big?size=5000");
  const auto id = client_.send(whole, [](const HttpResponse&) {});
  // The completion does nothing here, so the end of the request is read from pendingCount().
  ASSERT_TRUE(waitFor([&] { return client_.pendingCount() == 0; }));
  EXPECT_FALSE(client_.progress(id)) << "an ended request";
}

TEST_F(CurlHttpClientTest, CancelRunsTheCompletionOnceWithCancelled) {
  HttpRequest r;
  r.url = url("/slow");
  r.timeout = std::chrono::seconds(10);
  int calls = 0;
  HttpResponse reply;
  const auto id = client_.send(r, [&](const HttpResponse& got) {
    ++calls;
    reply = got;
  });
  settle(100ms);
  client_.cancel(id);
  // The second cancel of the same id must be harmless: the count below stays at one.
  client_.cancel(id);
  // cancel() only arranges for the completion. It runs later from the main queue, so a caller may
  // cancel while holding state that its own completion changes.
  EXPECT_EQ(calls, 0);  // never re-entrant
  ASSERT_TRUE(waitFor([&] { return calls > 0; }));
  settle(200ms);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(reply.cancelled);
  EXPECT_EQ(client_.pendingCount(), 0u);
}

TEST_F(CurlHttpClientTest, DestroyingTheClientCancelsWhatIsInFlight) {
  auto client = std::make_unique<CurlHttpClient>();
  HttpRequest r;
  r.url = url("/slow");
  int calls = 0;
  bool cancelled = false;
  client->send(r, [&](const HttpResponse& got) {
    ++calls;
    cancelled = got.cancelled;
  });
  // Lets the request get under way, so that destruction meets a running transfer and not one still
  // to be started.
  settle(100ms);
  client.reset();
  // The completion is still owed once the client is gone, and it reports the cancel instead of
  // being dropped silently.
  ASSERT_TRUE(waitFor([&] { return calls > 0; }));
  settle(100ms);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(cancelled);
}

// The server accepts more connections than the bound: the client itself keeps the rest
// waiting, starts each as a slot frees, and a waiting request can be cancelled.
TEST_F(CurlHttpClientTest, TransfersInFlightStayWithinTheBound) {
  CurlHttpClient client(3);
  HttpRequest r;
  r.url = url("/held");
  r.timeout = std::chrono::seconds(30);
  int done = 0;
  int ok = 0;
  int cancelled = 0;
  std::vector<platform::HttpRequestId> ids;
  for (int i = 0; i < 10; ++i) {
    ids.push_back(client.send(r, [&](const HttpResponse& got) {
      ++done;
      if (got.ok() && got.body == "held") ++ok;
      if (got.cancelled) ++cancelled;
    }));
  }
  ASSERT_TRUE(waitFor([&] { return server_->inside() == 3; }));
  // Three inside is reached on the way to a higher number too, so the test waits on to see whether
  // a fourth comes.
  settle(300ms);
  EXPECT_EQ(server_->inside(), 3);
  EXPECT_EQ(client.inFlightCount(), 3u);
  // The last of the ten is still waiting for a slot, so it never reaches the server: nine requests
  // are answered and one is cancelled, which makes the ten completions.
  client.cancel(ids.back());
  server_->releaseHeld();
  ASSERT_TRUE(waitFor([&] { return done == 10; }));
  EXPECT_EQ(ok, 9);
  EXPECT_EQ(cancelled, 1);
  // Checked after the queue has drained, so it also covers the moments when a slot is freed and
  // taken again.
  EXPECT_EQ(server_->maxInside(), 3);
  EXPECT_EQ(server_->heldHits(), 9);
  // The worker counts a transfer out after it has posted the reply, so the count may lag
  // the last completion a little.
  EXPECT_TRUE(waitFor([&] { return client.inFlightCount() == 0u; }));
}

TEST_F(CurlHttpClientTest, RequestsThatCannotBeSentFailWithoutLeakingTheQuery) {
  struct Case {
    const char* name;
    std::function<void(HttpRequest&)> change;
  };
  const std::vector<Case> cases = {
      {"closed port", [](HttpRequest& r) { r.url = "http://127.0.0.1:1/x?sign=SECRET"; }},
      {"not a URL", [](HttpRequest& r) { r.url = "::nope?sign=SECRET"; }},
      {"file scheme", [](HttpRequest& r) { r.url = "file:///etc/passwd?sign=SECRET"; }},
      {"GET with a body",
       [](HttpRequest& r) {
         // Changes only the body: the URL still points at /echo, so the request has to fail before
         // it is sent.
         r.bodyKind = HttpBodyKind::Json;
         r.json = "{}";
       }},
      {"header injection",
       [](HttpRequest& r) {
         // Sent as it is, the line break would end this header and begin a second one.
         r.headers = {{"X-Test", "a\r\nX-Evil: 1"}};
       }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    HttpRequest r;
    r.url = url("/echo");
    // Gives the cases that keep the /echo URL a secret in their query too, so the search of the
    // error text below means something for each of them.
    r.query = {{"signature", "SECRET"}};
    r.timeout = std::chrono::seconds(5);
    tc.change(r);
    const HttpResponse reply = roundTrip(client_, r);
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.error.empty());
    EXPECT_EQ(reply.error.find("SECRET"), std::string::npos) << reply.error;
  }
  // The server is up and /echo records what it gets, so an empty method shows that none of the
  // cases was sent there, not even in part as a valid request.
  EXPECT_TRUE(server_->seen().method.empty());
}

TEST_F(CurlHttpClientTest, LargeUploadDoesNotStallTheMainQueue) {
  constexpr std::size_t kSize = 50u * 1024u * 1024u;
  HttpRequest r;
  r.method = HttpMethod::Post;
  r.url = url("/upload");
  r.bodyKind = HttpBodyKind::Raw;
  // 50 MiB of filler with marked ends, which the /upload route checks.
  r.raw.assign(kSize, 'x');
  r.raw.front() = 'A';
  r.raw.back() = 'Z';
  r.timeout = std::chrono::seconds(60);

  int ticks = 0;
  // Taken before send() is called, so time that send() itself spends on the main thread counts as
  // part of the first gap.
  auto last = platform::Clock::now();
  platform::Duration longestGap{};
  // A timer on the main queue is the probe: it should fire about every 10 ms, and whatever blocks
  // the queue shows up as a longer gap between two ticks.
  platform::Timer ticker = queue_.every(10ms, [&] {
    const auto now = platform::Clock::now();
    longestGap = std::max(longestGap, now - last);
    last = now;
    ++ticks;
  });
  bool done = false;
  HttpResponse reply;
  // Moved, so that the test does not add a 50 MiB copy on the thread it is measuring.
  client_.send(std::move(r), [&](const HttpResponse& got) {
    done = true;
    reply = got;
  });
  ASSERT_TRUE(waitFor([&] { return done; }, 60s));
  ticker.cancel();
  ASSERT_TRUE(reply.ok()) << reply.error;
  EXPECT_EQ(server_->uploaded(), kSize);
  // Without a single tick longestGap would still be zero, and the check below would pass having
  // measured nothing.
  EXPECT_GT(ticks, 0);
  EXPECT_LT(longestGap, 250ms);
}

// Runs the same routes behind TLS, with a server certificate made for the test and a second,
// unrelated CA to check against.
class CurlHttpsTest : public RealMainQueueTest {
 protected:
  void SetUp() override {
    dir_ = freshDir("https");
    // A failed ASSERT in SetUp keeps the test body from running, so the server is not used without
    // its certificate files.
    ASSERT_EQ(makeCerts("broker_make_certs", dir_), 0);
    wrongCaDir_ = freshDir("https-wrong-ca");
    ASSERT_EQ(makeCerts("broker_make_ca", wrongCaDir_), 0);
    const std::string cert = dir_ + "/server.crt";
    const std::string key = dir_ + "/server.key";
    server_ =
        std::make_unique<Server>(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
  }

  // Makes a new client for each call, so no open connection or CA setting from one case can decide
  // the next.
  HttpResponse get(const std::string& caFile, const std::string& host) {
    CurlHttpClient client;
    client.setCaFile(caFile);
    HttpRequest r;
    r.url = "https://" + host + ":" + std::to_string(server_->port()) + "/echo";
    r.timeout = std::chrono::seconds(10);
    bool done = false;
    HttpResponse reply;
    client.send(r, [&](const HttpResponse& got) {
      done = true;
      reply = got;
    });
    EXPECT_TRUE(waitFor([&] { return done; }, 20s));
    return reply;
  }

  std::string dir_;
  std::string wrongCaDir_;
  std::unique_ptr<Server> server_;
};

TEST_F(CurlHttpsTest, GeneratedCaIsTrustedAndOtherCasAreRefused) {
  struct Case {
    const char* name;
    std::string caFile;
    std::string host;
    bool ok;
  };
  // The good CA is tried with an address and with a name, as the certificate has to match the host
  // in the URL either way. An empty caFile leaves the client with the system's CAs, which do not
  // know the one made here.
  const std::vector<Case> cases = {
      {"generated CA, IP", dir_ + "/ca.crt", "127.0.0.1", true},
      {"generated CA, host name", dir_ + "/ca.crt", "localhost", true},
      {"unrelated CA", wrongCaDir_ + "/ca.crt", "127.0.0.1", false},
      {"system CAs", "", "127.0.0.1", false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const HttpResponse reply = get(tc.caFile, tc.host);
    EXPECT_EQ(reply.ok(), tc.ok) << reply.error;
    if (!tc.ok) {
      // A refused certificate ends the connection before any HTTP is exchanged, so there is no
      // status, only an error text.
      EXPECT_EQ(reply.status, 0);
      EXPECT_FALSE(reply.error.empty());
    }
  }
}

}  // namespace
}  // namespace ovra::nettest
