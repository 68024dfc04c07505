// The album picker behind the more-board's album: the grid's choice rules (cap, order
// numbers, photos or one video, no GIFs, no long videos), the done button's text, the
// preview page, what reaches the conversation screen for photos, full-size photos and a
// video, cancelling, and the picker's text table. Writes screens/picker.
#include <gtest/gtest.h>

#include <QPainter>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerController.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerGridCell.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerGridViewController.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerPreviewViewController.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PickerBundle.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/input/InputAreaHost.h"
#include "tests/ui/input/SentMediaRecorder.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace media = platform::media;
namespace fixtures = test::fixtures;

using test::Sent;
using Screen = test::SentMediaRecorder;

// The chat box over an album of the test's own.
class AlbumBox : public KoxChatBoxViewController {
 public:
  explicit AlbumBox(media::PhotoLibrary& album) : album_(album) {}
  // The box takes the picker's album from this override, so whatever the fixture saves is what the
  // grid lists.
  media::PhotoLibrary& photoLibrary() override { return album_; }

 private:
  // Not owned: the album must stay alive for as long as the box uses it.
  media::PhotoLibrary& album_;
};

// Opened in binary so the bytes come back unchanged and can be compared with what was saved. A
// file that cannot be opened reads as an empty string, which then fails the comparison with a real
// picture.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test fills an album of its own with the save helpers, then calls open(), then taps, and
// reads the result from the picker or from screen. Saving comes before opening, and the tests
// count on grid indexes following the order of saving: the second asset saved is item 1.
class PhotoPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both objects are shared by the whole process, so they are reset before the box is built;
    // otherwise one test's state would reach the next.
    media::MediaAuthorization::shared().resetForTesting();
    NoxMediaManager::sharedManager().resetForTesting();
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
    box = std::make_shared<AlbumBox>(album);
    test::mountInputArea(*host, box, &screen);
    ui.drain();
  }
  void TearDown() override {
    // Some tests end with the picker still up. It is dismissed without animation, and the queue
    // and workers then get 400 ms to finish while the fixture's members still exist.
    if (host->presentedViewController()) host->dismissViewController(false);
    ui.advanceWithWorkers(400ms, 20ms);
    media::MediaAuthorization::shared().resetForTesting();
  }

  // Turns the album's callback into a plain return value: the result stays empty until the
  // callback fills it, and the wait serves the queue meanwhile, for up to 30 s. A failed save is
  // recorded as a test failure and yields a default asset, so callers need no check of their own.
  media::PhotoAsset save(const std::string& bytes) {
    std::optional<media::MediaExpected<media::PhotoAsset>> result;
    album.saveImage(bytes, std::nullopt, [&](auto r) { result.emplace(std::move(r)); });
    EXPECT_TRUE(test::waitUntil(
        ui.queue(), [&] { return result.has_value(); }, 30s));
    EXPECT_TRUE(result && result->ok());
    return result && result->ok() ? result->value() : media::PhotoAsset();
  }
  media::PhotoAsset savePhoto(QColor colour, int width = 120, int height = 90) {
    QImage pixels = fixtures::quadrants(width, height);
    // Covers the middle half of the test pattern with the colour, so the photos can be told apart:
    // at 120 by 90 the patch starts at (30, 22) and is 60 by 45. The painter is a temporary and
    // ends with this statement, so the pixels are complete before they are encoded.
    QPainter(&pixels).fillRect(QRect(width / 4, height / 4, width / 2, height / 2), colour);
    return save(fixtures::jpeg(pixels));
  }
  media::PhotoAsset saveVideo(int seconds) {
    const std::string file =
        (sandbox.path() / ("clip-" + std::to_string(clips++) + ".mp4")).string();
    test::ClipSpec spec;
    // Long clips get one frame a second to keep encoding cheap: 95 seconds is 95 frames, while 2
    // seconds at 12 a second is 24.
    spec.fps = seconds > 10 ? 1 : 12;
    spec.frames = seconds * spec.fps;
    spec.audio = false;
    spec.keyInterval = spec.fps;
    EXPECT_TRUE(test::writeClip(ui.queue(), file, spec).ok());
    std::optional<media::MediaExpected<media::PhotoAsset>> result;
    album.saveVideo(file, std::nullopt, [&](auto r) { result.emplace(std::move(r)); });
    EXPECT_TRUE(test::waitUntil(
        ui.queue(), [&] { return result.has_value(); }, 60s));
    EXPECT_TRUE(result && result->ok());
    return result && result->ok() ? result->value() : media::PhotoAsset();
  }
  // Two solid frames, the first in palette entry 0 and the second in entry 1, make a real
  // animation. It goes through the same save as the photos, so only its bytes mark it as a GIF.
  media::PhotoAsset saveGif() {
    fixtures::GifSpec spec;
    spec.width = 40;
    spec.height = 40;
    spec.palette = {Qt::magenta, Qt::yellow};
    spec.frames = {fixtures::solidGifFrame(QRect(0, 0, 40, 40), 0),
                   fixtures::solidGifFrame(QRect(0, 0, 40, 40), 1)};
    return save(fixtures::gif(spec));
  }

  // Opens the picker from the more-board's album and lets its thumbnails come.
  PhotoPickerController* open() {
    // The request only queues the presentation. The picker is still null right after the call and
    // exists once the queue has been drained, so the pointer is read last.
    box->presentPhotoPicker();
    EXPECT_EQ(box->presentedPhotoPicker(), nullptr) << "presented on a later turn";
    ui.drain();
    settle();
    return box->presentedPhotoPicker();
  }
  // Runs 600 ms in steps of 20 ms, giving workers and animations 30 turns to finish.
  void settle() { ui.advanceWithWorkers(600ms, 20ms); }
  PhotoPickerGridViewController& grid(PhotoPickerController* picker) {
    return *picker->gridViewController();
  }
  // Layout runs first so the collection view's cells match its present state. The result is null
  // when there is no picker cell at the index.
  PhotoPickerGridCell* cell(PhotoPickerController* picker, int index) {
    ui.layout();
    return dynamic_cast<PhotoPickerGridCell*>(
        grid(picker).collectionView()->cellForItemAtIndexPath(platform::IndexPath{0, index}));
  }
  // Taps the middle of the view in root coordinates, so the touch is delivered like a finger's and
  // not by calling the handler. A null view fails here, but the assertion leaves only this helper
  // and the calling test goes on.
  void tapView(platform::View* view) {
    ASSERT_NE(view, nullptr);
    ui.layout();
    ui.tap(view->convertRectTo(view->bounds(), &ui.root()).center());
    ui.drain();
  }
  // A missing cell counts as not covered.
  bool covered(PhotoPickerController* picker, int index) {
    PhotoPickerGridCell* c = cell(picker, index);
    return c && !c->cannotSelectCover()->isHidden();
  }
  // The sends of the picker's results, once the album's workers are done.
  void waitForSends(std::size_t n) {
    // Waits for at least n sends. The settling afterwards gives a surplus send time to arrive, so
    // a test that then checks the exact count would notice it, and lets the picker finish closing.
    EXPECT_TRUE(test::waitUntil(
        ui.queue(), [&] { return screen.sent.size() >= n; }, 30s));
    settle();
  }

  // Must stay above album, whose folder is built from this path when the members are initialised;
  // in reverse order the folder also outlasts the album.
  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
  media::PhotoLibrary album{sandbox.path() / "Album"};
  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<AlbumBox> box;
  Screen screen;
  int clips = 0;
};

TEST_F(PhotoPickerTest, DoneButtonCountsTheChoiceAndIsOffWithNone) {
  for (QColor c : {Qt::cyan, Qt::darkGreen, Qt::darkRed, Qt::gray}) savePhoto(c);
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  auto& page = grid(picker);
  EXPECT_EQ(picker->navigationBar()->backgroundColor(), picker->settings().naviBgColor);

  struct Row {
    int chosen;
    QString title;
    bool enabled;
  };
  for (const Row& row : {Row{0, "发送", false}, Row{1, "发送(1)", true}, Row{3, "发送(3)", true}}) {
    // The choice builds up from row to row, and the present count doubles as the next index to
    // tap: going from 1 to 3 taps items 1 and 2. This works only while each tap is accepted, as it
    // is here with four photos and no more than three chosen.
    while (static_cast<int>(picker->selectedCount()) < row.chosen) {
      page.didTapSelectButton(static_cast<int>(picker->selectedCount()));
    }
    SCOPED_TRACE(row.chosen);
    EXPECT_EQ(page.doneButton()->titleForState(platform::kControlStateNormal), row.title);
    // The disabled title is checked too because that is the one in use while nothing is chosen.
    EXPECT_EQ(page.doneButton()->titleForState(platform::kControlStateDisabled), row.title);
    EXPECT_EQ(page.doneButton()->isEnabled(), row.enabled);
    EXPECT_EQ(page.previewButton()->isEnabled(), row.enabled);
    EXPECT_EQ(page.originalPhotoButton()->isEnabled(), row.enabled);
  }

  // A second picker, built directly and never shown, is enough to check the setting: done is on
  // although the choice is empty. Its name hides the fixture's open() for the rest of this test.
  PhotoPickerSettings always;
  always.alwaysEnableDoneBtn = true;
  PhotoPickerController open(always, album);
  EXPECT_EQ(open.selectedCount(), 0u);
  EXPECT_TRUE(open.doneEnabled());
  EXPECT_EQ(PhotoPickerController::doneTitle(QStringLiteral("好"), 12), QStringLiteral("好(12)"));
}

TEST_F(PhotoPickerTest, NineAtMostAndTheNumbersCloseUpAfterALetGo) {
  // Hues 36 degrees apart give ten different colours and end at 324, inside the 0 to 359 that
  // fromHsv accepts.
  for (int i = 0; i < 10; ++i) savePhoto(QColor::fromHsv(i * 36, 200, 220));
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  auto& page = grid(picker);
  ASSERT_EQ(picker->assets().size(), 10u);

  // The first through the cell's own circle, as a finger does.
  tapView(cell(picker, 0)->selectButton());
  EXPECT_EQ(picker->selectedCount(), 1u);
  EXPECT_EQ(host->presentedViewController(), picker) << "the circle chooses, it does not preview";
  // Item 0 is already chosen, so items 1 to 8 bring the count to nine and item 9 is the one turned
  // away.
  for (int i = 1; i < 10; ++i) page.didTapSelectButton(i);
  EXPECT_EQ(picker->selectedCount(), 9u) << "the tenth is refused";
  EXPECT_FALSE(picker->isSelected(picker->assets()[9].localIdentifier));
  EXPECT_TRUE(covered(picker, 9));
  EXPECT_FALSE(covered(picker, 8)) << "a chosen one can be let go";

  // Letting go of item 3, which was number 4, moves each later choice down by one: item 4 goes
  // from 5 to 4 and item 8 from 9 to 8. With a place free again, the refused item loses its cover.
  page.didTapSelectButton(3);
  EXPECT_EQ(picker->selectedCount(), 8u);
  EXPECT_FALSE(covered(picker, 9));
  // An empty string stands for an unchosen item, whose number label must also be hidden.
  const std::vector<QString> want = {"1", "2", "3", "", "4", "5", "6", "7", "8", ""};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cell(picker, i)->indexLabel()->text(), want[static_cast<std::size_t>(i)]);
    EXPECT_EQ(cell(picker, i)->indexLabel()->isHidden(),
              want[static_cast<std::size_t>(i)].isEmpty());
  }
  // The new choice goes to the end of the order and takes number 9; it does not fill the place
  // item 3 left.
  page.didTapSelectButton(9);
  EXPECT_EQ(picker->selectionNumber(picker->assets()[9].localIdentifier), 9);
}

TEST_F(PhotoPickerTest, PhotosOrOneShortVideoAndNeverAGif) {
  // The order of saving fixes the indexes used below: photo 0, short video 1, long video 2, GIF 3,
  // second photo 4.
  const auto photo = savePhoto(Qt::red);
  const auto video = saveVideo(2);
  const auto longVideo = saveVideo(95);
  const auto gif = saveGif();
  savePhoto(Qt::blue);
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  auto& page = grid(picker);
  ASSERT_EQ(picker->assets().size(), 5u) << "GIFs are shown, only not chosen";
  // Confirms that the clip really came out longer than 90 seconds, so its refusal below is about
  // length.
  EXPECT_GT(longVideo.duration, 90);

  // Nothing is chosen yet, so these refusals come from the items themselves and not from what
  // stands beside them.
  EXPECT_TRUE(picker->canSelect(video));
  EXPECT_FALSE(picker->canSelect(longVideo));
  EXPECT_FALSE(picker->canSelect(gif));
  EXPECT_TRUE(covered(picker, 2));
  EXPECT_TRUE(covered(picker, 3));
  EXPECT_FALSE(covered(picker, 1));

  page.didTapSelectButton(0);
  EXPECT_FALSE(picker->canSelect(video)) << "no video beside photos";
  EXPECT_TRUE(covered(picker, 1));
  // The tap on the covered video is ignored: the count stays at the one photo.
  page.didTapSelectButton(1);
  EXPECT_EQ(picker->selectedCount(), 1u);

  // The second tap on the photo lets it go. The choice must be empty again before the video can be
  // taken.
  page.didTapSelectButton(0);
  page.didTapSelectButton(1);
  EXPECT_TRUE(picker->isSelected(video.localIdentifier));
  EXPECT_FALSE(picker->canSelect(photo)) << "no photo beside a video";
  EXPECT_TRUE(covered(picker, 0));
  EXPECT_TRUE(covered(picker, 4));
}

TEST_F(PhotoPickerTest, PickedPhotosAreStoredAndSentThenThePickerGoes) {
  // One lying and one upright picture, so the order of sending can be read from the sizes alone.
  savePhoto(Qt::red, 300, 200);
  savePhoto(Qt::green, 200, 300);
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  // Chosen against the album's order, so sending in album order would fail the check below.
  grid(picker).didTapSelectButton(1);
  grid(picker).didTapSelectButton(0);
  tapView(grid(picker).doneButton());
  waitForSends(2);
  ASSERT_EQ(screen.sent.size(), 2u);
  // Only the folder is wanted; the name is a dummy and no such file needs to exist.
  const fs::path pictures =
      fs::path(NoxMediaManager::sharedManager().imagePathWithName("x")).parent_path();
  for (const Sent& s : screen.sent) {
    EXPECT_EQ(s.kind, "image");
    EXPECT_EQ(fs::path(s.path).parent_path(), pictures);
    EXPECT_EQ(fs::path(s.path).extension(), ".jpeg");
    EXPECT_TRUE(fs::exists(s.path));
  }
  EXPECT_EQ(screen.sent[0].size.width() < screen.sent[0].size.height(), true)
      << "sent in choice order: the upright one first";
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(PhotoPickerTest, FullSizePickStoresTheAlbumBytesAsTheyAre) {
  // A PNG source makes the byte comparison telling: a picture re-encoded as JPEG on the way could
  // not match it.
  const std::string png = fixtures::png(fixtures::quadrants(80, 60));
  const auto asset = save(png);
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  auto& page = grid(picker);
  // The full-size button is off while nothing is chosen, so the photo has to be picked first.
  page.didTapSelectButton(0);
  tapView(page.originalPhotoButton());
  EXPECT_TRUE(picker->isSelectOriginalPhoto());
  EXPECT_TRUE(page.originalPhotoButton()->isSelected());
  EXPECT_FALSE(page.originalPhotoLabel()->isHidden());
  EXPECT_FALSE(page.originalPhotoLabel()->text().isEmpty());
  tapView(page.doneButton());
  waitForSends(1);
  ASSERT_EQ(screen.sent.size(), 1u);
  const fs::path stored = screen.sent[0].path;
  EXPECT_EQ(stored.extension(), ".jpg") << "named .jpg whatever the bytes are";
  EXPECT_EQ(stored.stem().string().size(), 36u) << "a message UUID";
  EXPECT_EQ(stored.parent_path().filename(), "MyPic");
  EXPECT_EQ(slurp(stored), png) << "byte for byte";
  EXPECT_EQ(screen.sent[0].size, QSizeF(80, 60)) << "the full-size picture";
  // The small copy lies beside the full one and shares its stem, so either path leads to the
  // other.
  EXPECT_TRUE(fs::exists(stored.parent_path() / (stored.stem().string() + "_small.jpeg")));

  // The service itself: the path under its key; a fetch without data calls nothing back.
  PhotoPickerImageService service(album);
  // Stays empty until the fetch calls back, which is how the wait below knows it is done.
  std::optional<std::string> path;
  service.originalPhoto(asset, [&](const platform::Image&, const platform::AnyMap& info, bool) {
    path = info.at("OriginalPhotoPath").valueOr<std::string>(std::string());
  });
  int calls = 0;
  media::PhotoAsset missing = asset;
  // An identifier the album does not hold, on an otherwise valid asset, makes a fetch that finds
  // no data.
  missing.localIdentifier = "00000000-0000-0000-0000-000000000000";
  service.originalPhoto(missing, [&](const auto&, const auto&, bool) { ++calls; });
  // Only the good fetch can be waited for. The settling after it gives the other one time to call
  // back wrongly before calls is checked.
  EXPECT_TRUE(test::waitUntil(
      ui.queue(), [&] { return path.has_value(); }, 30s));
  settle();
  ASSERT_TRUE(path);
  EXPECT_EQ(slurp(*path), png);
  EXPECT_NE(*path, stored.string()) << "each fetch stores under a new id";
  EXPECT_EQ(calls, 0);
}

TEST_F(PhotoPickerTest, APickedVideoIsSentAsItsFileWithItsLength) {
  savePhoto(Qt::red);
  const auto video = saveVideo(2);
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  grid(picker).didTapSelectButton(1);
  tapView(grid(picker).doneButton());
  waitForSends(1);
  ASSERT_EQ(screen.sent.size(), 1u);
  const Sent& s = screen.sent[0];
  EXPECT_EQ(s.kind, "video");
  // The message carries the path of the album's own file, not of a copy.
  EXPECT_EQ(s.path, album.videoFile(video.localIdentifier).value().string());
  // A search from the end limited to position 0 can match only at the start, so this checks that
  // the path is plain and has no URL prefix.
  EXPECT_EQ(s.path.rfind("file://", 0), std::string::npos);
  EXPECT_NEAR(s.duration, video.duration, 1e-9);
  // The encoded length may differ a little from the 2 seconds asked for, hence the wide margin;
  // against the asset's own duration it must agree exactly.
  EXPECT_NEAR(s.duration, 2.0, 0.2);
  EXPECT_TRUE(fs::exists(s.thumbnail));
  EXPECT_EQ(fs::path(s.thumbnail).parent_path().filename(), "VideoPic");
  EXPECT_EQ(host->presentedViewController(), nullptr) << "the picker does not stay behind";
}

TEST_F(PhotoPickerTest, CancelClosesThePickerAndSendsNothing) {
  savePhoto(Qt::red);
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  // One photo is chosen first, so there is something that cancelling must hold back.
  grid(picker).didTapSelectButton(0);
  platform::Button* cancel = nullptr;
  // Walks the bar's views depth first and picks the button by its title. It is a std::function
  // because the lambda has to call itself.
  std::function<void(platform::View*)> find = [&](platform::View* v) {
    if (auto* b = dynamic_cast<platform::Button*>(v); b && b->currentTitle() == "取消") cancel = b;
    for (platform::View* sub : v->subviews()) find(sub);
  };
  find(picker->navigationBar());
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->titleColorForState(platform::kControlStateNormal),
            picker->settings().barItemTextColor);
  tapView(cancel);
  settle();
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_TRUE(screen.sent.empty());
}

TEST_F(PhotoPickerTest, PreviewShowsTheItemsChoiceAndHidesFullSizeForVideo) {
  savePhoto(Qt::red, 300, 200);
  saveVideo(2);
  savePhoto(Qt::blue, 200, 300);
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  // The last item is chosen first, so its number, 1, differs from its place in the album and item
  // 0 gets number 2.
  grid(picker).didTapSelectButton(2);
  grid(picker).didTapSelectButton(0);
  // A tap on the item itself previews the album from there.
  tapView(cell(picker, 2));
  settle();
  auto* preview = dynamic_cast<PhotoPickerPreviewViewController*>(picker->topViewController());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->currentIndex(), 2u);
  EXPECT_TRUE(preview->selectButton()->isSelected());
  EXPECT_EQ(preview->indexLabel()->text(), "1");
  EXPECT_FALSE(preview->indexLabel()->isHidden());
  EXPECT_EQ(preview->doneButton()->currentTitle(), "发送(2)");
  EXPECT_FALSE(preview->originalPhotoButton()->isHidden());
  ui.saveScreenshot("picker", "preview");

  // Two photos are chosen at this point, so the video is shown but cannot be picked, and the
  // controls for choosing and sending go away with it.
  preview->showItem(1);
  EXPECT_TRUE(preview->originalPhotoButton()->isHidden()) << "no full size for a video";
  EXPECT_TRUE(preview->selectButton()->isHidden()) << "the video cannot join photos";
  EXPECT_TRUE(preview->doneButton()->isHidden());

  preview->showItem(0);
  EXPECT_EQ(preview->indexLabel()->text(), "2");
  // Letting go in the preview changes the picker's own choice: the count falls from 2 to 1 here,
  // and the grid's button shows the same count after going back.
  tapView(preview->selectButton());
  EXPECT_FALSE(preview->selectButton()->isSelected());
  EXPECT_EQ(preview->doneButton()->currentTitle(), "发送(1)");
  tapView(preview->backButton());
  settle();
  EXPECT_EQ(picker->topViewController(), &grid(picker));
  EXPECT_EQ(grid(picker).doneButton()->currentTitle(), "发送(1)");
  EXPECT_FALSE(picker->isNavigationBarHidden());
}

TEST_F(PhotoPickerTest, GridScreens) {
  // The widths run from 160 to 280 at a height of 120, so the thumbnails are cut from shapes
  // between 4:3 and 7:3.
  for (int i = 0; i < 7; ++i) savePhoto(QColor::fromHsv(i * 50, 180, 230), 160 + i * 20, 120);
  saveVideo(2);
  saveVideo(95);
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  // Items 4, 1 and 2 in this order put the numbers out of step with the grid, which the screenshot
  // then shows.
  grid(picker).didTapSelectButton(4);
  grid(picker).didTapSelectButton(1);
  grid(picker).didTapSelectButton(2);
  settle();
  ui.saveScreenshot("picker", "grid");
  EXPECT_EQ(cell(picker, 4)->indexLabel()->text(), "1");
  EXPECT_TRUE(grid(picker).emptyLabel()->isHidden());
}

TEST_F(PhotoPickerTest, AnEmptyAlbumSaysSo) {
  PhotoPickerController* picker = open();
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(grid(picker).emptyLabel()->isHidden());
  EXPECT_EQ(grid(picker).emptyLabel()->text(), "无照片或视频");
  EXPECT_EQ(grid(picker).doneButton()->currentTitle(), "发送");
  ui.saveScreenshot("picker", "empty");
}

TEST(PickerBundleTest, TextsComeFromTheTableOnly) {
  struct Row {
    const char* key;
    const char* defaultValue;
    // Empty means the table has no such key, which is different from an empty text.
    std::optional<QString> text;
  };
  // A default value is never used: a known key gives the table's text and an unknown one gives
  // nothing, even with a default. Keys are matched by case, so "done" is unknown although "Done"
  // is there, and the %zd comes back unfilled for the caller to replace.
  const Row rows[] = {
      {"Done", "", QStringLiteral("发送")},
      {"Full image", "Original", QStringLiteral("原图")},
      {"No Photos or Videos", "", QStringLiteral("无照片或视频")},
      {"Select a maximum of %zd photos", "", QStringLiteral("你最多只能选择 %zd 张照片")},
      {"KEY", "en", QStringLiteral("简体中文")},
      {"Nope", "", std::nullopt},
      {"Nope", "Fallback", std::nullopt},
      {"done", "发送", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(PickerBundle::localizedStringForKey(row.key, row.defaultValue), row.text);
  }
  EXPECT_EQ(PickerBundle::localizedStringForKey("Cancel"), QStringLiteral("取消"));
  // Only the last part is compared, since the folders above it depend on where the tests run.
  EXPECT_EQ(PickerBundle::resourceBundlePath().filename(), "OvraClient.bundle");
}

}  // namespace
}  // namespace ovra
