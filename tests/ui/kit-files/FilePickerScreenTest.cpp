// The file picker's screens over a temporary sandbox on the offscreen driver: the listing of
// the home folder, the grid, the audio player's play/stop through a card, the paged image
// viewer and the document preview. Writes screens/files/*.png.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <vector>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileAudio.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileCollection.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileCollectionCell.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileDocumentPreview.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileImage.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileRead.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileTable.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks a file picker by opening it at the root of a navigation stack over files written for the
// test, then comparing what the screens show with the item list and the disk. Tests act through
// touches or by calling the table's and grid's handlers directly, and call settle() when
// background work or animation has to end before a check. The list from cacheArray() is the one
// the picker works on, so a reference taken before a deletion shows its result. The file manager,
// audio player, audio output factory and notification center are shared by the whole process,
// which is why SetUp and TearDown reset the first three.
class FilePickerScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager outlives a single test, so choices left in it, such as showImageShuffling, must
    // go before the next picker is built.
    WynCacheFileManager::shareManager().resetForTesting();
    // Set before a test starts playback, so that audio goes to a recording object and needs no
    // sound device.
    platform::media::AudioOutput::setDefaultFactory(
        [] { return std::make_unique<platform::media::RecordingAudioOutput>(); });
    const fs::path home = platform::Paths::sandboxRoot();
    // The returned paths are dropped; the calls matter because the folders have to exist.
    // std::ofstream creates no missing parent folder, and the home listing test expects Documents,
    // Library and tmp.
    platform::Paths::documents();
    platform::Paths::caches();
    platform::Paths::tmp();
    docs = home / "Documents";
    for (int i = 0; i < 3; ++i) writePicture(docs / ("pic" + std::to_string(i) + ".png"), i);
    // 16000 samples at 8000 per second on one channel make a two second clip, so a test that
    // advances one second is still in the middle of playback.
    std::vector<std::int16_t> pcm(8000 * 2, 1000);
    writeBytes(docs / "voice.wav", platform::media::WavFile::encode({8000, 1}, pcm));
    writeBytes(docs / "other.wav", platform::media::WavFile::encode({8000, 1}, pcm));
    writeBytes(docs / "readme.txt", "第一行\nsecond line\n");
    // The content is 3000 letters "p" with no PDF structure; the preview test expects the
    // cannot-preview message for it.
    writeBytes(docs / "report.pdf", std::string(3000, 'p'));
  }
  // Playback stops first and the driver drains what is still queued while the fixture's members
  // are alive; only then are the audio factory and the manager put back for the next test.
  void TearDown() override {
    WynCacheFileAudio::shareAudio().stopAudio();
    ui.drain();
    platform::media::AudioOutput::setDefaultFactory({});
    WynCacheFileManager::shareManager().resetForTesting();
  }
  // Binary mode keeps the WAV bytes free of newline translation. The unnamed stream is closed at
  // the end of the statement, so the file is complete before the next step reads it.
  static void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Each shade gives its own colour: 0 is (60, 120, 200) and 2 is (180, 120, 100). Shades 0 to 3
  // stay within 0..255, while 4 would ask for a red of 300. QImage picks the file format from the
  // path's extension.
  static void writePicture(const fs::path& path, int shade) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(60 + shade * 60, 120, 200 - shade * 50));
    image.save(QString::fromStdString(path.string()));
  }
  // Without items the picker loads the sandbox home by itself; with items it shows that list under
  // the title "Documents". The show type, list and title are set before the picker goes on screen,
  // and settle() lets the first load end before a test looks at it.
  std::shared_ptr<WynCacheFileViewController> open(int showType,
                                                   std::shared_ptr<WynCacheFileList> items = {}) {
    auto picker = std::make_shared<WynCacheFileViewController>();
    picker->setShowType(showType);
    if (items) {
      picker->setCacheArray(std::move(items));
      picker->setCacheTitle("Documents");
    }
    nav = std::make_shared<platform::NavigationController>(picker);
    ui.setRootViewController(nav);
    settle();
    return picker;
  }
  std::shared_ptr<WynCacheFileList> docsList() {
    return std::make_shared<WynCacheFileList>(
        WynCacheFileManager::shareManager().fileModelsWithFilePath(docs.string()));
  }
  // Tests look rows up by name because the listing's order is not assumed. A missing name gives
  // -1, which the deletion test also uses to prove that a row is gone.
  int indexOf(const WynCacheFileList& items, const std::string& name) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]->fileName == name) return static_cast<int>(i);
    }
    return -1;
  }
  // The row's centre in window coordinates.
  static QPointF rowCenter(WynCacheFileTable& table, int row) {
    // The row's rectangle is in the table's own coordinates; converting to nullptr gives window
    // coordinates, which the driver's touches use. The braces hold section first and row second,
    // the reverse of IndexPath::forRow(row, section).
    return table.convertRectTo(table.rectForRowAtIndexPath({0, row}), nullptr).center();
  }
  // Drags the row leftwards until its delete button is open; the button, or nullptr.
  platform::Button* swipeOpen(WynCacheFileTable& table, int row) {
    // The finger travels 300 points to the left, from 120 right of the centre to 180 left of it,
    // and 400 ms then pass for the row to finish opening.
    const QPointF at = rowCenter(table, row);
    ui.drag({at.x() + 120, at.y()}, {at.x() - 180, at.y()});
    ui.advance(400ms);
    // The qualified name calls TableView's own lookup whatever WynCacheFileTable declares under
    // that name. No cell for the row, or a table that is not editing, ends in nullptr, so callers
    // assert on the result before tapping.
    platform::TableViewCell* cell = table.platform::TableView::cellForRowAtIndexPath({0, row});
    return table.isEditing() && cell ? cell->deleteButton() : nullptr;
  }
  static QPointF centerOf(const platform::View& view) { return test::rectInWindow(&view).center(); }
  // The order matters: background jobs finish first (waiting at most 2 s), then 600 ms of UI time
  // lets their results arrive and animations end, and the layout comes last so that frames read
  // afterwards are current.
  void settle() {
    platform::WorkerPool::shared().waitIdle(2s);
    ui.advanceWithWorkers(600ms, 20ms);
    ui.layout();
  }

  // Members are built in this order and destroyed in reverse, so the temporary folder exists
  // before SetUp asks for paths and outlives the driver and the screens that use its files.
  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
  std::shared_ptr<platform::NavigationController> nav;
  fs::path docs;
};

TEST_F(FilePickerScreenTest, FirstScreenListsTheSandboxHomeWithFolderIcons) {
  auto picker = open(WynCacheFileViewController::kShowList);
  EXPECT_EQ(picker->title(), QString("缓存文件"));
  ASSERT_TRUE(picker->cacheArray());
  std::vector<std::string> names;
  for (const auto& item : *picker->cacheArray()) names.push_back(item->fileName);
  // Sorted so that the comparison checks which folders are listed and not their order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Documents", "Library", "tmp"}));
  EXPECT_FALSE(picker->cacheTable()->isHidden());
  EXPECT_TRUE(picker->cacheCollection()->isHidden());
  EXPECT_EQ(picker->cacheTable()->platform::TableView::numberOfRowsInSection(0), 3);
  // The first screen has a refresh control; after the load it must have stopped and the table must
  // be back at offset 0, not held down by the spinner.
  ASSERT_NE(picker->cacheTable()->refreshControl(), nullptr);
  EXPECT_FALSE(picker->cacheTable()->refreshControl()->isRefreshing());
  EXPECT_EQ(picker->cacheTable()->contentOffset().y(), 0);
  EXPECT_TRUE(ui.saveScreenshot("files", "list"));
}

TEST_F(FilePickerScreenTest, DeletingAProtectedFolderKeepsItsRow) {
  auto picker = open(WynCacheFileViewController::kShowList);
  auto& items = *picker->cacheArray();
  const int index = indexOf(items, "Documents");
  ASSERT_GE(index, 0);
  // Calls the table's delete handler directly, without the swipe, so the refusal is checked in the
  // handler itself.
  picker->cacheTable()->deleItemAtIndex(platform::IndexPath::forRow(index, 0));
  settle();
  EXPECT_EQ(items.size(), 3u);
  EXPECT_TRUE(fs::exists(docs));
}

TEST_F(FilePickerScreenTest, SwipeDeleteRemovesTheFileRowAndTheFile) {
  auto picker = open(WynCacheFileViewController::kShowList, docsList());
  auto& items = *picker->cacheArray();
  const std::size_t before = items.size();
  const int index = indexOf(items, "readme.txt");
  ASSERT_GE(index, 0);
  platform::Button* button = swipeOpen(*picker->cacheTable(), index);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->currentTitle(), QString("删除"));
  EXPECT_TRUE(ui.saveScreenshot("files", "swipe-delete"));
  ui.tap(centerOf(*button));
  settle();
  // items refers to the picker's live list, so the removal shows without fetching it again. The
  // table's row count is compared as well, since a list and a table that disagree would map later
  // taps to the wrong file.
  EXPECT_EQ(indexOf(items, "readme.txt"), -1);
  EXPECT_EQ(items.size(), before - 1);
  EXPECT_EQ(picker->cacheTable()->platform::TableView::numberOfRowsInSection(0),
            static_cast<int>(before - 1));
  EXPECT_FALSE(picker->cacheTable()->isEditing());
  EXPECT_FALSE(fs::exists(docs / "readme.txt"));
  EXPECT_TRUE(fs::exists(docs / "report.pdf"));
}

TEST_F(FilePickerScreenTest, SwipeOnDocumentsKeepsItAndATapWhileOpenDoesNothing) {
  auto picker = open(WynCacheFileViewController::kShowList);
  auto& items = *picker->cacheArray();
  WynCacheFileTable& table = *picker->cacheTable();
  platform::Button* button = swipeOpen(table, indexOf(items, "Documents"));
  ASSERT_NE(button, nullptr);
  ui.tap(centerOf(*button));
  settle();
  auto* alert = dynamic_cast<platform::AlertController*>(picker->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), QString("系统文件不能删除"));
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(table.platform::TableView::numberOfRowsInSection(0), 3);
  EXPECT_TRUE(fs::exists(docs));
  // The alert has to be gone before the next swipe, or it would still be presented over the table.
  picker->dismissViewController(false);
  settle();

  // The tap on an open folder row closes it; only the next tap walks down.
  const int library = indexOf(items, "Library");
  ASSERT_NE(swipeOpen(table, library), nullptr);
  // The tap lands 120 points left of the centre, on the row's content and away from the delete
  // button opened at its right edge.
  ui.tap(rowCenter(table, library) - QPointF(120, 0));
  settle();
  EXPECT_FALSE(table.isEditing());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  ui.tap(rowCenter(table, library));
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(FilePickerScreenTest, LongPressSheetOffersAlbumOnlyForPicturesAndVideos) {
  auto picker = open(WynCacheFileViewController::kShowList, docsList());
  auto& items = *picker->cacheArray();
  picker->showSheetForIndex(*picker->cacheTable(),
                            platform::IndexPath::forRow(indexOf(items, "pic0.png"), 0));
  settle();
  auto* sheet = dynamic_cast<platform::AlertController*>(picker->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  // The picture's sheet has three actions and the text file's below has two; the difference is the
  // album entry.
  EXPECT_EQ(sheet->actions().size(), 3u);
  EXPECT_TRUE(ui.saveScreenshot("files", "selected"));
  // The first sheet is dismissed before the second is asked for, so that presentedViewController()
  // cannot return the old one and its count of three.
  picker->dismissViewController(false);
  settle();
  picker->showSheetForIndex(*picker->cacheTable(),
                            platform::IndexPath::forRow(indexOf(items, "readme.txt"), 0));
  settle();
  sheet = dynamic_cast<platform::AlertController*>(picker->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->actions().size(), 2u);
}

TEST_F(FilePickerScreenTest, GridCardsAreTwoColumnsAndAudioTogglesWithProgress) {
  auto picker = open(WynCacheFileViewController::kShowGrid, docsList());
  WynCacheFileCollection* grid = picker->cacheCollection();
  EXPECT_FALSE(grid->isHidden());
  // Two cards of 172.5 take 345 points, which leaves 30 for margins and the gap on a screen 375
  // wide.
  EXPECT_EQ(grid->flowLayout().itemSize(), QSizeF(172.5, 120));
  EXPECT_TRUE(ui.saveScreenshot("files", "grid"));

  auto& items = *picker->cacheArray();
  const int voice = indexOf(items, "voice.wav");
  ASSERT_GE(voice, 0);
  std::vector<float> progress;
  int stops = 0;
  auto& center = platform::NotificationCenter::defaultCenter();
  // The returned tokens keep the observers registered. They are declared after progress and stops,
  // so they are released before the variables their callbacks write to. A payload that is not a
  // float is recorded as -1.
  auto p = center.observe(
      kAudioDurationValueChangeNotificationName,
      [&](const platform::Notification& n) { progress.push_back(n.object.valueOr<float>(-1)); });
  auto s =
      center.observe(kAudioStopNotificationName, [&](const platform::Notification&) { ++stops; });
  const auto path = platform::IndexPath::forRow(voice, 0);
  // The flag and the player are checked straight after this call, with no time advanced: selecting
  // an audio card must start playback at once.
  grid->didSelectItemAtIndexPath(*grid, path);
  EXPECT_TRUE(items[voice]->fileProgressShow);
  EXPECT_TRUE(WynCacheFileAudio::shareAudio().hasPlayer());
  ui.advance(1s);
  ASSERT_FALSE(progress.empty());
  EXPECT_GT(progress.back(), 0.0f);
  ui.layout();
  // The layout just before makes sure the card exists, since the grid can return a cell only for
  // an item it has laid out.
  auto* card = dynamic_cast<WynCacheFileCollectionCell*>(
      grid->platform::CollectionView::cellForItemAtIndexPath(path));
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->progressView()->isHidden());
  EXPECT_TRUE(ui.saveScreenshot("files", "audio"));

  // The same card again turns playback off: a stop, no progress 0 on this road.
  progress.clear();
  grid->didSelectItemAtIndexPath(*grid, path);
  EXPECT_FALSE(WynCacheFileAudio::shareAudio().hasPlayer());
  // Counted from before the first selection, so exactly one also proves that starting playback
  // posted no stop.
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(progress.empty());
  ui.advance(1s);
  EXPECT_TRUE(card->progressView()->isHidden());
}

// The clip in play is other.wav while the deleted file is voice.wav: removing an audio card ends
// playback even when another clip is playing. The remembered index is cleared too, because
// removing an item moves those after it down by one and a kept index could name another card.
TEST_F(FilePickerScreenTest, DeletingTheAudioInPlayStopsIt) {
  auto picker = open(WynCacheFileViewController::kShowGrid, docsList());
  auto& items = *picker->cacheArray();
  const int other = indexOf(items, "other.wav");
  WynCacheFileCollection* grid = picker->cacheCollection();
  grid->didSelectItemAtIndexPath(*grid, platform::IndexPath::forRow(other, 0));
  ASSERT_TRUE(WynCacheFileAudio::shareAudio().hasPlayer());
  const auto before = items.size();
  grid->deleItemAtIndex(platform::IndexPath::forRow(indexOf(items, "voice.wav"), 0));
  EXPECT_FALSE(WynCacheFileAudio::shareAudio().hasPlayer());
  EXPECT_EQ(items.size(), before - 1);
  EXPECT_FALSE(grid->previousIndex.has_value());
  // The list and player are checked right after the deletion, but the file is removed on a worker,
  // so the pool must be idle before looking at the disk.
  platform::WorkerPool::shared().waitIdle(2s);
  EXPECT_FALSE(fs::exists(docs / "voice.wav"));
}

TEST_F(FilePickerScreenTest, ImagePreviewPagesThroughTheFolderFromTheTappedPicture) {
  // Set on the shared manager before the tap, as it decides how the viewer opens; TearDown resets
  // the manager.
  WynCacheFileManager::shareManager().showImageShuffling = true;
  auto picker = open(WynCacheFileViewController::kShowGrid, docsList());
  auto& items = *picker->cacheArray();
  const int pic = indexOf(items, "pic1.png");
  picker->cacheCollection()->didSelectItemAtIndexPath(*picker->cacheCollection(),
                                                      platform::IndexPath::forRow(pic, 0));
  EXPECT_EQ(WynCacheFileManager::shareManager().nameImage, (docs / "pic1.png").string());
  settle();
  WynCacheFileImage* viewer = picker->fileRead().fileImage();
  ASSERT_NE(viewer, nullptr);
  // Of the folder's seven files only the three pictures become pages. The tapped one is found
  // through index(), so their order does not matter.
  ASSERT_EQ(viewer->images().size(), 3u);
  EXPECT_EQ(viewer->images()[viewer->index()], (docs / "pic1.png").string());
  EXPECT_EQ(viewer->frame().y(), 0);
  EXPECT_FALSE(viewer->titleLabel()->isHidden());
  // index() counts from 0 and the title from 1: index 1 reads "2/3".
  EXPECT_EQ(viewer->titleLabel()->text(), QString("%1/3").arg(viewer->index() + 1));
  EXPECT_TRUE(ui.saveScreenshot("files", "preview-image"));
  platform::ScrollView* scroll = viewer->scrollView();
  // An offset of two page widths is the third page, so the title must follow the scroll position
  // without a tap.
  scroll->setContentOffset(QPointF(scroll->bounds().width() * 2, 0));
  EXPECT_EQ(viewer->titleLabel()->text(), QString("3/3"));
  viewer->hide();
  settle();
  // Hiding slides the viewer to just below the window, its top at the window's height, and leaves
  // the object alive, so its frame can still be read.
  EXPECT_EQ(viewer->frame().y(), ui.root().bounds().height());
}

TEST_F(FilePickerScreenTest, DocumentsAndApkFilesPreviewByKind) {
  auto picker = open(WynCacheFileViewController::kShowGrid, docsList());
  WynCacheFileRead& read = picker->fileRead();
  read.fileReadWithFilePath((docs / "readme.txt").string(), picker.get());
  settle();
  auto preview = read.documentController();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->content(), WynCacheFileDocumentPreview::Content::Text);
  ASSERT_NE(preview->textView(), nullptr);
  EXPECT_TRUE(preview->textView()->text().contains("second line"));
  EXPECT_TRUE(ui.saveScreenshot("files", "preview-text"));
  // A second request while one is shown does nothing.
  read.fileReadWithFilePath((docs / "report.pdf").string(), picker.get());
  EXPECT_EQ(read.documentController(), preview);
  preview->doneButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  settle();
  // The test's own pointer would keep the closed preview alive. Once it is let go,
  // documentController() must be null, which shows that the reader does not own the preview and
  // can open the next one.
  preview.reset();
  EXPECT_EQ(read.documentController(), nullptr);
  read.fileReadWithFilePath((docs / "report.pdf").string(), picker.get());
  settle();
  ASSERT_NE(read.documentController(), nullptr);
  EXPECT_EQ(read.documentController()->content(), WynCacheFileDocumentPreview::Content::None);
  EXPECT_EQ(read.documentController()->messageLabel()->text(),
            QString(WynCacheFileDocumentPreview::kCannotPreviewText));
}

TEST_F(FilePickerScreenTest, AlertsForMissingAndApkFilesAndGifsOpenAsDocuments) {
  writeBytes(docs / "game.apk", "apk");
  writePicture(docs / "anim.png", 1);  // Qt writes no GIF; the decoder goes by content
  // The file now has PNG bytes under a .gif name: the name sends it to the document preview, and
  // the content is what gets decoded there as a picture.
  fs::rename(docs / "anim.png", docs / "anim.gif");
  auto picker = open(WynCacheFileViewController::kShowGrid, docsList());
  WynCacheFileRead& read = picker->fileRead();
  struct Case {
    std::string path;
    const char* title;
    const char* message;
  };
  // gone.pdf is never written, and an empty path is treated like a missing file. The apk exists
  // but gets its own message under an empty title.
  const Case alerts[] = {
      {(docs / "gone.pdf").string(), WynCacheFileRead::kAlertTitle,
       WynCacheFileRead::kMissingFileText},
      {"", WynCacheFileRead::kAlertTitle, WynCacheFileRead::kMissingFileText},
      {(docs / "game.apk").string(), "", WynCacheFileRead::kApkText},
  };
  for (const Case& c : alerts) {
    read.fileReadWithFilePath(c.path, picker.get());
    settle();
    auto* alert = dynamic_cast<platform::AlertController*>(picker->presentedViewController());
    ASSERT_NE(alert, nullptr) << c.path;
    EXPECT_EQ(alert->title(), QString::fromUtf8(c.title)) << c.path;
    EXPECT_EQ(alert->message(), QString::fromUtf8(c.message)) << c.path;
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].title, QString("确定"));
    // Each alert is closed before the next case, so the next presentedViewController() cannot be
    // the previous alert.
    picker->dismissViewController(false);
    settle();
  }
  read.fileReadWithFilePath((docs / "anim.gif").string(), picker.get());
  settle();
  ASSERT_NE(read.documentController(), nullptr);
  EXPECT_EQ(read.documentController()->content(), WynCacheFileDocumentPreview::Content::Picture);
  EXPECT_EQ(read.fileImage(), nullptr) << "a gif never reaches the image viewer";
}

}  // namespace
}  // namespace ovra
