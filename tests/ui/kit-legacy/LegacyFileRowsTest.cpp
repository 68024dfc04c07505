// The legacy file rows and the audio panel: document rows (names, icons, sizes read off the
// main queue, escapes refused, the select circle's delegate), the file card's size rule and
// layout, the group file row's view/download decision at any depth and its delegate, and
// the audio panel's play, pause, resume, end and teardown on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManagerDelegate.h"
#include "OvraClientKit/Chat/View/cell/GroupFileDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxAudioView.h"
#include "OvraClientKit/Chat/View/cell/NoxDocumentCell.h"
#include "OvraClientKit/Chat/View/cell/NoxDocumentCellDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxFileButton.h"
#include "OvraClientKit/Chat/View/cell/NoxGroupFileCell.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableView.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-legacy/LegacyFixtures.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using test::fileFolder;
using test::fileMessage;
using test::imageName;
using test::writeBytes;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace media = platform::media;

// seconds of a quiet tone, 8 kHz mono.
fs::path writeWav(const fs::path& path, double seconds) {
  // The length is the sample count over 8000, so 2.5 seconds are 20000 samples, each with the same
  // value.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 8000), 800);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(path, std::ios::binary) << media::WavFile::encode({8000, 1}, samples);
  return path;
}

// The record manager and the output factory are shared by the whole process, so each test must
// start and end with both in a known state. The views and the virtual clock belong to ui, which is
// made anew for each test.
class LegacyFileRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is replaced before a test can start a player, so that playback goes to a
    // recording output and not to a sound device.
    media::AudioOutput::setDefaultFactory(
        [] { return std::make_unique<media::RecordingAudioOutput>(); });
    NoxRecordManager::shareManager().resetForTesting();
  }
  void TearDown() override {
    // Playback is let go first, the queue is then drained while the test's output factory is still
    // in place, and the factory is cleared last.
    NoxRecordManager::shareManager().resetForTesting();
    ui.drain();
    media::AudioOutput::setDefaultFactory({});
  }
  // Lets the file and duration readers post their answers.
  bool settle(const std::function<bool()>& done) { return test::waitUntil(ui.queue(), done); }
  // Unlike settle, this waits for no condition. It gives an unwanted or late answer the time to
  // arrive, so that its absence can be checked afterwards.
  void settleWorkers() { ui.advanceWithWorkers(50ms, 10ms); }

  // Members are destroyed in reverse order, so ui and its views go before the folder they may read
  // from.
  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
};

// The addresses are kept for comparison, to show that the button passed on is the row's own.
class SelectRecorder : public NoxDocumentCellDelegate {
 public:
  std::vector<platform::Button*> taps;
  void selectBtnClicked(platform::Button& button) override { taps.push_back(&button); }
};

TEST_F(LegacyFileRowsTest, DocumentRowsShowTheNameIconAndSizeOfTheirStoredFile) {
  const fs::path folder = fileFolder();
  writeBytes(folder / "1702630001_2024年度服务合同.pdf", 2048);
  writeBytes(folder / "1702630002_产品说明书.docx", 1536000);
  // The shown name drops what comes before the underscore, together with any folder part, and a
  // name without an underscore stays whole. The sizes tell two cases apart: a file that is not
  // stored reads as 0.0KB, while a refused or empty name has no path and no size text.
  struct Case {
    std::string name, shown, icon, size;
    bool hasPath;
  } cases[] = {
      {"1702630001_2024年度服务合同.pdf", "2024年度服务合同.pdf", "Fileppt", "2.0KB", true},
      {"1702630002_产品说明书.docx", "产品说明书.docx", "Filedoc", "1.5MB", true},
      {"报价单.xlsx", "报价单.xlsx", "FileExcel", "0.0KB", true},  // not stored
      {"k_会议纪要.rtf", "会议纪要.rtf", "iconfont-wenjian", "0.0KB", true},
      {"k_无扩展名", "无扩展名", "iconfont-wenjian", "0.0KB", true},
      {"../k_外面.pdf", "外面.pdf", "Fileppt", "", false},  // never joined outside the folder
      {"a/b_c.pdf", "c.pdf", "Fileppt", "", false},
      {"", "", "iconfont-wenjian", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = std::make_unique<NoxDocumentCell>();
    cell->setName(c.name);
    EXPECT_EQ(cell->name(), c.name);
    EXPECT_EQ(cell->nameLabel()->text().toStdString(), c.shown);
    EXPECT_EQ(imageName(cell->imageV()->image()), c.icon);
    // The path keeps the full stored name with its prefix; the shortening is for the label.
    EXPECT_EQ(cell->filePath(), c.hasPath ? (folder / c.name).string() : std::string());
    // The size arrives later from a worker, so an empty label means no answer yet. For a name
    // without a path no text is due and waiting for one would run into the time limit, so the
    // workers just get time and the label must still be empty.
    if (c.hasPath) {
      EXPECT_TRUE(settle([&] { return !cell->sizeLabel()->text().isEmpty(); }));
    } else {
      settleWorkers();
    }
    EXPECT_EQ(cell->sizeLabel()->text().toStdString(), c.size);
  }
}

TEST_F(LegacyFileRowsTest, AReusedDocumentRowKeepsOnlyItsOwnSizeAndLaysOutByItsWidth) {
  const fs::path folder = fileFolder();
  writeBytes(folder / "k1_大文件.pdf", 3000000);
  writeBytes(folder / "k2_小文件.pdf", 1024);
  auto table = std::make_unique<platform::TableView>(QRectF(0, 0, 375, 600));
  auto cell = NoxDocumentCell::cellWithTableView(*table);
  EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("docCell"));
  EXPECT_EQ(cell->leftFreeSpace, 115.0);
  EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);
  // The first name starts a read whose answer belongs to a file that the row no longer shows when
  // it arrives.
  cell->setName("k1_大文件.pdf");
  cell->setName("k2_小文件.pdf");  // before the first size is read
  settleWorkers();
  EXPECT_TRUE(settle([&] { return !cell->sizeLabel()->text().isEmpty(); }));
  // A first answer that comes after the second would overwrite it, so the workers get more time
  // once a size is showing. The text must still be 1.0KB for the 1024 bytes of the second file.
  settleWorkers();
  EXPECT_EQ(cell->sizeLabel()->text(), QStringLiteral("1.0KB"));

  cell->setFrame(QRectF(0, 0, 375, 80));
  cell->layoutIfNeeded();
  // In an 80-point row the circle is centred at (80 - 20) / 2 = 30 and the picture at (80 - 50) /
  // 2 = 15. The texts start at 55 + 50 + 10 = 115, the same value as leftFreeSpace, and the name
  // leaves at least 40 points free at the right.
  EXPECT_EQ(cell->selectBtn()->frame(), QRectF(15, 30, 20, 20));
  EXPECT_EQ(cell->imageV()->frame(), QRectF(55, 15, 50, 50));
  const QRectF name = cell->nameLabel()->frame();
  EXPECT_EQ(name.topLeft(), QPointF(115, 15));
  EXPECT_GT(name.width(), 0);
  EXPECT_LE(name.width(), 375 - 115 - 40);
  EXPECT_EQ(cell->sizeLabel()->frame().topLeft(), QPointF(115, 50));
  EXPECT_GT(cell->sizeLabel()->frame().width(), 0);
  // A name on two lines pushes the size below it rather than under it.
  cell->setName("k3_2024年度技术服务合同（终稿）补充协议第二版.pdf");
  cell->layoutIfNeeded();
  // More than 30 points of height shows that the name has wrapped. The size's top is then not
  // fixed at 50 and must follow the name's bottom edge.
  EXPECT_GT(cell->nameLabel()->frame().height(), 30);
  EXPECT_GE(cell->sizeLabel()->frame().top(), cell->nameLabel()->frame().bottom());
}

TEST_F(LegacyFileRowsTest, TheSelectCircleReachesTheDelegateWhileItLives) {
  auto* cell = ui.root().addSubview(std::make_unique<NoxDocumentCell>());
  cell->setFrame(QRectF(0, 0, 375, 80));
  cell->setName("k_合同.pdf");
  ui.layout();
  EXPECT_EQ(imageName(cell->selectBtn()->imageForState(platform::kControlStateNormal)),
            "App_select_dis");
  EXPECT_EQ(imageName(cell->selectBtn()->imageForState(platform::kControlStateSelected)),
            "App_select");
  auto listener = std::make_shared<SelectRecorder>();
  cell->delegate = listener;
  // This is the middle of the circle, which lies at (15, 30) with a side of 20. The row is at the
  // root's origin, so its coordinates serve for the tap.
  ui.tap(QPointF(25, 40));
  ASSERT_EQ(listener->taps.size(), 1u);
  EXPECT_EQ(listener->taps[0], cell->selectBtn());
  listener.reset();
  ui.tap(QPointF(25, 40));  // a gone delegate is not called
}

TEST_F(LegacyFileRowsTest, TheFileCardFollowsItsSizeRuleAndTakesTapsOnItsWhole) {
  // The size rule shows in the numbers. 1000000 bytes give 1000.0KB, a division by 1000, since
  // 1024 would give 976.6KB; 2500000 give 2.4MB, where a division by 1000000 would give 2.5MB.
  // Numbers sent as strings are read too, and a link that is no object falls back to zero size,
  // the unknown icon and an empty name.
  struct Case {
    platform::Json link;
    std::string size, icon, name;
  } cases[] = {
      {{{"s", 1024}, {"x", 5}, {"n", "方案.docx"}}, "1.0KB", "Filedoc", "方案.docx"},
      {{{"s", 1000000}, {"x", 6}, {"n", "报表.xlsx"}}, "1000.0KB", "FileExcel", "报表.xlsx"},
      {{{"s", 2500000}, {"x", 4}, {"n", "合同.pdf"}}, "2.4MB", "Fileppt", "合同.pdf"},
      {{{"s", "2048"}, {"x", "1"}, {"n", "录音.mp3"}}, "2.0KB", "Filemp3", "录音.mp3"},
      {{{"n", "无大小"}}, "0.0KB", "Fileunknown", "无大小"},
      {"not json", "0.0KB", "Fileunknown", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.dump());
    auto model = std::make_shared<KoxMessageModel>();
    model->message = fileMessage("k", c.link);
    NoxFileButton card(QRectF(0, 0, 300, 110));
    card.setMessageModel(model);
    EXPECT_EQ(card.sizeLabel()->text().toStdString(), c.size);
    EXPECT_EQ(imageName(card.imageV()->image()), c.icon);
    EXPECT_EQ(card.nameLabel()->text().toStdString(), c.name);
  }

  auto model = std::make_shared<KoxMessageModel>();
  model->message =
      fileMessage("k", {{"s", 4096}, {"x", 5}, {"n", "2024年第三季度客户回访记录.docx"}});
  bool tapped = false;
  auto* card = ui.root().addSubview(std::make_unique<NoxFileButton>(QRectF(20, 100, 300, 110)));
  // The target is on the card itself, so taps on the parts inside it must count as taps on the
  // card.
  card->addTarget(platform::kControlEventTouchUpInside, [&](platform::Control&) { tapped = true; });
  card->setMessageModel(model);
  // The layout and the tap below run after the model is gone, so the card must have taken its
  // texts and icon in setMessageModel.
  model.reset();  // the card keeps nothing of it
  ui.layout();
  EXPECT_EQ(card->imageV()->frame(), QRectF(15, 13, 68, 68));
  EXPECT_EQ(card->nameLabel()->frame().topLeft(), QPointF(93, 16));
  EXPECT_LE(card->nameLabel()->frame().width(), 150);
  EXPECT_EQ(card->sizeLabel()->frame().topLeft(), QPointF(93, 66));
  // The label gets its text after the first layout, so the card is laid out again before the label
  // is measured. Its width is fixed at 40, so a longer text has to grow in height.
  card->identLabel()->setText(QStringLiteral("已下载"));
  card->layoutIfNeeded();
  EXPECT_EQ(card->identLabel()->frame().topLeft(), QPointF(238, 66));
  EXPECT_EQ(card->identLabel()->frame().width(), 40);
  EXPECT_GE(card->identLabel()->frame().height(),
            card->identLabel()->sizeThatFits(QSizeF(40, 0)).height());  // never cut
  EXPECT_TRUE(card->progressView()->isHidden());
  // The bar keeps 15 points free at both sides, 300 - 30 = 270, and is centred between the
  // picture's bottom at 13 + 68 = 81 and the card's bottom at 110, which is 95.5.
  const QRectF bar = card->progressView()->frame();
  EXPECT_EQ(bar.x(), 15);
  EXPECT_EQ(bar.width(), 270);
  EXPECT_DOUBLE_EQ(bar.center().y(), (81 + 110) / 2.0);
  // The point is (100, 20) in the card, just inside the corner where the name label starts. Hit
  // testing must still answer with the card, or the label would swallow the tap.
  EXPECT_EQ(ui.viewAt(QPointF(20 + 100, 100 + 20)), card);
  ui.tap(QPointF(20 + 100, 100 + 20));
  EXPECT_TRUE(tapped);
}

// Key and name are copied because they come in as references; the cell is kept as an address for
// comparison.
class FileChoiceRecorder : public GroupFileDelegate {
 public:
  struct Call {
    NoxGroupFileCell* cell;
    bool existed;
    std::string key, name;
  };
  std::vector<Call> calls;
  void isFileExisted(NoxGroupFileCell& cell, bool existed, const std::string& key,
                     const std::string& name) override {
    calls.push_back({&cell, existed, key, name});
  }
};

// A key matches when the path of an entry, taken from the folder, begins with it. fk1 finds
// fk1_合同.pdf and old/fk5 finds old/fk5_deep.pdf, but fk5 alone does not, as that path begins with
// old. A folder counts as an entry, as fk4 shows, and an empty key matches nothing although every
// path begins with it.
TEST_F(LegacyFileRowsTest, AGroupFileIsToViewWhenAnEntryOfItsKeyIsStoredAtAnyDepth) {
  const fs::path folder = fileFolder();
  writeBytes(folder / "fk1_合同.pdf", 10);
  writeBytes(folder / "fk4" / "part.bin", 10);
  writeBytes(folder / "old" / "fk5_deep.pdf", 10);
  // The link leads out of the file folder, so the folder that is looked through also holds an
  // entry of this kind.
  fs::create_symlink(fs::temp_directory_path(), folder / "link");
  struct Case {
    std::string key;
    const char* title;
  } cases[] = {
      {"fk1", NoxGroupFileCell::kSeeTitle},      {"fk1_合同", NoxGroupFileCell::kSeeTitle},
      {"fk2", NoxGroupFileCell::kDownloadTitle}, {"", NoxGroupFileCell::kDownloadTitle},
      {"fk4", NoxGroupFileCell::kSeeTitle},      {"old/fk5", NoxGroupFileCell::kSeeTitle},
      {"fk5", NoxGroupFileCell::kDownloadTitle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    NoxGroupFileCell cell;
    cell.setMessage(fileMessage(c.key, {{"s", 1048576}, {"x", 4}, {"n", "合同.pdf"}}));
    // Until the answer comes the row offers the download, so it does not promise a file that has
    // not been found yet.
    EXPECT_EQ(cell.seeBtn()->currentTitle(), QString::fromUtf8(NoxGroupFileCell::kDownloadTitle));
    settleWorkers();
    EXPECT_TRUE(
        settle([&] { return cell.seeBtn()->currentTitle() == QString::fromUtf8(c.title); }));
    // For a key without a file the awaited title is there from the start and settle returns at
    // once. The extra time before and after it is what shows that no answer changes the title.
    settleWorkers();
    EXPECT_EQ(cell.seeBtn()->currentTitle(), QString::fromUtf8(c.title));
    // The direct check must agree with the row's answer. Wrapping the title in a string makes this
    // compare the text and not two pointers.
    EXPECT_EQ(NoxGroupFileCell::storedFileExists(c.key),
              std::string(c.title) == NoxGroupFileCell::kSeeTitle);
    EXPECT_EQ(cell.nameLabel()->text(), QStringLiteral("合同.pdf"));
    EXPECT_EQ(cell.sizeLabel()->text(), QStringLiteral("1.0MB"));
    EXPECT_EQ(imageName(cell.imageV()->image()), "Fileppt");
  }
}

TEST_F(LegacyFileRowsTest, AReusedGroupFileRowTakesOnlyItsOwnAnswerAndReportsTaps) {
  writeBytes(fileFolder() / "stored_a.pdf", 10);
  auto table = std::make_unique<platform::TableView>(QRectF(0, 0, 375, 600));
  auto owned = NoxGroupFileCell::cellWithTableView(*table);
  EXPECT_EQ(owned->reuseIdentifier(), QStringLiteral("groupFileCell"));
  EXPECT_EQ(owned->leftFreeSpace, 79.0);
  EXPECT_EQ(owned->selectionStyle(), platform::TableViewCellSelectionStyle::None);
  auto* cell = ui.root().addSubview(std::move(owned));
  cell->setFrame(QRectF(0, 0, 375, 80));
  // This key has a stored file, so its answer would turn the button to viewing. It must not reach
  // the row once the second message is set.
  cell->setMessage(fileMessage("stored", {{"s", 10}, {"x", 4}, {"n", "a.pdf"}}));
  auto second = fileMessage("missing", {{"s", 20}, {"x", 5}, {"n", "b.docx"}});
  cell->setMessage(second);  // before the first answer
  settleWorkers();
  settleWorkers();
  EXPECT_EQ(cell->seeBtn()->currentTitle(), QStringLiteral("下载"));
  EXPECT_EQ(cell->message(), second);

  ui.layout();
  // The picture is centred, (80 - 55) / 2 = 12.5, and the name starts ten points after it, at 14 +
  // 55 + 10 = 79. The progress bar ends at least ten points before the button at 320.
  EXPECT_EQ(cell->imageV()->frame(), QRectF(14, 12.5, 55, 55));
  EXPECT_EQ(cell->seeBtn()->frame(), QRectF(320, 25, 40, 30));
  EXPECT_EQ(cell->nameLabel()->frame().left(), 79);
  EXPECT_LE(cell->progressView()->frame().right(), 310);
  EXPECT_TRUE(cell->progressView()->isHidden());

  auto listener = std::make_shared<FileChoiceRecorder>();
  cell->delegate = listener;
  // The row lies at the root's origin, so the button's frame can be used as root coordinates.
  ui.tap(cell->seeBtn()->frame().center());
  // Between the two taps the row is told that the file exists. The recorded calls must follow the
  // title shown at each tap: false while it offers the download, true once it offers viewing.
  cell->fileExisted("stored");
  EXPECT_EQ(cell->seeBtn()->currentTitle(), QStringLiteral("查看"));
  ui.tap(cell->seeBtn()->frame().center());
  ASSERT_EQ(listener->calls.size(), 2u);
  EXPECT_EQ(listener->calls[0].cell, cell);
  EXPECT_FALSE(listener->calls[0].existed);
  EXPECT_EQ(listener->calls[0].key, "missing");
  EXPECT_EQ(listener->calls[0].name, "b.docx");
  EXPECT_TRUE(listener->calls[1].existed);
}

// The count must stay at 0 in the test below, where this delegate is replaced before its voice
// ends.
class OtherVoice : public NoxRecordManagerDelegate {
 public:
  int finished = 0;
  void voiceDidPlayFinished() override { ++finished; }
};

TEST_F(LegacyFileRowsTest, TheAudioPanelPlaysPausesResumesAndEndsOnTheClock) {
  const fs::path wav = writeWav(sandbox.path() / "留言.wav", 2.5);
  auto* panel = ui.root().addSubview(std::make_unique<NoxAudioView>(QRectF(0, 0, 375, 812)));
  panel->setAudioName("客服留言.wav");
  panel->setAudioPath(wav.string());
  // The length is read by a worker, so the label is empty at first. 2.5 seconds then show as
  // 00:02, in whole seconds rounded down.
  EXPECT_TRUE(settle([&] { return !panel->endTimeLabel()->text().isEmpty(); }));
  EXPECT_EQ(panel->endTimeLabel()->text(), QStringLiteral("00:02"));
  EXPECT_EQ(panel->nameLabel()->text(), QStringLiteral("客服留言.wav"));
  auto& manager = NoxRecordManager::shareManager();
  // The image is read anew at each call, so the same helper follows the button through play, pause
  // and end.
  auto background = [&] {
    return imageName(panel->playButton()->backgroundImageForState(platform::kControlStateNormal));
  };
  EXPECT_EQ(background(), "iconfont-kaishianniu");

  ui.layout();
  // The frame is taken after the layout, and as the panel fills the root from its origin, its
  // centre is also the root point to tap.
  const QPointF play = panel->playButton()->frame().center();
  ui.tap(play);
  ASSERT_NE(manager.player(), nullptr);
  EXPECT_TRUE(manager.player()->isPlaying());
  // The panel is both a view and a delegate, and its delegate part may have another address than
  // the panel pointer. The cast makes both sides pointers to the same base.
  EXPECT_EQ(manager.playDelegate().get(), static_cast<NoxRecordManagerDelegate*>(panel));
  EXPECT_EQ(background(), "iconfont-zhanting");
  EXPECT_TRUE(panel->isTimerRunning());
  ui.advance(1000ms);
  // One second of 2.5 is 0.4. The tolerance leaves room for progress that is updated in timer
  // steps.
  EXPECT_NEAR(panel->progressView()->progress(), 0.4, 0.05);

  ui.tap(play);  // pause
  EXPECT_FALSE(manager.player()->isPlaying());
  EXPECT_EQ(background(), "iconfont-kaishianniu");
  EXPECT_FALSE(panel->isTimerRunning());
  const double paused = panel->progressView()->progress();
  ui.advance(1000ms);
  // The values are compared exactly: with the timer stopped nothing may move the bar while the
  // clock runs on.
  EXPECT_EQ(panel->progressView()->progress(), paused);

  ui.tap(play);  // resume where it was
  EXPECT_TRUE(manager.player()->isPlaying());
  EXPECT_EQ(background(), "iconfont-zhanting");
  EXPECT_TRUE(panel->isTimerRunning());
  // One second was played before the pause and the paused second does not count, so 1.5 seconds
  // remain and two are enough to reach the end. The manager then holds neither player nor
  // delegate.
  ui.advance(2000ms);
  EXPECT_EQ(manager.player(), nullptr);
  EXPECT_EQ(manager.playDelegate(), nullptr);
  EXPECT_FALSE(panel->isTimerRunning());
  EXPECT_EQ(background(), "iconfont-kaishianniu");
}

TEST_F(LegacyFileRowsTest, TheAudioPanelLeavesOtherVoicesAloneAndStopsItsOwnWhenItGoes) {
  const fs::path wav = writeWav(sandbox.path() / "a.wav", 3);
  auto& manager = NoxRecordManager::shareManager();
  auto other = std::make_shared<OtherVoice>();
  // The manager has one player and one play delegate for the whole app, and here another voice
  // holds both before the panel exists.
  manager.setPlayDelegate(other);
  manager.startPlayRecorder(writeWav(sandbox.path() / "other.wav", 3).string());
  ASSERT_NE(manager.player(), nullptr);

  auto owned = std::make_unique<NoxAudioView>(QRectF(0, 0, 375, 812));
  owned->setAudioPath(wav.string());
  // The running voice is not the panel's, so this press has to mean start. Taking it as a pause of
  // the current player would stop the wrong voice.
  owned->beginPlay(*owned->playButton());  // starts its own voice, pausing none
  EXPECT_EQ(manager.playDelegate().get(), static_cast<NoxRecordManagerDelegate*>(owned.get()));
  ASSERT_NE(manager.player(), nullptr);
  EXPECT_TRUE(manager.player()->isPlaying());
  ui.advance(500ms);
  // The panel is the manager's delegate at this moment, so its destruction has to stop the player
  // and clear the delegate as well, or the manager would go on with a panel that is gone.
  owned.reset();  // its playback goes with it
  EXPECT_EQ(manager.player(), nullptr);
  EXPECT_EQ(manager.playDelegate(), nullptr);
  // Five seconds are longer than either three-second voice, so an end that was still reported to
  // the first delegate would be counted by now.
  ui.advance(5s);
  EXPECT_EQ(other->finished, 0);

  // A file that is no voice ends at once: the button shows play and no timer runs.
  NoxAudioView bad(QRectF(0, 0, 375, 812));
  std::ofstream(sandbox.path() / "bad.wav") << "not a voice";
  bad.setAudioPath((sandbox.path() / "bad.wav").string());
  // The press fails at the file, not at the path: the file exists but holds no audio. The panel
  // must come back to its resting state within this same call, as the clock is not advanced before
  // the checks.
  bad.beginPlay(*bad.playButton());
  EXPECT_EQ(manager.player(), nullptr);
  EXPECT_FALSE(bad.isTimerRunning());
  EXPECT_EQ(imageName(bad.playButton()->backgroundImageForState(platform::kControlStateNormal)),
            "iconfont-kaishianniu");
  // The result of the wait is not looked at, because a label that stayed empty fails the
  // comparison below. An unreadable length shows as 00:00.
  settle([&] { return !bad.endTimeLabel()->text().isEmpty(); });
  EXPECT_EQ(bad.endTimeLabel()->text(), QStringLiteral("00:00"));
}

}  // namespace
}  // namespace ovra
