// Screenshots of the legacy file rows and the audio panel, with real-looking files: a
// document list with one file chosen, file cards (one downloading), a group's file list and
// the audio panel mid-play. Each also checks one thing it shows.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/View/cell/NoxAudioView.h"
#include "OvraClientKit/Chat/View/cell/NoxDocumentCell.h"
#include "OvraClientKit/Chat/View/cell/NoxFileButton.h"
#include "OvraClientKit/Chat/View/cell/NoxGroupFileCell.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-legacy/LegacyFixtures.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using test::fileFolder;
using test::fileMessage;
using test::pixelAt;
using test::writeBytes;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace media = platform::media;

// Playback in these tests goes to a recording output instead of a sound device. The members are
// destroyed in reverse order, so the views held by ui go before the sandbox folder with the sound
// file they read.
class LegacyFileScreensTest : public ::testing::Test {
 protected:
  // The factory and the record manager are shared by the whole process, so both are set here and
  // put back in TearDown. The factory goes in first: an output made through it from then on is the
  // recording kind.
  void SetUp() override {
    media::AudioOutput::setDefaultFactory(
        [] { return std::make_unique<media::RecordingAudioOutput>(); });
    NoxRecordManager::shareManager().resetForTesting();
    ui.root().setBackgroundColor(Qt::white);
  }
  // The manager is reset and the queue drained while the recording factory is still in place, so
  // work left over from the test can't reach the default output.
  void TearDown() override {
    NoxRecordManager::shareManager().resetForTesting();
    ui.drain();
    media::AudioOutput::setDefaultFactory({});
  }
  // Runs the queue until done() holds. The result tells whether it did, so callers assert on it
  // before reading what they waited for.
  bool settle(const std::function<bool()>& done) { return test::waitUntil(ui.queue(), done); }

  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
};

TEST_F(LegacyFileScreensTest, DocumentRows) {
  const fs::path folder = fileFolder();
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"1702630001_2024年度技术服务合同（终稿）.pdf", 2457600},
      {"1702630002_产品使用说明书.docx", 845000},
      {"1702630003_第三季度报价单.xlsx", 61440},
      {"1702630004_客服通话录音-20241215.mp3", 3355443},
      {"1702630005_会议纪要.txt", 4200},
  };
  std::vector<NoxDocumentCell*> cells;
  double y = 0;
  // The file is written before the cell gets its name, because the cell looks its size up from
  // that name. The root view owns the cells; the vector keeps plain pointers, good as long as the
  // root holds them.
  for (const auto& [name, bytes] : files) {
    writeBytes(folder / name, bytes);
    auto* cell = ui.root().addSubview(std::make_unique<NoxDocumentCell>());
    cell->setFrame(QRectF(0, y, 375, 80));
    cell->setName(name);
    cells.push_back(cell);
    y += 80;
  }
  cells[1]->selectBtn()->setSelected(true);
  // Sizes arrive later through the queue, so the test waits until no label is empty.
  ASSERT_TRUE(settle([&] {
    for (auto* c : cells)
      if (c->sizeLabel()->text().isEmpty()) return false;
    return true;
  }));
  ui.layout();
  // The number and underscore in front of the stored name are not shown.
  EXPECT_EQ(cells[0]->nameLabel()->text(), QStringLiteral("2024年度技术服务合同（终稿）.pdf"));
  // 2457600 / 1024 / 1024 is 2.34, shown with one decimal.
  EXPECT_EQ(cells[0]->sizeLabel()->text(), QStringLiteral("2.3MB"));
  const QImage shot = ui.render();
  // The chosen row's circle is filled green.
  const QColor chosen =
      pixelAt(shot, cells[1]->selectBtn()->frame().center() + QPointF(0, 80) + QPointF(-6, 0));
  // The button's frame is in its cell's coordinates, so 80 is added for the second row, which
  // starts at y = 80. White and grey have equal red and green, so a lead of 40 can only come from
  // a tint.
  EXPECT_GT(chosen.green(), chosen.red() + 40);
  EXPECT_TRUE(ui.saveScreenshot("cells", "document-row"));
}

TEST_F(LegacyFileScreensTest, FileButtons) {
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  const std::vector<platform::Json> links = {
      {{"s", 2457600}, {"x", 4}, {"n", "2024年度技术服务合同（终稿）.pdf"}},
      {{"s", 845000}, {"x", 5}, {"n", "产品使用说明书.docx"}},
      {{"s", 61440}, {"x", 6}, {"n", "第三季度报价单.xlsx"}},
  };
  std::vector<NoxFileButton*> cards;
  double y = 30;
  // No file is written here: the card takes what it shows from the link, which fileMessage stores
  // as JSON text. Cards are 110 high and 130 apart, leaving gaps of 20.
  for (const auto& link : links) {
    auto model = std::make_shared<KoxMessageModel>();
    model->message = fileMessage("k", link);
    auto* card = ui.root().addSubview(std::make_unique<NoxFileButton>(QRectF(37, y, 300, 110)));
    card->setBackgroundColor(Qt::white);
    card->setCornerRadius(8);
    card->setMessageModel(model);
    cards.push_back(card);
    y += 130;
  }
  // No download runs, so the finished and the loading look are set by hand, after setMessageModel
  // has filled the cards.
  cards[0]->identLabel()->setText(QStringLiteral("已下载"));
  cards[1]->progressView()->setHidden(false);
  cards[1]->progressView()->setProgress(0.62);
  ui.layout();
  // The same 2457600 bytes read 2.3MB in a document row; the card has its own rounding, and this
  // pins it.
  EXPECT_EQ(cards[0]->sizeLabel()->text(), QStringLiteral("2.4MB"));
  const QImage shot = ui.render();
  // The download bar is green up to its progress.
  const QRectF bar = cards[1]->progressView()->frame().translated(cards[1]->frame().topLeft());
  // 30% of the width lies well inside the 62% that is filled. The bar's frame was moved by the
  // card's corner, as the screenshot is in root coordinates.
  const QColor filled = pixelAt(shot, QPointF(bar.left() + bar.width() * 0.3, bar.center().y()));
  EXPECT_GT(filled.green(), 200);
  // White would pass the green check too; the low red is what rules it out.
  EXPECT_LT(filled.red(), 80);
  EXPECT_TRUE(ui.saveScreenshot("cells", "file-button"));
}

TEST_F(LegacyFileScreensTest, GroupFileRows) {
  const fs::path folder = fileFolder();
  // The name is the message's key, an underscore and the link's n, which is how the first row
  // finds it. Ten bytes are enough although the link says 2457600: the button goes by the file
  // being there.
  writeBytes(folder / "gk1_2024年度技术服务合同（终稿）.pdf", 10);
  struct Row {
    std::string key;
    platform::Json link;
    const char* sub;
  } rows[] = {
      {"gk1",
       {{"s", 2457600}, {"x", 4}, {"n", "2024年度技术服务合同（终稿）.pdf"}},
       "王经理  12-15 14:30"},
      {"gk2", {{"s", 845000}, {"x", 5}, {"n", "产品使用说明书.docx"}}, "客服小欧  12-14 09:12"},
      {"gk3", {{"s", 61440}, {"x", 6}, {"n", "第三季度报价单.xlsx"}}, "李娜  12-10 17:45"},
      {"gk4",
       {{"s", 3355443}, {"x", 1}, {"n", "客服通话录音-20241215.mp3"}},
       "客服小欧  12-09 11:03"},
  };
  std::vector<NoxGroupFileCell*> cells;
  double y = 0;
  for (const auto& row : rows) {
    auto* cell = ui.root().addSubview(std::make_unique<NoxGroupFileCell>());
    cell->setFrame(QRectF(0, y, 375, 80));
    cell->setMessage(fileMessage(row.key, row.link));
    // Set after setMessage, so this text replaces whatever the message put there.
    cell->subLabel()->setText(QString::fromUtf8(row.sub));
    cells.push_back(cell);
    y += 80;
  }
  cells[2]->progressView()->setHidden(false);
  cells[2]->progressView()->setProgress(0.4);
  // The first row's title changes only once its file has been found, which happens later through
  // the queue.
  ASSERT_TRUE(settle([&] { return cells[0]->seeBtn()->currentTitle() == QStringLiteral("查看"); }));
  ui.layout();
  // The second row has no file on disk, so it still offers the download.
  EXPECT_EQ(cells[1]->seeBtn()->currentTitle(), QStringLiteral("下载"));
  const QImage shot = ui.render();
  const QRectF bar = cells[2]->progressView()->frame().translated(cells[2]->frame().topLeft());
  const QColor filled = pixelAt(shot, QPointF(bar.left() + bar.width() * 0.2, bar.center().y()));
  EXPECT_GT(filled.green(), 200);
  EXPECT_TRUE(ui.saveScreenshot("cells", "group-file-row"));
}

TEST_F(LegacyFileScreensTest, AudioPanel) {
  std::vector<std::int16_t> samples(8000 * 75, 600);  // 1:15
  const fs::path wav = sandbox.path() / "voice.wav";
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before the panel opens it.
  std::ofstream(wav, std::ios::binary) << media::WavFile::encode({8000, 1}, samples);
  auto* panel = ui.root().addSubview(std::make_unique<NoxAudioView>(QRectF(0, 0, 375, 812)));
  panel->setAudioName("客服留言-2024年12月15日下午.wav");
  panel->setAudioPath(wav.string());
  ASSERT_TRUE(settle([&] { return !panel->endTimeLabel()->text().isEmpty(); }));
  ui.layout();
  // The panel sits at the root's origin, so the button's frame can be used as a screen position.
  // The layout before this gives the button its place.
  ui.tap(panel->playButton()->frame().center());
  ui.advance(30s);
  ui.layout();
  EXPECT_EQ(panel->endTimeLabel()->text(), QStringLiteral("01:15"));
  // 30 s of 75 s is 0.4; the tolerance of 0.02 allows 1.5 s either way.
  EXPECT_NEAR(panel->progressView()->progress(), 0.4, 0.02);
  const QImage shot = ui.render();
  const QRectF bar = panel->progressView()->frame();
  const QColor filled = pixelAt(shot, QPointF(bar.left() + bar.width() * 0.2, bar.center().y()));
  EXPECT_LT(filled.red(), 60);  // the playback tint (13, 103, 135)
  EXPECT_GT(filled.blue(), 100);
  EXPECT_TRUE(ui.saveScreenshot("cells", "audio-panel"));
}

}  // namespace
}  // namespace ovra
