// Media as phones send them, against the stand-in and the real broker, every file made here:
// a 12 MiB photo and a 20 MB PNG show in their rows and in the viewer, live and from the
// history; a hundred animated pictures leave the allocator as it was once the screen closed;
// a video whose index sits at its end gets its still; a burst of large WebP pictures is
// decoded within the one decoded-picture budget.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxRemoteVideoFrame.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/media/video/VideoWriter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"
#include "tests/support/media/ImageFixtures.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_LARGE_MEDIA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OVRA_LARGE_MEDIA_SANITIZED 1
#endif
#ifdef OVRA_LARGE_MEDIA_SANITIZED
#include <sanitizer/allocator_interface.h>
#endif

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
namespace fx = test::fixtures;

// The allocator's bytes in use: what the process holds, not the pages its arenas keep.
std::int64_t heldBytes() {
#ifdef OVRA_LARGE_MEDIA_SANITIZED
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 when it cannot be read.
long statusKb(const std::string& name) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

// Starts a new peak of resident memory (VmHWM) from now.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A photo-like picture: a sky-to-ground gradient with sensor noise of the given strength.
QImage photo(int w, int h, int noise) {
  QImage image(w, h, QImage::Format_RGB32);
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const int base = 40 + 160 * y / h;
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = int(seed >> 24) % (2 * noise + 1) - noise;
      line[x] = qRgb(std::clamp(base + n, 0, 255), std::clamp(120 + x * 60 / w + n, 0, 255),
                     std::clamp(230 - base / 2 + n, 0, 255));
    }
  }
  return image;
}

// A PNG through Qt's writer at zlib's fastest level: a noisy 12-Mpx picture encodes in a
// second instead of four, and compresses hardly worse.
std::string fastPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(80);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return bytes.toStdString();
}

// An encoded picture of at least minBytes. The noise given makes it that large in one encode;
// it doubles should an encoder ever compress better.
std::string atLeast(std::size_t minBytes, int w, int h, bool png, int noise) {
  for (;; noise *= 2) {
    const QImage image = photo(w, h, noise);
    std::string bytes = png ? fastPng(image) : fx::jpeg(image, 92);
    if (bytes.size() >= minBytes || noise >= 128) return bytes;
  }
}

class ChatLargeMediaServiceTest : public test::ChatServiceFixture {
 protected:
  void SetUp() override {
    ChatServiceFixture::SetUp();
    visitor = "large-media-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::vector<std::shared_ptr<KoxMessageFrame>> rowsOf(std::string_view kind) const {
    std::vector<std::shared_ptr<KoxMessageFrame>> out;
    for (const auto& r : chat->dataSource()) {
      if (r->model()->message->type == kind) out.push_back(r);
    }
    return out;
  }
  // The row's cell once it is on screen.
  platform::TableViewCell* cellOf(const std::shared_ptr<KoxMessageFrame>& row) {
    const auto path = platform::IndexPath::forRow(indexOf(row), 0);
    chat->tableView()->scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::Middle,
                                              false);
    window->layoutIfNeeded();
    return chat->tableView()->cellForRowAtIndexPath(path);
  }
  // The picture a picture row shows, scrolled to: decoded, and not the placeholder.
  platform::Image pictureOf(const std::shared_ptr<KoxMessageFrame>& row) {
    (void)cellOf(row);
    return pictureShown(row);
  }
  // Waits until the row shows its picture, of the picture's size.
  void showsInRow(const std::shared_ptr<KoxMessageFrame>& row, QSize pixels, const char* shot) {
    ASSERT_TRUE(waitFor([&] { return !pictureOf(row).isNull(); }, 180s))
        << "the row never showed its picture";
    EXPECT_EQ(row->model()->picWidth, pixels.width());
    EXPECT_EQ(row->model()->picHeight, pixels.height());
    settle();
    // The chat may have scrolled on to newer rows meanwhile: the visitor looks back at it.
    ASSERT_TRUE(waitFor([&] {
      if (!rowInView(row)) cellOf(row);
      return rowInView(row) && !pictureOf(row).isNull();
    })) << "the row never showed whole above the input bar";
    shoot(shot);
  }
  // The same, then taps it and waits for the viewer's picture.
  void showsInRowAndViewer(const std::shared_ptr<KoxMessageFrame>& row, QSize pixels,
                           const char* shot) {
    ASSERT_NO_FATAL_FAILURE(showsInRow(row, pixels, shot));
    auto* cell = dynamic_cast<NoxChatMessageImageCell*>(cellOf(row));
    ASSERT_NE(cell, nullptr);
    tap(cell->imageBtn());
    NoxPhotoBrowserController* viewer = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
          viewer = dynamic_cast<NoxPhotoBrowserController*>(chat->presentedViewController());
          return viewer && !viewer->image().isNull();
        },
        180s))
        << "the viewer never showed the picture";
    // At the screen's size at the largest zoom, in the picture's shape.
    const QSize shown = viewer->image().firstFrame().uprightPixels().size();
    EXPECT_NEAR(double(shown.width()) / shown.height(), double(pixels.width()) / pixels.height(),
                0.01);
    EXPECT_GE(shown.width(), 2 * 750);
    settle();
    shoot((std::string(shot) + "-viewer").c_str());
    viewer->viewTap();
    ASSERT_TRUE(waitFor([&] { return chat->presentedViewController() == nullptr; }));
  }

  // Closes the chat screen and waits until it, its workers' results and what its teardown
  // posted have gone.
  void closeChat() {
    std::weak_ptr<OvraCustomerChatVC> gone = chat;
    nav->setViewControllers({}, false);
    chat.reset();
    ASSERT_TRUE(waitFor([&] { return gone.expired(); }, 30s)) << "the screen outlived its close";
    EXPECT_TRUE(platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
    settle(300ms);
  }

  std::string visitor;
};

// A phone photo past the old 8 MiB reply cap, from the history and live, and a PNG of 20 MB;
// the viewer shows each kind (it fetches the picture again, to the copy it stores).
TEST_F(ChatLargeMediaServiceTest, APhonePhotoAndALargePngShowInTheirRowsAndTheViewer) {
  const std::string jpeg = atLeast(12u << 20, 6000, 4000, false, 40);
  const std::string png = atLeast(20'000'000, 4000, 3000, true, 96);
  ASSERT_GE(jpeg.size(), 12u << 20);
  ASSERT_GE(png.size(), 20'000'000u);
  ASSERT_LE(png.size(), KoxRowLimits::kMaxMediaBytes);
  ASSERT_TRUE(putFile("large-photo", jpeg, "image/jpeg"));
  ASSERT_TRUE(putFile("large-png", png, "image/png"));

  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  // The photo is in the history before the chat opens.
  ASSERT_TRUE(agentSends(2, "", "large-photo", "IMG_0001.jpg"));
  settle(1s);
  openChat();
  ASSERT_TRUE(waitFor([&] { return !rowsOf(TypePic).empty(); }, 60s)) << "no history picture";
  ASSERT_NO_FATAL_FAILURE(
      showsInRowAndViewer(rowsOf(TypePic).front(), {6000, 4000}, "large-photo-history"));

  ASSERT_TRUE(agentSends(2, "", "large-png", "screen.png"));
  ASSERT_TRUE(waitFor([&] { return rowsOf(TypePic).size() == 2; }, 60s)) << "no live picture";
  ASSERT_NO_FATAL_FAILURE(
      showsInRowAndViewer(rowsOf(TypePic).back(), {4000, 3000}, "large-png-live"));
  ASSERT_TRUE(agentSends(2, "", "large-photo", "IMG_0002.jpg"));
  ASSERT_TRUE(waitFor([&] { return rowsOf(TypePic).size() == 3; }, 60s));
  ASSERT_NO_FATAL_FAILURE(showsInRow(rowsOf(TypePic).back(), {6000, 4000}, "large-photo-live"));
}

// Every row is scrolled into view and plays; once the screen has gone, what it decoded has
// gone too.
TEST_F(ChatLargeMediaServiceTest, AHundredAnimatedPicturesLeaveNothingBehindOnceTheChatCloses) {
  constexpr int kPictures = 100;
  for (int i = 0; i < kPictures; ++i) {
    fx::GifSpec spec{200, 200, {}, {}, 0};
    for (int c = 0; c < 8; ++c)
      spec.palette.push_back(QColor::fromHsv((i * 29 + c * 40) % 360, 200, 230));
    // A full first frame, then squares moving over it.
    spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 200, 200), (unsigned char)(i % 8), 8));
    for (int f = 1; f < 12; ++f) {
      spec.frames.push_back(fx::solidGifFrame(QRect((f * 13) % 150, (f * 7) % 150, 50, 50),
                                              (unsigned char)((f + i) % 8), 8));
    }
    ASSERT_TRUE(putFile("anim-" + std::to_string(i), fx::gif(spec), "image/gif"));
  }
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  // A first screen, opened and closed, so that what any chat leaves for good (fonts, the
  // bundle's pictures, the decoders' tables) is there before the start is read.
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  settle();
  ASSERT_NO_FATAL_FAILURE(closeChat());
  const std::int64_t start = heldBytes();

  openChat();
  for (int i = 0; i < kPictures; ++i) {
    ASSERT_TRUE(agentSends(2, "", "anim-" + std::to_string(i), "a.gif"));
  }
  ASSERT_TRUE(waitFor([&] { return rowsOf(TypePic).size() == std::size_t(kPictures); }, 120s));
  for (const auto& row : rowsOf(TypePic)) {
    ASSERT_TRUE(waitFor([&] { return !pictureOf(row).isNull(); }, 120s))
        << "row " << indexOf(row) << " never showed its picture";
  }
  settle();
  shoot("animated-pictures");
  const std::int64_t shown = heldBytes();

  ASSERT_NO_FATAL_FAILURE(closeChat());
  const std::int64_t after = heldBytes();
  std::cout << "[large-media] allocator bytes: " << (start >> 10) << " KB before, " << (shown >> 10)
            << " KB shown, " << (after >> 10) << " KB after the close" << std::endl;
  EXPECT_LE(after, start + start * 15 / 100)
      << "start " << (start >> 10) << " KB, after " << (after >> 10) << " KB";
}

// Fifty agent pictures of 2000 x 2000 WebP, twenty a second: each is kept as a still of its
// first frame, decoded out of the one decoded-picture budget, so what is decoded at once (the
// budget's own pictures with the decodes in flight) stays within it. Prints the process's
// resident memory around the burst.
TEST_F(ChatLargeMediaServiceTest, ABurstOfWebpPicturesStaysWithinTheDecodedPictureBudget) {
  constexpr int kPictures = 50;
  const std::string webp = fx::webp(photo(2000, 2000, 24), false, 80);
  for (int i = 0; i < kPictures; ++i) {
    ASSERT_TRUE(putFile("webp-" + std::to_string(i), webp, "image/webp"));
  }
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  settle();
  auto& loader = platform::media::ImageLoadingService::shared();
  const std::int64_t decodesBefore = loader.budgetedDecodes();
  loader.resetPeakHeldBytes();
  const long residentBefore = statusKb("VmRSS");
  resetPeakResident();

  for (int i = 0; i < kPictures; ++i) {
    ASSERT_TRUE(agentSends(2, "", "webp-" + std::to_string(i), "p.webp"));
    settle(50ms);
  }
  ASSERT_TRUE(waitFor([&] { return rowsOf(TypePic).size() == std::size_t(kPictures); }, 120s));
  // Every row comes into view once, as the visitor scrolls through them.
  for (const auto& row : rowsOf(TypePic)) {
    ASSERT_TRUE(waitFor([&] { return !pictureOf(row).isNull(); }, 120s))
        << "row " << indexOf(row) << " never showed its picture";
    EXPECT_EQ(row->model()->picWidth, 2000);
  }
  const long peakResident = statusKb("VmHWM");
  std::cout << "[large-media] WebP burst: resident " << residentBefore / 1024 << " MB before, peak "
            << peakResident / 1024 << " MB; decoded-picture budget "
            << (loader.memoryBudgetBytes() >> 20) << " MB, its peak with decodes in flight "
            << (loader.peakHeldBytes() >> 20) << " MB" << std::endl;
  EXPECT_EQ(loader.budgetedDecodes() - decodesBefore, kPictures)
      << "every still was decoded out of the budget";
  EXPECT_LE(loader.peakHeldBytes(), loader.memoryBudgetBytes());
  EXPECT_EQ(loader.reservedBytes(), 0u);
  settle();
  shoot("webp-burst");
  ASSERT_NO_FATAL_FAILURE(closeChat());
}

// An MP4 written with its index at the end and past the first bytes a still is read from.
TEST_F(ChatLargeMediaServiceTest, AVideoWithItsIndexAtTheEndGetsItsStill) {
  const std::filesystem::path clip = sandbox / "late-index.mp4";
  {
    platform::ManualMainQueue q;
    platform::ScopedMainQueue manual{q};
    platform::media::VideoWriterSettings settings;
    settings.width = 640;
    settings.height = 480;
    settings.expectedFrameRate = 24;
    settings.averageBitRate = 20'000'000;
    settings.maxKeyFrameInterval = 24;
    settings.optimizeForNetworkUse = false;
    auto writer = platform::media::VideoWriter::create(clip.string(), settings);
    ASSERT_TRUE(writer);
    ASSERT_TRUE((*writer)->startWriting());
    (*writer)->startSession(0);
    for (int i = 0; i < 72; ++i) {
      while (!(*writer)->isReadyForMoreVideo()) {
        ASSERT_EQ((*writer)->status(), platform::media::VideoWriter::Status::Writing);
        std::this_thread::sleep_for(2ms);
      }
      ASSERT_TRUE((*writer)->appendVideo(photo(640, 480, 60 + i % 20), double(i) / 24));
    }
    std::optional<platform::media::MediaStatus> done;
    (*writer)->finishWriting([&](const platform::media::MediaStatus& s) { done = s; });
    for (int i = 0; i < 6000 && !done; ++i) {
      q.drain();
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(done && *done);
  }
  const std::string bytes = platform::readFile(clip).valueOr("");
  const std::size_t index = bytes.find("moov");
  ASSERT_LT(index, bytes.size());
  ASSERT_GT(index, bytes.find("mdat")) << "the index sits at the end";
  ASSERT_GT(index, KoxRemoteVideoFrame::kHeadBytes) << "the index is past the first bytes";
  ASSERT_TRUE(putFile("late-index", bytes, "video/mp4"));

  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(agentSends(4, "", "late-index", "late-index.mp4"));
  ASSERT_TRUE(waitFor([&] { return !rowsOf(TypeVideo).empty(); }, 60s)) << "no video row";
  const auto row = rowsOf(TypeVideo).front();
  ASSERT_TRUE(waitFor(
      [&] {
        (void)cellOf(row);
        return row->model()->stillWidth > 0;
      },
      180s))
      << "the video row never got its still";
  // The video's shape (drawn with its badge at the screen's scale).
  EXPECT_EQ(row->model()->stillWidth * 3, row->model()->stillHeight * 4);
  settle();
  shoot("video-late-index");
}

}  // namespace
}  // namespace ovra
