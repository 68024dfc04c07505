// The video viewer: the stored copy first, a web video fetched into the store as it arrives
// (however long that takes while bytes keep coming; never when the answer was no video, when
// it stalled or when the screen closed first), paths given as file URLs, the save sheet and
// its toasts, the error of a video that cannot be fetched or played, and both ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "OvraClientKit/Chat/Tool/AVPlayerView/KoxAVPlayerView.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxVideoBrowserController.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/net/Http.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/net/TricklingHttp.h"
#include "tests/ui/kit-video/VideoKitFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

class HeldHttp : public platform::HttpClient {
 public:
  struct Call {
    platform::HttpRequest request;
    platform::HttpCompletion completion;
  };
  std::vector<Call> calls;
  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion c) override {
    calls.push_back({std::move(r), std::move(c)});
    return calls.size();
  }
  void cancel(platform::HttpRequestId) override {}
  void answer(std::size_t i, long status, std::string body) {
    platform::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    auto done = std::move(calls.at(i).completion);
    done(r);
  }
};

std::filesystem::path videoFolder() {
  return std::filesystem::path(NoxMediaPaths::videoPathWithFileName("any")).parent_path();
}

// Names of what is in the video folder.
std::vector<std::string> videoFolderFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(videoFolder(), ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class NoxVideoBrowserControllerTest : public test::VideoKitFixture {
 protected:
  void SetUp() override {
    VideoKitFixture::SetUp();
    platform::HttpClient::setShared(&http);
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
  }
  void TearDown() override {
    if (host->presentedViewController()) host->dismissViewController(false);
    ui.drain();
    platform::HttpClient::setShared(nullptr);
    VideoKitFixture::TearDown();
  }
  std::shared_ptr<NoxVideoBrowserController> open(const std::string& id, const std::string& path) {
    auto viewer = NoxVideoBrowserController::make(QRectF(100, 300, 60, 60), id, path);
    EXPECT_TRUE(host->presentViewController(viewer, false));
    ui.layout();
    return viewer;
  }
  bool playerReady(NoxVideoBrowserController& v) {
    return v.playerView() && v.playerView()->player() &&
           v.playerView()->player()->status() == platform::media::PlayerStatus::ReadyToPlay;
  }
  // Taps the save sheet's button of that title.
  void chooseInSheet(NoxVideoBrowserController& viewer, const QString& title) {
    auto* sheet = dynamic_cast<platform::AlertController*>(viewer.presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->preferredStyle(), platform::AlertStyle::ActionSheet);
    ui.advance(1s);
    for (platform::Button* b : sheet->actionButtons()) {
      if (b->titleForState(platform::kControlStateNormal) == title) {
        ui.tap(test::centreInWindow(b));
        ui.advance(1s);
        return;
      }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
  }
  // Whether a toast with text shows now.
  bool toastShows(const std::string& text) { return ui.dump().find(text) != std::string::npos; }

  HeldHttp http;
  std::shared_ptr<platform::ViewController> host;
};

TEST_F(NoxVideoBrowserControllerTest, PlaysTheStoredCopyWithoutAnyRequest) {
  test::ClipSpec spec;
  spec.width = 320;
  spec.height = 240;
  const std::string stored = clip(NoxMediaPaths::videoPathWithFileName("m1"), 3, spec);
  auto viewer = open("m1", "https://media.example/v/m1.mp4");
  EXPECT_TRUE(http.calls.empty());
  EXPECT_EQ(viewer->curVideoPath(), stored);
  ASSERT_NE(viewer->playerView(), nullptr);
  EXPECT_EQ(viewer->playerView()->frame(), QRectF(0, 0, 375, 812));
  EXPECT_EQ(viewer->view()->subviews().back(), viewer->downloadBtn()) << "save stays on top";
  EXPECT_EQ(viewer->downloadBtn()->frame(), QRectF(315, 752, 40, 40));
  EXPECT_EQ(viewer->startPlayerBtn()->superview(), nullptr) << "never placed";
  ASSERT_TRUE(waitFor([&] { return playerReady(*viewer); }));
  play(1200ms);
  EXPECT_TRUE(viewer->playerView()->player()->isPlaying());
  screenshot("viewer");

  // The player's back button closes the screen.
  platform::Button* back = viewer->playerView()->backButton();
  ui.tap(test::centreInWindow(back));
  ui.advance(1s);
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(NoxVideoBrowserControllerTest, LocalPathsAndFileUrls) {
  const std::string local = clip(tempPath("local.mp4"), 1);
  const struct {
    std::string given;
    std::string played;
  } table[] = {
      {"file://" + local, local},
      {local, local},
      {"ab.mp4", ""},  // six characters or fewer: nothing playable
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.given);
    auto viewer = open("local", row.given);
    EXPECT_EQ(viewer->curVideoPath(), row.played);
    EXPECT_TRUE(http.calls.empty());
    if (row.played.empty()) {
      // The player view is there but got nothing it can play.
      ASSERT_NE(viewer->playerView(), nullptr);
      EXPECT_EQ(viewer->playerView()->player(), nullptr);
    } else {
      ASSERT_TRUE(waitFor([&] { return playerReady(*viewer); }));
    }
    viewer->closePlayerViewAction();
    ui.advance(1s);
    EXPECT_EQ(host->presentedViewController(), nullptr);
  }
}

TEST_F(NoxVideoBrowserControllerTest, DownloadsAWebVideoIntoTheStoreOnce) {
  const std::string video = clip(tempPath("web.mp4"), 1);
  const std::string bytes = test::readFile(video);
  auto viewer = open("m2", "https://media.example/v/m2.mp4");
  ASSERT_EQ(http.calls.size(), 1u);
  EXPECT_EQ(http.calls[0].request.url, "https://media.example/v/m2.mp4");
  EXPECT_EQ(http.calls[0].request.method, platform::HttpMethod::Get);
  EXPECT_TRUE(viewer->curVideoPath().empty());
  EXPECT_EQ(viewer->playerView(), nullptr);
  ASSERT_NE(viewer->imageView(), nullptr);
  EXPECT_EQ(viewer->imageView()->frame(), QRectF(375 / 2.0 - 32, 406 - 32, 64, 64));
  EXPECT_FALSE(viewer->imageView()->animationImages().empty()) << "the loading animation";

  // Saving while the video still downloads only says so.
  viewer->downloadAction();
  chooseInSheet(*viewer, QStringLiteral("保存"));
  EXPECT_TRUE(toastShows("视频下载中"));

  http.answer(0, 200, bytes);
  const std::string stored = NoxMediaPaths::videoPathWithFileName("m2");
  ASSERT_TRUE(waitFor([&] { return viewer->playerView() != nullptr; }));
  EXPECT_EQ(test::readFile(stored), bytes);
  EXPECT_EQ(viewer->curVideoPath(), stored);
  EXPECT_EQ(viewer->view()->subviews().back(), viewer->downloadBtn());
  ASSERT_TRUE(waitFor([&] { return playerReady(*viewer); }));
  EXPECT_EQ(videoFolderFiles(), std::vector<std::string>{"m2.mp4"}) << "nothing else stays";
  viewer->closePlayerViewAction();
  ui.advance(1s);

  // The next opening plays it without asking again.
  auto again = open("m2", "https://media.example/v/m2.mp4");
  EXPECT_EQ(http.calls.size(), 1u);
  EXPECT_EQ(again->curVideoPath(), stored);
}

// A video over a slow link takes as long as it takes while bytes keep coming (a 20 MB video
// on a phone network takes minutes), and is written to a file as it arrives, never held whole.
TEST_F(NoxVideoBrowserControllerTest, ASlowVideoArrivesAndPlaysWhileBytesKeepComing) {
  test::TricklingHttp trickle;
  platform::HttpClient::setShared(&trickle);
  const std::string bytes = test::readFile(clip(tempPath("slow.mp4"), 1));
  const std::string url = "https://media.example/v/slow.mp4?sign=s3cr3t";
  trickle.served[url] = {200, bytes, bytes.size() / 60 + 1};  // about a minute
  const std::string stored = NoxMediaPaths::videoPathWithFileName("slow");
  auto viewer = open("slow", url);

  play(45s, 250ms);
  EXPECT_EQ(viewer->errorLabel(), nullptr) << "still coming, past 30 s";
  EXPECT_TRUE(viewer->isDownloading());
  EXPECT_EQ(trickle.sends, 0) << "never held whole in a reply";
  const auto part = trickle.fileInFlight();
  ASSERT_TRUE(part) << "downloaded to a file";
  EXPECT_EQ(part->parent_path(), videoFolder());
  EXPECT_GT(std::filesystem::file_size(*part), bytes.size() / 2) << "written as it arrives";
  EXPECT_FALSE(test::fileExists(stored)) << "nothing under the stored name before it is whole";

  play(30s, 250ms);
  ASSERT_TRUE(waitFor([&] { return playerReady(*viewer); }));
  EXPECT_EQ(viewer->errorLabel(), nullptr);
  EXPECT_FALSE(viewer->isDownloading());
  EXPECT_EQ(viewer->curVideoPath(), stored);
  EXPECT_EQ(test::readFile(stored), bytes);
  EXPECT_EQ(videoFolderFiles(), std::vector<std::string>{"slow.mp4"});
}

// What gives no video shows the download's failure, leaves nothing in the store, and is
// fetched again at the next opening: a download that stalls (ended once nothing came for
// 30 s, however long it had been coming), an error page, an empty reply and a page that is
// no video.
TEST_F(NoxVideoBrowserControllerTest, AStalledOrUnusableDownloadFailsAndIsFetchedAgain) {
  test::TricklingHttp trickle;
  platform::HttpClient::setShared(&trickle);
  const std::string bytes = test::readFile(clip(tempPath("good.mp4"), 1));
  const std::size_t rate = bytes.size() / 60 + 1;
  struct Case {
    const char* name;
    test::TricklingHttp::Serve serve;
    std::chrono::seconds stillLoadingAt;
  };
  const Case cases[] = {
      {"stalls after 40 s", {200, bytes, rate, rate * 40}, 65s},
      {"error page", {404, "<html>not found</html>"}, 0s},
      {"server error", {503, "busy"}, 0s},
      {"empty", {200, ""}, 0s},
      {"no video", {200, "<!DOCTYPE html><html><body>请登录</body></html>"}, 0s},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "bad" + std::to_string(n++);
    const std::string url = "https://media.example/v/" + id + ".mp4";
    trickle.served[url] = c.serve;
    trickle.requests.clear();
    auto viewer = open(id, url);
    if (c.stillLoadingAt > 0s) {
      play(c.stillLoadingAt, 250ms);
      EXPECT_EQ(viewer->errorLabel(), nullptr) << "a link that stopped gets its 30 s";
    }
    play(75s, 250ms);
    ASSERT_TRUE(waitFor([&] { return viewer->errorLabel() != nullptr; }));
    EXPECT_EQ(viewer->errorLabel()->text(), QString::fromUtf8("视频下载失败"));
    EXPECT_TRUE(viewer->playerView() == nullptr || viewer->playerView()->isHidden());
    EXPECT_TRUE(videoFolderFiles().empty()) << "nothing stays";
    if (c.stillLoadingAt > 0s) screenshot("viewer-download-stalled");
    viewer->closePlayerViewAction();
    ui.advance(1s);
    viewer.reset();

    trickle.served[url] = {200, bytes};
    auto again = open(id, url);
    ASSERT_EQ(trickle.requests.size(), 2u) << "fetched again";
    play(1s, 250ms);
    ASSERT_TRUE(waitFor([&] { return playerReady(*again); }));
    EXPECT_EQ(test::readFile(NoxMediaPaths::videoPathWithFileName(id)), bytes);
    again->closePlayerViewAction();
    ui.advance(1s);
    std::filesystem::remove(NoxMediaPaths::videoPathWithFileName(id));
  }
}

// Closing the viewer while its video comes ends the download and leaves nothing behind, by
// its back button or by the screen going; the next opening fetches it again.
TEST_F(NoxVideoBrowserControllerTest, ClosingCancelsTheDownloadAndLeavesNoPartialFile) {
  test::TricklingHttp trickle;
  platform::HttpClient::setShared(&trickle);
  const std::string bytes = test::readFile(clip(tempPath("closed.mp4"), 1));
  for (const bool backButton : {true, false}) {
    SCOPED_TRACE(backButton ? "back button" : "screen released");
    const std::string id = backButton ? "closed1" : "closed2";
    const std::string url = "https://media.example/v/" + id + ".mp4";
    trickle.served[url] = {200, bytes, bytes.size() / 20 + 1};  // about 20 s
    trickle.requests.clear();
    trickle.cancels = 0;
    auto viewer = open(id, url);
    play(5s, 250ms);
    ASSERT_TRUE(trickle.fileInFlight());
    if (backButton) {
      ui.tap(test::centreInWindow(viewer->backButton()));
    } else {
      host->dismissViewController(false);
    }
    ui.advance(1s);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    viewer.reset();
    EXPECT_EQ(trickle.cancels, 1);
    EXPECT_FALSE(trickle.busy());
    play(60s, 250ms);
    EXPECT_TRUE(videoFolderFiles().empty()) << "no partial file, nothing stored";

    auto again = open(id, url);
    EXPECT_EQ(trickle.requests.size(), 2u) << "fetched again";
    again->closePlayerViewAction();
    ui.advance(1s);
  }
}

TEST_F(NoxVideoBrowserControllerTest, AnAnswerThatIsNoVideoIsNotStored) {
  auto viewer = open("m3", "https://media.example/v/m3.mp4");
  ASSERT_EQ(http.calls.size(), 1u);
  http.answer(0, 404, "<html>not found</html>");
  ui.drain();
  EXPECT_FALSE(test::fileExists(NoxMediaPaths::videoPathWithFileName("m3")));
  // The loading ends and the screen says the download failed.
  EXPECT_EQ(viewer->playerView(), nullptr);
  ASSERT_NE(viewer->errorLabel(), nullptr);
  EXPECT_EQ(viewer->errorLabel()->text(), QString::fromUtf8("视频下载失败"));
  EXPECT_TRUE(ui.dump().find("loadingView") == std::string::npos);

  // A live screen shows the player once a good answer arrives.
  viewer->closePlayerViewAction();
  ui.advance(1s);
  auto other = open("m4", "https://media.example/v/m4.mp4");
  ASSERT_EQ(http.calls.size(), 2u);
  http.answer(1, 200, test::readFile(clip(tempPath("m4.mp4"), 1)));
  ASSERT_TRUE(waitFor([&] { return other->playerView() != nullptr; }));
  EXPECT_EQ(other->curVideoPath(), NoxMediaPaths::videoPathWithFileName("m4"));
  EXPECT_EQ(other->view()->subviews().back(), other->downloadBtn());
  ASSERT_TRUE(waitFor([&] { return playerReady(*other); }));
}

// A stored copy that is no video: the screen never stays black in its playing state.
TEST_F(NoxVideoBrowserControllerTest, AnUnplayableVideoShowsItsError) {
  const std::string stored = NoxMediaPaths::videoPathWithFileName("bad");
  std::filesystem::create_directories(std::filesystem::path(stored).parent_path());
  std::ofstream(stored, std::ios::binary) << std::string(
                                                 "\0\0\0\x18"
                                                 "ftypisom",
                                                 12)
                                          << std::string(4096, '\x7f');
  auto viewer = open("bad", "https://media.example/v/bad.mp4");
  EXPECT_TRUE(http.calls.empty());
  ASSERT_TRUE(waitFor([&] { return viewer->errorLabel() != nullptr; }));
  EXPECT_EQ(viewer->errorLabel()->text(), QString::fromUtf8("视频无法播放"));
  ASSERT_NE(viewer->playerView(), nullptr);
  EXPECT_TRUE(viewer->playerView()->isHidden()) << "no black player with its controls";
  EXPECT_FALSE(viewer->backButton()->isHidden());
  EXPECT_TRUE(viewer->downloadBtn()->isHidden()) << "nothing to save";
  screenshot("viewer-error");
  const std::string shown = ui.dump();
  EXPECT_NE(shown.find("视频无法播放"), std::string::npos) << shown;

  // The way back still closes the screen.
  platform::Button* back = viewer->backButton();
  ui.tap(test::centreInWindow(back));
  ui.advance(1s);
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(NoxVideoBrowserControllerTest, SavesThePlayedVideoToTheAlbum) {
  clip(NoxMediaPaths::videoPathWithFileName("m5"), 1);
  auto viewer = open("m5", "/elsewhere/m5.mp4");
  viewer->downloadAction();
  chooseInSheet(*viewer, QStringLiteral("取消"));
  EXPECT_EQ(viewer->presentedViewController(), nullptr);
  EXPECT_FALSE(toastShows("保存视频"));

  viewer->downloadAction();
  chooseInSheet(*viewer, QStringLiteral("保存"));
  ASSERT_TRUE(waitFor([&] { return toastShows("保存视频成功"); }));
  ui.advance(2100ms);
  EXPECT_FALSE(toastShows("保存视频成功")) << "gone after 2 s";

  platform::media::MediaError failure{platform::media::MediaErrorKind::Io, "disk full"};
  viewer->savedPhotoImage(&failure);
  EXPECT_TRUE(toastShows("保存视频失败"));
}

}  // namespace
}  // namespace ovra
