#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/media/image/AnimatedImagePlayer.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/net/TricklingHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/media-image/FailingAllocation.h"

namespace ovra::platform::media {
namespace {

namespace fx = test::fixtures;
using namespace std::chrono_literals;

// Records requests; the test answers them, and answers reach the main queue like curl's.
class FakeHttp : public HttpClient {
 public:
  struct Pending {
    HttpRequest request;
    HttpCompletion completion;
  };
  HttpRequestId send(HttpRequest request, HttpCompletion completion) override {
    pending.push_back({std::move(request), std::move(completion)});
    urls.push_back(pending.back().request.url);
    return urls.size();
  }
  void cancel(HttpRequestId) override {}

  void answer(std::size_t index, long status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    auto completion = std::move(pending.at(index).completion);
    MainQueue::current().post([completion, response] { completion(response); });
  }
  void fail(std::size_t index) {
    HttpResponse response;
    response.error = "connection refused";
    auto completion = std::move(pending.at(index).completion);
    MainQueue::current().post([completion, response] { completion(response); });
  }

  std::vector<Pending> pending;
  std::vector<std::string> urls;
};

std::string solidPng(QColor color) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(color);
  return fx::png(image);
}

QColor shown(const ImageView& view) {
  return view.image().isNull() ? QColor() : view.image().pixels().pixelColor(1, 1);
}

class ImageLoadingServiceTest : public ::testing::Test {
 protected:
  ImageLoadingServiceTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("media-image-loader-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    placeholder_ = Image::filled(QColor(128, 128, 128), QSizeF(8, 8));
  }
  ~ImageLoadingServiceTest() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<ImageLoadingService> makeService(int concurrent = 4) {
    ImageLoadingService::Options options;
    options.diskDirectory = dir_;
    options.maxConcurrentFetches = concurrent;
    return std::make_unique<ImageLoadingService>(http_, options);
  }

  // Until pred() holds; the real-time bound only catches a hang (decodes under the sanitizer
  // on a busy machine take seconds).
  bool pump(const std::function<bool()>& pred) { return ui_.pumpUntil(pred); }
  // Lets workers (disk reads, decodes) finish and their results land.
  void settle() { EXPECT_TRUE(ui_.settle()); }

  // Finished cache files (written atomically: a temp file first, then renamed).
  int cachedFiles() const {
    int n = 0;
    if (!std::filesystem::exists(dir_)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      n += e.path().extension() == ".img" ? 1 : 0;
    }
    return n;
  }

  ImageView* addView() {
    return ui_.root().addSubview(std::make_unique<ImageView>(QRectF(0, 0, 8, 8)));
  }

  test::UiTestDriver ui_;
  FakeHttp http_;
  std::filesystem::path dir_;
  Image placeholder_;
};

TEST_F(ImageLoadingServiceTest, PlaceholderFirstThenThePicture) {
  auto service = makeService();
  ImageView* view = addView();
  int done = 0;
  service->setImage(*view, "https://cdn.test/a.png?sign=1", "pic/a", placeholder_,
                    [&](const MediaExpected<AnimatedImage>& r) { done += r.ok() ? 1 : 100; });
  EXPECT_EQ(shown(*view), QColor(128, 128, 128));
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 1; }));
  EXPECT_EQ(http_.urls[0], "https://cdn.test/a.png?sign=1");
  http_.answer(0, 200, solidPng(Qt::red));
  ASSERT_TRUE(pump([&] { return done == 1; }));
  EXPECT_EQ(shown(*view), QColor(Qt::red));
}

TEST_F(ImageLoadingServiceTest, LaterContentOnTheSameViewWins) {
  auto service = makeService();
  ImageView* view = addView();
  // A load, then the caller's own setImage: the load must not overwrite it.
  service->setImage(*view, "https://cdn.test/a.png", "a", placeholder_);
  view->setImage(Image::filled(Qt::yellow, QSizeF(8, 8)));
  // A load, then a later load on the same view before the first was fetched: the first
  // is dropped and never fetched.
  ImageView* reused = addView();
  service->setImage(*reused, "https://cdn.test/b.png", "b", placeholder_);
  service->setImage(*reused, "https://cdn.test/c.png", "c", placeholder_);
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 2; }));
  settle();
  // Both disk lookups run side by side, so either key may be fetched first.
  auto sorted = http_.urls;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"https://cdn.test/a.png", "https://cdn.test/c.png"}));
  const std::size_t a = http_.urls[0] == "https://cdn.test/a.png" ? 0 : 1;
  // Once fetching, a replaced load still ends in the cache but not in the view.
  ImageView* third = addView();
  service->setImage(*third, "https://cdn.test/d.png", "d", placeholder_);
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 3; }));
  service->setImage(*third, "https://cdn.test/c.png", "c", placeholder_);
  http_.answer(1 - a, 200, solidPng(Qt::green));
  settle();
  http_.answer(a, 200, solidPng(Qt::red));
  http_.answer(2, 200, solidPng(Qt::blue));
  settle();
  EXPECT_EQ(shown(*view), QColor(Qt::yellow));
  EXPECT_EQ(shown(*reused), QColor(Qt::green));
  EXPECT_EQ(shown(*third), QColor(Qt::green));
  EXPECT_TRUE(service->cachedImage("a").has_value());
  EXPECT_TRUE(service->cachedImage("d").has_value());
  EXPECT_FALSE(service->cachedImage("b").has_value());
}

TEST_F(ImageLoadingServiceTest, OneKeyIsFetchedOnceAndKeptOnDisk) {
  auto service = makeService();
  ImageView* first = addView();
  ImageView* second = addView();
  // Two signatures of one picture: the key, not the URL, identifies it.
  service->setImage(*first, "https://cdn.test/p.png?sign=111", "pic/p", placeholder_);
  service->setImage(*second, "https://cdn.test/p.png?sign=222", "pic/p", placeholder_);
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 1; }));
  settle();
  EXPECT_EQ(http_.urls.size(), 1u);
  http_.answer(0, 200, solidPng(Qt::blue));
  ASSERT_TRUE(pump([&] { return shown(*second) == QColor(Qt::blue); }));
  EXPECT_EQ(shown(*first), QColor(Qt::blue));
  // A memory hit shows at once.
  ImageView* third = addView();
  service->setImage(*third, "https://cdn.test/p.png?sign=333", "pic/p", placeholder_);
  EXPECT_EQ(shown(*third), QColor(Qt::blue));
  // A new service (a restart) finds it on disk.
  ASSERT_TRUE(pump([&] { return cachedFiles() == 1; }));
  service.reset();
  auto restarted = makeService();
  ImageView* fourth = addView();
  restarted->setImage(*fourth, "https://cdn.test/p.png?sign=444", "pic/p", placeholder_);
  ASSERT_TRUE(pump([&] { return shown(*fourth) == QColor(Qt::blue); }));
  EXPECT_EQ(http_.urls.size(), 1u);
}

TEST_F(ImageLoadingServiceTest, FailuresLeaveThePlaceholderAndNothingOnDisk) {
  auto service = makeService();
  struct Case {
    const char* name;
    std::function<void(std::size_t)> answer;
    bool askedAgain;
  };
  const Case cases[] = {
      {"404", [&](std::size_t i) { http_.answer(i, 404, "missing"); }, false},
      {"empty body", [&](std::size_t i) { http_.answer(i, 200, ""); }, false},
      {"not an image", [&](std::size_t i) { http_.answer(i, 200, "<html>nope</html>"); }, false},
      {"no reply", [&](std::size_t i) { http_.fail(i); }, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "k" + std::to_string(n++);
    ImageView* view = addView();
    int failed = 0;
    service->setImage(*view, "http://cdn.test/" + key, key, placeholder_,
                      [&](const MediaExpected<AnimatedImage>& r) { failed += r.ok() ? 0 : 1; });
    ASSERT_TRUE(pump([&] { return http_.urls.size() == std::size_t(n); }));
    c.answer(http_.urls.size() - 1);
    ASSERT_TRUE(pump([&] { return failed == 1; }));
    EXPECT_EQ(shown(*view), QColor(128, 128, 128));
    // A definite failure is not asked again; a lost connection is.
    service->setImage(*view, "http://cdn.test/" + key, key, placeholder_);
    settle();
    EXPECT_EQ(http_.urls.size(), std::size_t(n) + (c.askedAgain ? 1 : 0));
    if (c.askedAgain) {
      http_.fail(http_.urls.size() - 1);
      settle();
      ++n;
    }
  }
  EXPECT_EQ(cachedFiles(), 0);
}

TEST_F(ImageLoadingServiceTest, OnlyWebUrlsAreFetched) {
  auto service = makeService();
  for (const char* url : {"file:///etc/passwd", "ftp://cdn.test/a.png", "/tmp/a.png", ""}) {
    ImageView* view = addView();
    bool refused = false;
    service->setImage(*view, url, "x", placeholder_, [&](const MediaExpected<AnimatedImage>& r) {
      refused = !r && r.error().kind == MediaErrorKind::Refused;
    });
    ASSERT_TRUE(pump([&] { return refused; })) << url;
    EXPECT_EQ(shown(*view), QColor(128, 128, 128));
  }
  EXPECT_TRUE(http_.urls.empty());
}

TEST_F(ImageLoadingServiceTest, NothingIsFetchedForViewsThatAreGone) {
  auto service = makeService(1);
  std::vector<ImageView*> views;
  for (const char* key : {"a", "b", "c"}) {
    views.push_back(addView());
    service->setImage(*views.back(), std::string("https://cdn.test/") + key, key, placeholder_);
  }
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 1; }));
  for (ImageView* v : views) v->removeFromSuperview();
  settle();
  http_.answer(0, 200, solidPng(Qt::red));
  settle();
  EXPECT_EQ(http_.urls.size(), 1u);
  // The fetch in flight still fills the cache (disk reads run side by side: any key may be
  // the first to miss and be fetched).
  const std::string fetched = http_.urls[0].substr(http_.urls[0].rfind('/') + 1);
  EXPECT_TRUE(service->cachedImage(fetched).has_value());
}

TEST_F(ImageLoadingServiceTest, AnimatedPicturesPlayAndUrlsStayOutOfTheLog) {
  LogCapture log;
  auto service = makeService();
  fx::GifSpec spec{4, 4, {QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 255, 0)}, {}, 0};
  spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 4, 4), 1, 10));
  spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 4, 4), 2, 10));
  ImageView* view = addView();
  ImageView* broken = addView();
  service->setImage(*view, "https://cdn.test/anim.gif?sign=topsecret1", "anim", placeholder_);
  service->setImage(*broken, "https://cdn.test/gone.gif?sign=topsecret2", "gone", placeholder_);
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 2; }));
  // Both disk lookups run side by side, so either key may be fetched first.
  const std::size_t anim = http_.urls[0].find("anim.gif") != std::string::npos ? 0 : 1;
  http_.answer(anim, 200, fx::gif(spec));
  http_.answer(1 - anim, 404, "");
  ASSERT_TRUE(pump([&] { return view->isAnimating(); }));
  EXPECT_EQ(view->animationImages().size(), 2u);
  settle();
  EXPECT_FALSE(log.contains("topsecret"));
  EXPECT_FALSE(log.contains("cdn.test"));
  EXPECT_FALSE(log.contains("gone"));
}

// A row's picture is decoded at the size its view shows (a power of two over the view's
// screen pixels); only the viewer's load asks for the picture as stored. A picture past the
// media limits is refused from its header: not one pixel decoded.
TEST_F(ImageLoadingServiceTest, PicturesDecodeAtTheSizeShownAndOversizedOnesAreRefused) {
  auto service = makeService();
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(QColor(52, 120, 246));
  const std::string bytes = fx::png(photo);
  ImageView* row = ui_.root().addSubview(std::make_unique<ImageView>(QRectF(0, 0, 100, 75)));
  int done = 0;
  service->setImage(*row, "https://cdn.test/photo.png", "photo", placeholder_,
                    [&](const MediaExpected<AnimatedImage>& r) { done += r.ok() ? 1 : 100; });
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 1; }));
  http_.answer(0, 200, bytes);
  ASSERT_TRUE(pump([&] { return done == 1; }));
  EXPECT_EQ(row->image().pixels().size(), QSize(256, 192));
  EXPECT_EQ(shown(*row), QColor(52, 120, 246));
  EXPECT_LE(service->decodedPixels(), 256 * 192);
  ASSERT_TRUE(pump([&] { return cachedFiles() == 1; }));

  std::optional<MediaExpected<AnimatedImage>> full;
  service->load("https://cdn.test/photo.png", "photo",
                [&](const MediaExpected<AnimatedImage>& r) { full = r; });
  ASSERT_TRUE(pump([&] { return full.has_value(); }));
  ASSERT_TRUE(*full);
  EXPECT_EQ((*full)->firstFrame().pixels().size(), QSize(4000, 3000));
  EXPECT_EQ(http_.urls.size(), 1u) << "the bytes came from the disk cache";

  const std::int64_t before = service->decodedPixels();
  std::optional<MediaExpected<AnimatedImage>> huge;
  service->load("https://cdn.test/huge.png", "huge", 512,
                [&](const MediaExpected<AnimatedImage>& r) { huge = r; });
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 2; }));
  http_.answer(1, 200, fx::withPngSize(solidPng(Qt::red), 50000, 50000));
  ASSERT_TRUE(pump([&] { return huge.has_value(); }));
  ASSERT_FALSE(*huge);
  EXPECT_EQ(huge->error().kind, MediaErrorKind::TooLarge);
  EXPECT_EQ(service->decodedPixels(), before);
}

// Twenty big pictures arriving at once decode two at a time, and what is kept of them stays
// within the memory budget, the least recently used leaving first.
TEST_F(ImageLoadingServiceTest, DecodesRunAFewAtATimeWithinOneMemoryBudget) {
  ImageLoadingService::Options options;
  options.diskDirectory = dir_;
  options.maxConcurrentFetches = 20;
  options.memoryBudgetBytes = 1u << 20;
  ImageLoadingService service(http_, options);
  QImage photo(1200, 900, QImage::Format_RGB32);
  photo.fill(QColor(255, 149, 0));
  const std::string bytes = fx::png(photo);
  std::vector<ImageView*> views;
  int done = 0;
  for (int i = 0; i < 20; ++i) {
    views.push_back(ui_.root().addSubview(std::make_unique<ImageView>(QRectF(0, 0, 120, 90))));
    service.setImage(*views.back(), "https://cdn.test/p" + std::to_string(i) + ".png",
                     "p" + std::to_string(i), placeholder_,
                     [&](const MediaExpected<AnimatedImage>& r) { done += r.ok() ? 1 : 100; });
  }
  ASSERT_TRUE(pump([&] { return http_.urls.size() == 20; }));
  for (int i = 0; i < 20; ++i) http_.answer(std::size_t(i), 200, bytes);
  ASSERT_TRUE(pump([&] { return done == 20; }));
  EXPECT_LE(service.peakConcurrentDecodes(), 2);
  EXPECT_LE(service.memoryBytes(), options.memoryBudgetBytes);
  for (ImageView* v : views) EXPECT_EQ(shown(*v), QColor(255, 149, 0));
  EXPECT_TRUE(service.cachedImage("p19").has_value() || service.cachedImage("p18").has_value());
  EXPECT_FALSE(service.cachedImage("p0").has_value());
}

// Downloaded files take the same path: decoded off the main queue at the view's size; a
// symlink is never followed.
TEST_F(ImageLoadingServiceTest, LocalFilesShowAtTheViewsSizeAndSymlinksAreRefused) {
  auto service = makeService();
  std::filesystem::create_directories(dir_);
  QImage photo(2000, 1000, QImage::Format_RGB32);
  photo.fill(QColor(52, 199, 89));
  const auto path = dir_ / "MyPic-1.png";
  {
    std::ofstream out(path, std::ios::binary);
    out << fx::png(photo);
  }
  std::filesystem::create_symlink(path, dir_ / "link.png");
  ImageView* row = ui_.root().addSubview(std::make_unique<ImageView>(QRectF(0, 0, 200, 100)));
  int done = 0;
  service->setImageFromFile(
      *row, path, "msg-1", placeholder_,
      [&](const MediaExpected<AnimatedImage>& r) { done += r.ok() ? 1 : 100; });
  EXPECT_EQ(shown(*row), QColor(128, 128, 128)) << "the placeholder until the worker is done";
  ASSERT_TRUE(pump([&] { return done == 1; }));
  EXPECT_EQ(row->image().pixels().size(), QSize(512, 256));
  EXPECT_EQ(shown(*row), QColor(52, 199, 89));
  EXPECT_TRUE(http_.urls.empty());

  ImageView* linked = addView();
  service->setImageFromFile(
      *linked, dir_ / "link.png", "msg-2", placeholder_,
      [&](const MediaExpected<AnimatedImage>& r) { done += r.ok() ? 1 : 100; });
  ASSERT_TRUE(pump([&] { return done == 101; }));
  EXPECT_EQ(shown(*linked), QColor(128, 128, 128));
}

// A long animation is kept as its file and plays frame by frame: the budget holds one frame
// of it, a frame is decoded just before it shows, and a hidden or gone view decodes nothing.
TEST_F(ImageLoadingServiceTest, ALongAnimationPlaysFromItsFileAFrameAtATime) {
  auto service = makeService();
  std::filesystem::create_directories(dir_);
  const std::vector<QColor> colours = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
  fx::GifSpec spec{64, 64, colours, {}, 0};
  for (int i = 0; i < 40; ++i) {
    spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 64, 64), (unsigned char)(i % 3), 10));
  }
  const auto path = dir_ / "long.gif";
  std::ofstream(path, std::ios::binary) << fx::gif(spec);
  ImageView* view = ui_.root().addSubview(std::make_unique<ImageView>(QRectF(0, 0, 64, 64)));
  int done = 0;
  service->setImageFromFile(
      *view, path, "long", placeholder_,
      [&](const MediaExpected<AnimatedImage>& r) { done += r.ok() ? 1 : 100; });
  ASSERT_TRUE(pump([&] { return done == 1; }));
  settle();
  EXPECT_EQ(shown(*view), colours[0]);
  EXPECT_FALSE(view->isAnimating()) << "no list of frames";
  EXPECT_EQ(AnimatedImagePlayer::playingCount(), 1u);
  const std::size_t frame = std::size_t(view->image().pixels().sizeInBytes());
  EXPECT_LE(service->memoryBytes(), frame) << "one frame kept, not forty";

  const std::size_t decodedBefore = AnimatedImagePlayer::framesDecoded();
  for (int i = 1; i <= 5; ++i) {
    ui_.advance(std::chrono::milliseconds(100));
    settle();
    EXPECT_EQ(AnimatedImagePlayer::frameIndexOf(*view), i);
    EXPECT_EQ(shown(*view), colours[std::size_t(i % 3)]) << i;
  }
  EXPECT_LE(AnimatedImagePlayer::framesDecoded() - decodedBefore, 6u) << "one frame ahead";

  view->setHidden(true);
  const std::size_t hiddenAt = AnimatedImagePlayer::framesDecoded();
  for (int i = 0; i < 10; ++i) {
    ui_.advance(std::chrono::milliseconds(100));
    settle();
  }
  EXPECT_LE(AnimatedImagePlayer::framesDecoded() - hiddenAt, 1u);
  EXPECT_EQ(AnimatedImagePlayer::frameIndexOf(*view), 5);
  view->setHidden(false);
  ui_.advance(std::chrono::milliseconds(300));
  settle();
  ui_.advance(std::chrono::milliseconds(100));
  settle();
  EXPECT_GT(AnimatedImagePlayer::frameIndexOf(*view), 5) << "plays again once shown";

  view->takeFromSuperview().reset();
  EXPECT_EQ(AnimatedImagePlayer::playingCount(), 0u);
}

// Holds the decodes of a test inside their work until opened, counting those inside at once.
class DecodeGate {
 public:
  int enter() {
    std::unique_lock lock(mutex_);
    const int now = ++inside_;
    most_ = std::max(most_, now);
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --inside_;
    return now;
  }
  // Closing starts a new count of the most inside at once.
  void open(bool open) {
    {
      std::lock_guard lock(mutex_);
      open_ = open;
      if (!open) most_ = inside_;
    }
    changed_.notify_all();
  }
  int inside() {
    std::lock_guard lock(mutex_);
    return inside_;
  }
  int most() {
    std::lock_guard lock(mutex_);
    return most_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int inside_ = 0;
  int most_ = 0;
};

// Decodes made beside the loads hold their bytes out of the one budget: as many start as fit
// beside each other, the kept pictures leaving to make room, the rest wait in the order
// asked; one larger than the whole budget runs alone; a cancelled one never runs, or its
// answer never comes.
TEST_F(ImageLoadingServiceTest, DecodesBesideTheLoadsWaitForRoomInTheBudget) {
  ImageLoadingService::Options options;
  options.diskDirectory = dir_;
  options.memoryBudgetBytes = 1000;
  ImageLoadingService service(http_, options);
  const Image tile = Image::filled(Qt::red, QSizeF(10, 10));  // 400 bytes decoded
  service.keepImage("a", AnimatedImage({tile}, {0.0}));
  service.keepImage("b", AnimatedImage({tile}, {0.0}));
  ASSERT_EQ(service.memoryBytes(), 800u);

  DecodeGate gate;
  std::vector<int> answered;
  auto ask = [&](std::size_t bytes, int id) {
    return service.decodeWithinBudget(
        bytes, [&gate, id] { return gate.enter() > 0 ? id : -1; },
        [&answered](int id) { answered.push_back(id); }, -1);
  };
  ask(400, 0);
  const auto running = ask(400, 1);
  ask(400, 2);
  const auto queued = ask(400, 3);
  ASSERT_TRUE(pump([&] { return gate.inside() == 2; }));
  EXPECT_EQ(service.reservedBytes(), 800u);
  EXPECT_LE(service.memoryBytes() + service.reservedBytes(), 1000u) << "kept pictures made room";
  service.cancel(running);
  service.cancel(queued);
  gate.open(true);
  ASSERT_TRUE(pump([&] { return answered.size() == 2; }));
  settle();
  // 0 and 2 may both be running once 1 ends: which answers first is the workers' affair.
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (std::vector<int>{0, 2})) << "the cancelled left out";
  EXPECT_EQ(gate.most(), 2);
  EXPECT_EQ(service.budgetedDecodes(), 3) << "the one cancelled while queued never ran";
  EXPECT_EQ(service.reservedBytes(), 0u);
  EXPECT_LE(service.peakHeldBytes(), 1000u);

  // Larger than the whole budget: alone, and what asks after it waits for it.
  gate.open(false);
  service.keepImage("c", AnimatedImage({tile}, {0.0}));
  answered.clear();
  ask(1500, 4);
  ask(100, 5);
  ASSERT_TRUE(pump([&] { return gate.inside() == 1; }));
  EXPECT_EQ(service.memoryBytes(), 0u);
  EXPECT_EQ(service.reservedBytes(), 1500u);
  gate.open(true);
  ASSERT_TRUE(pump([&] { return answered.size() == 2; }));
  EXPECT_EQ(answered, (std::vector<int>{4, 5}));
  EXPECT_EQ(gate.most(), 1) << "alone";
  EXPECT_EQ(service.peakHeldBytes(), 1500u);
}

// A decode beside the loads that throws (out of memory) gives its share of the budget back and
// answers with its failure, so the decodes asked after it run; so does one cancelled while it
// runs, without an answer; and one still running when the service goes answers nobody and
// lets go, on the main queue, of what its answer held.
TEST_F(ImageLoadingServiceTest, ABudgetedDecodeThatThrowsGivesItsShareBack) {
  ImageLoadingService::Options options;
  options.diskDirectory = dir_;
  options.memoryBudgetBytes = 64u << 20;
  auto service = std::make_unique<ImageLoadingService>(http_, options);
  DecodeGate gate;
  std::vector<std::string> answered;
  auto note = [&answered](std::string what) { answered.push_back(std::move(what)); };

  // 40 MiB that throws holds 30 MiB and 1 MiB back until it ends.
  service->decodeWithinBudget(
      40u << 20,
      [&gate]() -> int {
        gate.enter();
        throw std::bad_alloc();
      },
      [note](int r) { note("40: " + std::to_string(r)); }, -1);
  service->decodeWithinBudget(
      30u << 20,
      [&gate]() -> MediaExpected<int> {
        gate.enter();
        throw std::bad_alloc();
      },
      [note](const MediaExpected<int>& r) {
        note(std::string("30: ") +
             (!r && r.error().kind == MediaErrorKind::Internal ? "failed" : "?"));
      });
  service->decodeWithinBudget(
      1u << 20, [] { return 1; }, [note](int r) { note("1: " + std::to_string(r)); }, -1);
  ASSERT_TRUE(pump([&] { return gate.inside() == 1; }));
  EXPECT_EQ(service->reservedBytes(), 40u << 20) << "the others wait for room";
  gate.open(true);
  ASSERT_TRUE(pump([&] { return answered.size() == 3; }));
  settle();
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (std::vector<std::string>{"1: 1", "30: failed", "40: -1"}));
  EXPECT_EQ(service->reservedBytes(), 0u);

  // Cancelled while it runs, then throws: no answer, and its share comes back.
  gate.open(false);
  answered.clear();
  const auto cancelled = service->decodeWithinBudget(
      60u << 20,
      [&gate]() -> int {
        gate.enter();
        throw std::bad_alloc();
      },
      [note](int) { note("cancelled"); }, -1);
  service->decodeWithinBudget(
      60u << 20, [] { return 2; }, [note](int r) { note("after: " + std::to_string(r)); }, -1);
  ASSERT_TRUE(pump([&] { return gate.inside() == 1; }));
  service->cancel(cancelled);
  gate.open(true);
  ASSERT_TRUE(pump([&] { return answered.size() == 1; }));
  settle();
  EXPECT_EQ(answered, (std::vector<std::string>{"after: 2"}));
  EXPECT_EQ(service->reservedBytes(), 0u);

  // The service goes while a decode runs: nobody is answered, and what the answer held goes
  // on the main queue.
  gate.open(false);
  answered.clear();
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  service->decodeWithinBudget(
      1u << 20,
      [&gate]() -> int {
        gate.enter();
        throw std::bad_alloc();
      },
      [note, held](int) { note("after the service"); }, -1);
  held.reset();
  ASSERT_TRUE(pump([&] { return gate.inside() == 1; }));
  service.reset();
  gate.open(true);
  ASSERT_TRUE(pump([&] { return watch.expired(); }));
  settle();
  EXPECT_TRUE(answered.empty());
}

// A picture of noise around a colour: it keeps its bytes when encoded, so it has some to trickle.
std::string noisyPng(QColor around, int side = 48) {
  QImage image(side, side, QImage::Format_RGB32);
  std::uint32_t seed = 7;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int d = int(seed >> 28) - 8;
      image.setPixelColor(
          x, y,
          QColor(std::clamp(around.red() + d, 0, 255), std::clamp(around.green() - d, 0, 255),
                 std::clamp(around.blue() + d, 0, 255)));
    }
  }
  return fx::png(image);
}

// A load whose decode runs out of memory ends with a failure and gives its decode slot back,
// whichever way the picture comes (a local file, a fetch, the disk cache): the load after it
// decodes, and the picture is not taken as bad, so it shows the next time without a new fetch.
TEST_F(ImageLoadingServiceTest, ALoadWhoseDecodeRunsOutOfMemoryEndsAndHoldsNoSlot) {
  ImageLoadingService::Options options;
  options.diskDirectory = dir_;
  options.maxConcurrentDecodes = 1;
  ImageLoadingService service(http_, options);
  const QColor colour(40, 90, 200);
  const std::string bytes = noisyPng(colour, 1024);
  constexpr std::size_t kLarge = std::size_t{1} << 20;
  ASSERT_GT(bytes.size(), kLarge) << "read whole by the decode: one large allocation";
  std::filesystem::create_directories(dir_);
  const auto file = dir_ / "local.png";
  std::ofstream(file, std::ios::binary) << bytes;
  const std::string url = "https://cdn.test/big.png?sign=1";

  using Start = std::function<void(const ImageLoadingService::Completion&)>;
  struct Case {
    const char* name;
    Start start;
    std::size_t fetches;  // asked of the link by then
  };
  const Case cases[] = {
      {"a local file",
       [&](const ImageLoadingService::Completion& done) {
         service.loadFile(file, "local", 256, done);
       },
       0},
      {"a fetch",
       [&](const ImageLoadingService::Completion& done) {
         service.load(url, "web", 256, done);
         ASSERT_TRUE(pump([&] { return http_.pending.size() == 1; }));
         http_.answer(0, 200, bytes);
       },
       1},
      {"the disk cache",
       [&](const ImageLoadingService::Completion& done) {
         service.clearMemory();
         service.load(url, "web", 256, done);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<MediaExpected<AnimatedImage>> first;
    test::failNextLargeAllocation(kLarge);
    c.start([&](const MediaExpected<AnimatedImage>& r) { first = r; });
    ASSERT_TRUE(pump([&] { return first.has_value(); })) << "the load ends";
    EXPECT_TRUE(test::largeAllocationFailed());
    ASSERT_FALSE(*first);
    EXPECT_EQ(first->error().kind, MediaErrorKind::Internal);
    settle();

    // Not armed now: the same picture decodes in the slot the failed decode gave back.
    std::optional<MediaExpected<AnimatedImage>> again;
    ImageView* view = addView();
    const bool local = c.fetches == 0;
    if (local) {
      service.setImageFromFile(*view, file, "local", placeholder_,
                               [&](const MediaExpected<AnimatedImage>& r) { again = r; });
    } else {
      service.setImage(*view, url, "web", placeholder_,
                       [&](const MediaExpected<AnimatedImage>& r) { again = r; });
    }
    ASSERT_TRUE(pump([&] { return again.has_value(); }));
    EXPECT_TRUE(*again);
    EXPECT_TRUE(fx::near(shown(*view), colour));
    EXPECT_EQ(http_.urls.size(), c.fetches) << "not fetched again";
  }
}

// A large picture over a slow link arrives however long that takes while bytes keep coming, its
// bytes going to its cache file as they arrive, never held whole; one that stops coming ends
// once nothing came for the stall timeout, however long it had been coming, leaves nothing in
// the cache and is asked for again when a view shows it next.
TEST_F(ImageLoadingServiceTest, ASlowPictureArrivesAndAStalledOneIsAskedForAgain) {
  test::TricklingHttp slow;
  ImageLoadingService::Options options;
  options.diskDirectory = dir_;
  options.timeout = 30min;
  options.stallTimeout = 30s;
  ImageLoadingService service(slow, options);
  const QColor colour(200, 40, 40);
  const std::string bytes = noisyPng(colour);
  const std::size_t rate = bytes.size() / 60 + 1;  // about a minute
  struct Case {
    const char* name;
    test::TricklingHttp::Serve serve;
    bool arrives;
  };
  const Case cases[] = {
      {"steady for a minute", {200, bytes, rate}, true},
      {"stalls after 40 s", {200, bytes, rate, rate * 40}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "slow" + std::to_string(n++);
    const std::string url = "https://cdn.test/" + key + ".png?sign=s";
    slow.served[url] = c.serve;
    ImageView* view = addView();
    std::optional<bool> ok;
    auto done = [&](const MediaExpected<AnimatedImage>& r) { ok = r.ok(); };
    service.setImage(*view, url, key, placeholder_, done);
    settle();
    ASSERT_EQ(slow.asked(url), 1);
    ui_.advanceWithWorkers(45s, 250ms);
    EXPECT_FALSE(ok.has_value()) << "still coming, past 30 s";
    EXPECT_EQ(slow.sends, 0) << "never held whole in a reply";
    const auto part = slow.fileInFlight();
    ASSERT_TRUE(part) << "fetched to a file";
    EXPECT_EQ(part->parent_path(), dir_);
    EXPECT_GT(std::filesystem::file_size(*part), bytes.size() / 2) << "written as it arrives";
    const int cachedBefore = cachedFiles();

    ui_.advanceWithWorkers(30s, 250ms);
    ASSERT_TRUE(pump([&] { return ok.has_value(); }));
    EXPECT_EQ(*ok, c.arrives);
    EXPECT_FALSE(slow.busy());
    if (c.arrives) {
      EXPECT_TRUE(fx::near(shown(*view), colour));
      ASSERT_TRUE(pump([&] { return cachedFiles() == cachedBefore + 1; }));
      continue;
    }
    EXPECT_EQ(shown(*view), QColor(128, 128, 128));
    settle();
    EXPECT_EQ(cachedFiles(), cachedBefore) << "nothing of it stays";
    slow.served[url] = {200, bytes};
    service.setImage(*view, url, key, placeholder_);
    settle();
    ui_.advanceWithWorkers(1s, 250ms);
    ASSERT_TRUE(pump([&] { return fx::near(shown(*view), colour); }));
    EXPECT_EQ(slow.asked(url), 2) << "asked for again when shown next";
  }
}

// Several pictures come at once, so a slow one holds nothing back. Four slow ones that views
// still wait for fill the slots (the link is busy with what is on screen), but once their
// views have gone, a picture a view waits for takes the slot of one of them within seconds:
// pictures scrolled away while they trickle in never keep the avatars waiting. The others go
// on into the cache; the one let go is asked for again when a view shows it next.
TEST_F(ImageLoadingServiceTest, SlowPicturesHoldNoOtherPictureBack) {
  test::TricklingHttp http;
  ImageLoadingService::Options options;
  options.diskDirectory = dir_;
  options.maxConcurrentFetches = 4;
  options.timeout = 30min;
  ImageLoadingService service(http, options);
  const std::string slowBytes = noisyPng(QColor(40, 200, 40));
  const std::size_t rate = slowBytes.size() / 120 + 1;  // about two minutes
  auto url = [](const std::string& key) { return "https://cdn.test/" + key + ".png"; };
  std::vector<ImageView*> slowViews;
  auto askSlow = [&](const std::string& key) {
    http.served[url(key)] = {200, slowBytes, rate};
    slowViews.push_back(addView());
    service.setImage(*slowViews.back(), url(key), key, placeholder_);
  };
  auto askPlain = [&](const std::string& key, QColor colour) {
    http.served[url(key)] = {200, solidPng(colour)};
    ImageView* view = addView();
    service.setImage(*view, url(key), key, placeholder_);
    return view;
  };

  askSlow("slow0");
  settle();
  ui_.advanceWithWorkers(1s, 250ms);
  ImageView* plain = askPlain("plain", Qt::blue);
  settle();
  ui_.advanceWithWorkers(1s, 250ms);
  ASSERT_TRUE(pump([&] { return shown(*plain) == QColor(Qt::blue); }));
  EXPECT_TRUE(http.inFlight(url("slow0")));

  for (const char* key : {"slow1", "slow2", "slow3"}) askSlow(key);
  settle();
  ImageView* avatar = askPlain("avatar", Qt::red);
  settle();
  ui_.advanceWithWorkers(2s, 250ms);
  EXPECT_EQ(http.asked(url("avatar")), 0) << "four slow pictures on screen fill the slots";

  for (ImageView* v : slowViews) v->removeFromSuperview();
  settle();
  ui_.advanceWithWorkers(6s, 250ms);
  ASSERT_TRUE(pump([&] { return shown(*avatar) == QColor(Qt::red); }))
      << "not behind pictures nobody waits for";
  EXPECT_EQ(http.cancels, 1) << "one slot given up, the other fetches go on";

  ui_.advanceWithWorkers(150s, 1s);
  settle();
  std::vector<std::string> dropped;
  for (const char* key : {"slow0", "slow1", "slow2", "slow3"}) {
    if (!service.cachedImage(key)) dropped.push_back(key);
  }
  ASSERT_EQ(dropped.size(), 1u) << "the others came into the cache";
  EXPECT_EQ(http.asked(url(dropped[0])), 1);
  ImageView* again = addView();
  http.served[url(dropped[0])] = {200, slowBytes};
  service.setImage(*again, url(dropped[0]), dropped[0], placeholder_);
  settle();
  ui_.advanceWithWorkers(1s, 250ms);
  ASSERT_TRUE(pump([&] { return fx::near(shown(*again), QColor(40, 200, 40)); }));
  EXPECT_EQ(http.asked(url(dropped[0])), 2);
}

}  // namespace
}  // namespace ovra::platform::media
