// The download every HttpClient has by default (fakes and small clients): a 2xx body written
// to the file, an error page kept short, a file that cannot be written reported as an error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/net/Http.h"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;

// Answers every request at once with the reply it was given.
class AnsweringHttp : public HttpClient {
 public:
  HttpResponse reply;
  HttpRequestId send(HttpRequest, HttpCompletion completion) override {
    completion(reply);
    return 1;
  }
  void cancel(HttpRequestId) override {}
};

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HttpDownloadTest, TheDefaultWritesA2xxBodyAndKeepsOnlyTheStartOfAnErrorPage) {
  const fs::path dir = fs::temp_directory_path() / ("http-download-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Case {
    const char* name;
    long status;
    std::string body;
    fs::path to;
    bool stored;
    std::size_t bodyKept;
  };
  const std::string big(std::size_t{200} * 1024, 'e');
  const std::vector<Case> cases = {
      {"a picture", 200, "pixels", dir / "a.bin", true, 0},
      {"an empty reply", 204, "", dir / "b.bin", true, 0},
      {"an error page", 404, big, dir / "c.bin", false, HttpClient::kMaxErrorPageBytes},
      {"no folder", 200, "pixels", dir / "none" / "d.bin", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnsweringHttp http;
    http.reply.status = c.status;
    http.reply.body = c.body;
    HttpResponse got;
    http.download(HttpRequest{}, c.to, [&](const HttpResponse& r) { got = r; });
    EXPECT_EQ(got.ok(), c.stored) << got.error;
    EXPECT_EQ(fs::exists(c.to), c.stored);
    EXPECT_EQ(got.body.size(), c.bodyKept);
    if (c.status == 200 && !c.stored) {
      EXPECT_NE(got.error.find("download not stored"), std::string::npos) << got.error;
    }
    if (c.stored) {
      EXPECT_EQ(contentOf(c.to), c.body);
      EXPECT_EQ(got.downloadedBytes, c.body.size());
    } else {
      EXPECT_EQ(got.downloadedBytes, 0u);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ovra::platform
