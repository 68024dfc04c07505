// 200 rows of remote pictures, scrolled fast over a local HTTP server: every cell ends up with
// its own row's picture (or the placeholder when the server has none), no URL is fetched
// twice, and once the table is gone nothing more is fetched.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QImage>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

using namespace std::chrono_literals;

constexpr int kRows = 200;
constexpr double kRowHeight = 72;

bool missingOnServer(int row) { return row % 23 == 7; }  // 404
bool emptyOnServer(int row) { return row % 29 == 11; }   // 200 without a body
// Every row its own hue (47 and 360 share no factor), neighbours far apart.
QColor rowColor(int row) { return QColor::fromHsv((row * 47) % 360, 180, 220).toRgb(); }
const QColor kPlaceholder(200, 200, 200);

std::string pngOf(QColor color) {
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(color);
  return test::fixtures::png(image);
}

// Serves /img/<row>.png and counts the requests per row.
class PictureServer {
 public:
  PictureServer() {
    server_.Get(R"(/img/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      const int row = std::stoi(req.matches[1]);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[row];
      }
      if (missingOnServer(row)) {
        res.status = 404;
        return;
      }
      res.set_content(emptyOnServer(row) ? std::string() : pngOf(rowColor(row)), "image/png");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~PictureServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(int row, int signature) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/img/" + std::to_string(row) +
           ".png?sign=" + std::to_string(signature);
  }
  std::map<int, int> hits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<int, int> hits_;
};

// Counts the fetches the service starts.
class CountingHttp : public HttpClient {
 public:
  HttpRequestId send(HttpRequest request, HttpCompletion completion) override {
    ++sent;
    return inner.send(std::move(request), std::move(completion));
  }
  void cancel(HttpRequestId id) override { inner.cancel(id); }
  CurlHttpClient inner;
  std::atomic<int> sent{0};
};

class PictureCell : public TableViewCell {
 public:
  PictureCell(TableViewCellStyle style, const QString& id) : TableViewCell(style, id) {
    picture = contentView().addSubview(std::make_unique<ImageView>(QRectF(16, 8, 56, 56)));
    picture->setContentMode(ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    caption = contentView().addSubview(std::make_unique<Label>(QRectF(88, 18, 260, 36)));
  }
  ImageView* picture = nullptr;
  Label* caption = nullptr;
  int row = -1;
};

class Pictures : public TableViewDataSource, public TableViewDelegate {
 public:
  Pictures(ImageLoadingService& service, PictureServer& server)
      : service(service), server(server) {}
  int numberOfRowsInSection(TableView&, int) override { return kRows; }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                       const IndexPath& path) override {
    auto cell = table.dequeueReusableCell<PictureCell>("picture", path);
    cell->row = path.row;
    cell->caption->setText(QString("第 %1 行").arg(path.row));
    // A fresh signature every time, as signed URLs have; the key stays the row's.
    service.setImage(*cell->picture, server.url(path.row, ++signatures),
                     "row/" + std::to_string(path.row), Image::filled(kPlaceholder, {56, 56}));
    return cell;
  }
  double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return kRowHeight; }

  ImageLoadingService& service;
  PictureServer& server;
  int signatures = 0;
};

class RemoteImageTableTest : public ::testing::Test {
 protected:
  RemoteImageTableTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("media-image-table-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    ImageLoadingService::Options options;
    options.diskDirectory = dir_;
    service_ = std::make_unique<ImageLoadingService>(http_, options);
    pictures_ = std::make_unique<Pictures>(*service_, server_);
    table_ = ui_.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 812)));
    table_->registerClass<PictureCell>("picture");
    table_->setDataSource(pictures_.get());
    table_->setDelegate(pictures_.get());
    ui_.layout();
  }
  ~RemoteImageTableTest() override {
    if (table_) table_->removeFromSuperview();
    ui_.drain();
    std::filesystem::remove_all(dir_);
  }

  // Real replies arrive from curl's thread: run the main queue while they come in.
  bool settle(const std::function<bool()>& done) { return ui_.pumpUntil(done); }

  std::vector<PictureCell*> visibleCells() {
    std::vector<PictureCell*> cells;
    for (const IndexPath& path : table_->indexPathsForVisibleRows()) {
      cells.push_back(static_cast<PictureCell*>(table_->cellForRowAtIndexPath(path)));
    }
    return cells;
  }

  static QColor expectedColor(int row) {
    return missingOnServer(row) || emptyOnServer(row) ? kPlaceholder : rowColor(row);
  }
  static QColor shownColor(const PictureCell& cell) {
    const Image& image = cell.picture->image();
    return image.isNull() ? QColor() : image.pixels().pixelColor(2, 2);
  }
  bool allVisibleShowTheirRow() {
    for (PictureCell* cell : visibleCells()) {
      if (shownColor(*cell).rgb() != expectedColor(cell->row).rgb()) return false;
    }
    return true;
  }

  void flingTo(double y) {
    const double maxY = kRows * kRowHeight - table_->bounds().height();
    for (double at = table_->contentOffset().y(); std::abs(at - y) > 1;) {
      at = y > at ? std::min(y, at + 350) : std::max(y, at - 350);
      table_->setContentOffset({0, std::clamp(at, 0.0, maxY)});
      ui_.layout();
      ui_.advance(16ms);
    }
  }

  void expectNoRowFetchedTwice() {
    for (const auto& [row, count] : server_.hits()) EXPECT_LE(count, 1) << "row " << row;
  }

  test::UiTestDriver ui_;
  PictureServer server_;
  CountingHttp http_;
  std::filesystem::path dir_;
  std::unique_ptr<ImageLoadingService> service_;
  std::unique_ptr<Pictures> pictures_;
  TableView* table_ = nullptr;
};

TEST_F(RemoteImageTableTest, FastScrollEndsWithEveryCellShowingItsOwnRow) {
  flingTo(kRows * kRowHeight);  // to the bottom without waiting for anything
  EXPECT_TRUE(settle([&] { return allVisibleShowTheirRow(); }));
  for (PictureCell* cell : visibleCells()) {
    EXPECT_EQ(shownColor(*cell).name().toStdString(), expectedColor(cell->row).name().toStdString())
        << "row " << cell->row;
    EXPECT_EQ(server_.hits()[cell->row], 1) << "row " << cell->row;
  }
  expectNoRowFetchedTwice();

  flingTo(0);  // and back up, over rows that were fetched, dropped or failed
  ASSERT_TRUE(settle([&] { return allVisibleShowTheirRow(); }));
  expectNoRowFetchedTwice();
  const std::vector<PictureCell*> top = visibleCells();
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front()->row, 0);
  QDir().mkpath(OVRA_SCREENS_DIR);
  EXPECT_TRUE(ui_.savePng(QString(OVRA_SCREENS_DIR) + "/remote-images.png"));
}

TEST_F(RemoteImageTableTest, NothingIsFetchedAfterTheTableIsGone) {
  flingTo(100 * kRowHeight);  // leaves fetches queued behind the few in flight
  ui_.drain();
  // Gone now, not at the end of this turn: a reply or disk miss already queued would
  // otherwise still find its cell alive and start the next fetch.
  table_->takeFromSuperview().reset();
  table_ = nullptr;
  const int sentAtRemoval = http_.sent.load();
  EXPECT_GT(pictures_->signatures, sentAtRemoval);  // some loads were still waiting
  // Every request already sent completes and what it posted lands: a fetch started after the
  // removal would have been sent by then, however slow the machine. Then a short pause for
  // anything still on its way.
  ASSERT_TRUE(settle([&] { return ui_.settle() && http_.inner.pendingCount() == 0; }));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(ui_.settle());
  EXPECT_EQ(http_.sent.load(), sentAtRemoval);
  int served = 0;
  for (const auto& [row, count] : server_.hits()) served += count;
  EXPECT_LE(served, sentAtRemoval);
  expectNoRowFetchedTwice();
}

}  // namespace
}  // namespace ovra::platform::media
