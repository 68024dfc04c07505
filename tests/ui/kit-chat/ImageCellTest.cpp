// The picture row: frames copied from the layout, which file each side shows (the small
// copy, the full-size copy, the placeholder, animations), what a row keeps while its picture
// is not there yet, the tap's userInfo through a real touch, reuse and the pictures.
#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-chat/MediaCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// One colour for each file a row could show, so the pixel at the centre tells which one was drawn.
const QColor kSmall(220, 60, 60);
const QColor kOrigin(60, 170, 80);
const QColor kEarlier(60, 90, 220);

// The animation the GIF tests use; they count on its two frames. OVRA_RESOURCE_DIR must be set. A
// file that cannot be read gives an empty string.
std::string bundleGif() {
  const fs::path gif =
      fs::path(std::getenv("OVRA_RESOURCE_DIR")) / "OvraClient.bundle" / "[好的].gif";
  return platform::readFile(gif).valueOr("");
}

// Builds a picture row whose file is named by mediaPath, whether or not that file exists. The GIF
// rows pass QSizeF(), an invalid size, to stand for a picture whose size is not known.
std::shared_ptr<KoxMessageFrame> pictureRow(bool isSender, const std::string& id,
                                            const std::string& mediaPath,
                                            QSizeF size = QSizeF(160, 120),
                                            const std::string& picType = "") {
  auto a = test::rowArgs(TypePic, std::string("[图片]"), isSender);
  a.msgId = id;
  a.path = mediaPath;
  a.picSize = size;
  a.picType = picType;
  auto frame = test::row(a);
  frame->model()->message->deliveryState = DeliveryState::Sent;
  return frame;
}

// One cell inside a recorder that fills the root view, so events the cell sends up its superviews
// end in recorder->events. Both pointers are borrowed from the view tree.
class ImageCellTest : public test::ChatCellTest {
 protected:
  void SetUp() override {
    ChatCellTest::SetUp();
    recorder = ui.root().addSubview(std::make_unique<test::FullRouterRecorder>(ui.root().bounds()));
    cell = recorder->addSubview(std::make_unique<NoxChatMessageImageCell>());
    cell->setFrame(QRectF(0, 40, test::screenWidth(), 400));
  }
  // Caches/Chat/MyPic/<id>.png holding a drawn picture.
  std::string savePng(const std::string& id, const QColor& colour, QSize size = QSize(160, 120)) {
    const std::string path = NoxMediaManager::sharedManager().getImagePath(id, "png");
    // EXPECT and not ASSERT, because an ASSERT can only return from a function that returns void.
    EXPECT_TRUE(test::drawnPicture(size.width(), size.height(), colour)
                    .save(QString::fromStdString(path), "PNG"));
    return path;
  }
  // Returns the path the manager chose. Tests that named the path beforehand compare the two, so a
  // row really points at the saved file.
  std::string saveGif(const std::string& id) {
    return NoxMediaManager::sharedManager().saveGifImage(bundleGif(), id, "gif");
  }
  // What the button shows now; a null image means that it shows no picture at all.
  platform::Image background() const {
    return cell->imageBtn()->backgroundImageForState(platform::kControlStateNormal);
  }
  // Gives the cell a row and returns once its picture has settled, so the checks that follow don't
  // race the decoding.
  void configure(const std::shared_ptr<KoxMessageFrame>& frame) {
    cell->setModelFrame(frame);
    ui.drain();
    settle();
  }
  // Stored pictures decode off the main queue; a file that fails leads to the next one.
  void settle() {
    // Each round lets the workers finish and then lets the main queue take their results, which
    // may start the decoding of another file. One round would stop at the first failure; five
    // leave room for several fallbacks.
    for (int round = 0; round < 5; ++round) {
      // A timeout here fails the test but returns only from settle(); the calling test goes on.
      ASSERT_TRUE(platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
      ui.drain();
    }
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::FullRouterRecorder* recorder = nullptr;
  NoxChatMessageImageCell* cell = nullptr;
};

TEST_F(ImageCellTest, ThePictureSitsAtTheLayoutsRectWithNoBubbleOnEitherSide) {
  for (const bool isSender : {true, false}) {
    SCOPED_TRACE(isSender ? "visitor" : "received");
    // Separate ids keep the two sides' files apart, so the second pass cannot show the picture
    // saved by the first.
    const std::string id = isSender ? "ID-FRAMES-VISITOR" : "ID-FRAMES-RECEIVED";
    // The picture file is 160 by 120 while the row says 300 by 100, so the frame checked below has
    // to come from the layout and not from the file.
    auto frame = pictureRow(isSender, id, savePng(id, kSmall), QSizeF(300, 100));
    configure(frame);
    EXPECT_EQ(cell->imageBtn()->frame(), frame->picViewF);
    EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
    EXPECT_EQ(cell->imageBtn()->cornerRadius(), 5.0);
    EXPECT_TRUE(cell->imageBtn()->clipsToBounds());
    EXPECT_TRUE(cell->bubbleView()->image().isNull());
    EXPECT_FALSE(cell->bubbleView()->isUserInteractionEnabled());
    // The audit badge follows the layout but is never on screen.
    EXPECT_EQ(cell->auditStatusBtn()->frame(), frame->aduitStatusViewF);
    EXPECT_EQ(cell->auditStatusBtn()->superview(), nullptr);
    // Only direct children of the content view are collected. The audit buttons exist as objects,
    // so the check is that they were not added there.
    std::set<const platform::View*> content;
    for (const auto* v : cell->contentView().subviews()) content.insert(v);
    EXPECT_TRUE(content.count(cell->imageBtn()));
    EXPECT_FALSE(content.count(cell->auditRejectedBtn()));
    EXPECT_FALSE(content.count(cell->auditApprovedBtn()));
    EXPECT_TRUE(test::centreNear(background().pixels(), kSmall));
    EXPECT_EQ(cell->strEnableAudit(), "");
    EXPECT_FALSE(cell->msgAuditStatus().has_value());
  }
}

TEST_F(ImageCellTest, EachSideShowsTheFileItsRulesName) {
  // Small, Origin and Earlier are told apart by colour: red, green and blue. Nothing means a null
  // background, which is different from the placeholder, itself a picture.
  enum class Shows { Small, Origin, Placeholder, Animation, Earlier, Nothing };
  struct Case {
    const char* name;
    bool isSender;
    bool gifRow;                 // the row's media path ends in ".gif"
    bool fileThere;              // the row's own file exists
    bool originThere;            // Caches/Chat/MyPic/<id>origin.jpg exists
    const char* otherExtension;  // media path with this ending instead
    Shows shows;
  };
  // The sides differ where no file can be shown: for an unknown ending the visitor's own row keeps
  // the earlier picture, while a received row is cleared. A missing GIF keeps the earlier picture
  // on both sides, and a missing PNG gives the placeholder on both.
  const Case cases[] = {
      {"own png", true, false, true, false, nullptr, Shows::Small},
      {"own png missing", true, false, false, false, nullptr, Shows::Placeholder},
      {"own gif", true, true, true, false, nullptr, Shows::Animation},
      {"own gif missing", true, true, false, false, nullptr, Shows::Earlier},
      {"own unknown ending", true, false, true, false, ".bmp", Shows::Earlier},
      {"received png", false, false, true, false, nullptr, Shows::Small},
      {"received png with full size", false, false, true, true, nullptr, Shows::Origin},
      {"received png missing", false, false, false, false, nullptr, Shows::Placeholder},
      {"received gif downloaded", false, true, true, false, nullptr, Shows::Animation},
      {"received gif not yet", false, true, false, false, nullptr, Shows::Earlier},
      {"received upper-case GIF", false, false, true, false, ".GIF", Shows::Nothing},
      {"received unknown ending", false, false, true, false, ".bmp", Shows::Nothing},
      {"received, nothing downloaded yet", false, false, false, false, "", Shows::Placeholder},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 10 keeps the suffix at two digits for all the cases, so each id has the same
    // length: the first ends in 0110, the last in 0122.
    const std::string id = "0A1B2C3D-0000-4000-8000-0000000001" + std::to_string(10 + n++);
    // The same message shown before with another picture: what "earlier" means.
    auto earlierPath = NoxMediaManager::sharedManager().getImagePath(id + "e", "png");
    // Saved under the id with an "e" added, so this file is never taken for the row's own file.
    ASSERT_TRUE(test::drawnPicture(40, 40, kEarlier).save(QString::fromStdString(earlierPath)));
    // The same message id as the row under test. The cell may keep a picture only for the same
    // message; AReusedCellShowsOnlyTheNewRow shows the picture going when the id changes.
    configure(pictureRow(c.isSender, id, earlierPath));
    ASSERT_TRUE(test::centreNear(background().pixels(), kEarlier));

    const auto myPic = platform::Paths::caches() / "Chat" / "MyPic";
    std::string path;
    // An empty ending and a null one mean different things: empty gives the row no path at all,
    // null leaves the choice to gifRow.
    if (c.otherExtension && !*c.otherExtension) {
      path.clear();
    } else if (c.otherExtension) {
      path = (myPic / (id + c.otherExtension)).string();
      if (c.fileThere) {
        // A readable GIF is stored under the odd ending, so the result depends on the path's
        // ending and not on a missing or broken file.
        ASSERT_TRUE(platform::writeFileAtomically(path, bundleGif()).ok());
      }
    } else if (c.gifRow) {
      path = (myPic / (id + ".gif")).string();
      if (c.fileThere) {
        // Checks that the manager stores the GIF exactly where the row will look for it.
        ASSERT_EQ(saveGif(id), path);
      }
    } else {
      path = (myPic / (id + ".png")).string();
      if (c.fileThere) savePng(id, kSmall);
    }
    auto frame = pictureRow(c.isSender, id, path, QSizeF(160, 120), c.gifRow ? "gif" : "");
    if (c.originThere) {
      // Has to be saved before configure, since the row looks for the full-size copy when it is
      // given its frame. The small copy is there too, so green proves which of them wins.
      NoxMediaManager::sharedManager().saveOriginImage(
          platform::Image(test::drawnPicture(320, 240, kOrigin)), id, "jpg");
    }
    configure(frame);
    const QImage shown = background().pixels();
    switch (c.shows) {
      case Shows::Small:
        EXPECT_TRUE(test::centreNear(shown, kSmall));
        // An index of -1 means that no animation is running on the button.
        EXPECT_EQ(cell->imageBtn()->backgroundFrameIndex(), -1);
        break;
      case Shows::Origin:
        EXPECT_TRUE(test::centreNear(shown, kOrigin));
        break;
      case Shows::Placeholder:
        EXPECT_TRUE(NoxMediaManager::sharedManager().looksLikePlaceholder(background()));
        break;
      case Shows::Animation:
        EXPECT_EQ(cell->imageBtn()->animatedBackgroundFrames().size(), 2u);
        // Still the first frame, because no time has been advanced since the animation was set.
        EXPECT_EQ(cell->imageBtn()->backgroundFrameIndex(), 0);
        break;
      case Shows::Earlier:
        EXPECT_TRUE(test::centreNear(shown, kEarlier));
        break;
      case Shows::Nothing:
        EXPECT_TRUE(shown.isNull());
        break;
    }
  }
}

// The same message is given to the cell twice, before and after its file exists. The second time
// must look at the disk again, although neither id nor path has changed.
TEST_F(ImageCellTest, AReceivedAnimationArrivesWithTheReloadAfterItsDownload) {
  const std::string id = "0A1B2C3D-0000-4000-8000-00000000A001";
  const std::string path = (platform::Paths::caches() / "Chat" / "MyPic" / (id + ".gif")).string();
  configure(pictureRow(false, id, path, QSizeF(), "gif"));
  // Null and not an earlier picture, as this cell has shown nothing before.
  EXPECT_TRUE(background().isNull());
  ASSERT_EQ(saveGif(id), path);
  configure(pictureRow(false, id, path, QSizeF(), "gif"));
  ASSERT_EQ(cell->imageBtn()->animatedBackgroundFrames().size(), 2u);
  const auto gif = platform::media::AnimatedImage::fromData(bundleGif());
  ASSERT_TRUE(gif);
  // Advances by just the first frame's own time, so the second frame, index 1, must be showing.
  ui.advance(std::chrono::duration_cast<platform::Duration>(
      std::chrono::duration<double>(gif->duration(0))));
  EXPECT_EQ(cell->imageBtn()->backgroundFrameIndex(), 1);
}

// The screen's download, its reload and this row together: a GIF fetched for a received row
// plays in the row the table shows.
class PictureHttp : public platform::HttpClient {
 public:
  std::vector<platform::HttpCompletion> pending;
  platform::HttpRequestId send(platform::HttpRequest, platform::HttpCompletion c) override {
    pending.push_back(std::move(c));
    return pending.size();
  }
  void cancel(platform::HttpRequestId) override {}
};

TEST_F(ImageCellTest, APictureTheScreenDownloadsShowsInTheTablesRow) {
  PictureHttp http;
  // The client lives on this test's stack, so the shared pointer is reset at the end, after the
  // screen that uses it is gone.
  platform::HttpClient::setShared(&http);
  auto chat = std::make_shared<OvraCustomerChatVC>();
  auto nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  ui.setRootViewController(nav);
  nav->pushViewController(chat, false);
  ui.drain();
  // Drops the requests the screen made on opening, unanswered, so that the picture's download is
  // the only entry counted below.
  http.pending.clear();
  auto a = test::rowArgs(TypePic, std::string("[图片]"), false);
  a.msgId = "0A1B2C3D-0000-4000-8000-00000000A101";
  a.urlPath = "https://media.example.com/a.gif";
  a.picType = "gif";
  chat->addObject(test::row(a), false, false);
  ui.layout();
  // Looks the cell up afresh on each call, after a layout, because a reload may put another cell
  // in the row and a kept pointer could be out of date.
  auto shown = [&] {
    ui.layout();
    return dynamic_cast<NoxChatMessageImageCell*>(
        chat->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0)));
  };
  ASSERT_NE(shown(), nullptr);
  EXPECT_TRUE(NoxMediaManager::sharedManager().looksLikePlaceholder(
      shown()->imageBtn()->backgroundImageForState(platform::kControlStateNormal)))
      << "a row with nothing downloaded yet shows the placeholder";
  ASSERT_EQ(http.pending.size(), 1u);
  platform::HttpResponse reply;
  reply.status = 200;
  reply.body = bundleGif();
  // Moved out of the list before it is called: the completion may send another request, and a
  // growing vector would move the entry that is being run.
  auto done = std::move(http.pending[0]);
  done(reply);
  ui.drain();
  // Called for its layout: the reloaded row gets its cell here and can begin decoding, which
  // settle() then waits for.
  shown();
  settle();
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown()->imageBtn()->animatedBackgroundFrames().size(), 2u);
  // The screen goes first, then the queued work runs, and only then is the client taken away, so
  // nothing left over can call a client that is gone.
  nav->setViewControllers({}, false);
  chat.reset();
  ui.drain();
  platform::HttpClient::setShared(nullptr);
}

TEST_F(ImageCellTest, ARealTapSendsTheRowAndBothRects) {
  const std::string id = "0A1B2C3D-0000-4000-8000-00000000B001";
  auto frame = pictureRow(false, id, savePng(id, kSmall, QSize(200, 100)), QSizeF(200, 100));
  configure(frame);
  ui.layout();
  // The driver taps in root view coordinates, so the button's centre is converted from its own
  // bounds.
  const QPointF centre =
      cell->imageBtn()->convertPointTo(cell->imageBtn()->bounds().center(), &ui.root());
  ui.tap(centre);
  ASSERT_EQ(recorder->events.size(), 1u);
  const auto& e = recorder->events[0];
  EXPECT_EQ(e.name, HuvRouterEventImageTapEventName);
  std::set<std::string> keys;
  for (const auto& [k, v] : e.userInfo) keys.insert(k);
  // Compares the whole set of keys, so an extra key fails as well as a missing one.
  EXPECT_EQ(keys, (std::set<std::string>{"HuvMessageKey", "smallRect", "bigRect"}));
  // Compares pointers: the event must carry the very frame object given to the cell, not an equal
  // copy.
  EXPECT_EQ(e.userInfo.at("HuvMessageKey").getShared<KoxMessageFrame>(), frame);
  const QRectF small = e.userInfo.at("smallRect").valueOr<QRectF>({});
  // The small rect is the button's place in the window, not in the cell.
  EXPECT_EQ(small,
            cell->imageBtn()->convertRectTo(cell->imageBtn()->bounds(), &ui.window().rootView()));
  const QSizeF screen = platform::ScreenProfile::main().size();
  const QRectF big = e.userInfo.at("bigRect").valueOr<QRectF>({});
  // The full-screen rect takes the screen's width and keeps the picture's shape, centred from top
  // to bottom. For 200 by 100 on a screen of 375 by 667, h is 187.5 and the top is at 239.75.
  const double h = background().size().height() / background().size().width() * screen.width();
  EXPECT_EQ(big, QRectF(0, (screen.height() - h) / 2, screen.width(), h));
}

// A row without a picture still has a button that takes touches, but its tap must send no event,
// since there is nothing to enlarge.
TEST_F(ImageCellTest, ATapBeforeAnyPictureDoesNothing) {
  const std::string id = "0A1B2C3D-0000-4000-8000-00000000C001";
  const std::string path = (platform::Paths::caches() / "Chat" / "MyPic" / (id + ".gif")).string();
  configure(pictureRow(false, id, path, QSizeF(), "gif"));
  ui.layout();
  const QPointF centre =
      cell->imageBtn()->convertPointTo(cell->imageBtn()->bounds().center(), &ui.root());
  // Without this check the test would also pass if the tap had simply missed the button.
  ASSERT_EQ(ui.viewAt(centre), cell->imageBtn()) << "the tap lands on the picture's button";
  ui.tap(centre);
  EXPECT_TRUE(recorder->events.empty());
  // The same tap once the picture is there reaches the screen.
  configure(pictureRow(false, id, saveGif(id), QSizeF(), "gif"));
  ui.layout();
  // Lets the driver's tap delay pass, so that the second touch counts as a new tap.
  ui.advance(test::UiTestDriver::kNextTapDelay);
  // The point is worked out again because the new row may have moved or resized the button.
  ui.tap(cell->imageBtn()->convertPointTo(cell->imageBtn()->bounds().center(), &ui.root()));
  EXPECT_EQ(recorder->events.size(), 1u);
}

// Takes one cell through four messages: a playing GIF, a still picture, a GIF not yet stored, and
// a visitor's GIF whose path leads nowhere.
TEST_F(ImageCellTest, AReusedCellShowsOnlyTheNewRow) {
  const std::string gifId = "0A1B2C3D-0000-4000-8000-00000000D001";
  configure(pictureRow(true, gifId, saveGif(gifId), QSizeF(), "gif"));
  ASSERT_EQ(cell->imageBtn()->animatedBackgroundFrames().size(), 2u);

  const std::string pngId = "0A1B2C3D-0000-4000-8000-00000000D002";
  // A tall picture on the other side, so the picture's frame has to be laid out anew for this row.
  auto received =
      pictureRow(false, pngId, savePng(pngId, kSmall, QSize(120, 240)), QSizeF(120, 240));
  configure(received);
  EXPECT_EQ(cell->modelFrame(), received);
  EXPECT_EQ(cell->imageBtn()->frame(), received->picViewF);
  EXPECT_EQ(cell->imageBtn()->backgroundFrameIndex(), -1) << "the old animation stopped";
  EXPECT_TRUE(test::centreNear(background().pixels(), kSmall));
  EXPECT_EQ(cell->headImageView()->frame(), received->headImageViewF);

  // A row whose picture is not there yet does not inherit the last row's picture.
  const std::string waitingId = "0A1B2C3D-0000-4000-8000-00000000D003";
  const std::string waiting =
      (platform::Paths::caches() / "Chat" / "MyPic" / (waitingId + ".gif")).string();
  configure(pictureRow(false, waitingId, waiting, QSizeF(), "gif"));
  // The id differs from the last row's, so the red picture must go. With the same id, a missing
  // GIF would keep what was shown.
  EXPECT_TRUE(background().isNull());
  configure(
      pictureRow(true, "0A1B2C3D-0000-4000-8000-00000000D004", "/nowhere/x.gif", QSizeF(), "gif"));
  EXPECT_TRUE(background().isNull());
}

TEST_F(ImageCellTest, TheScreenDrawsPictureRowsWithThisCell) {
  auto chat = std::make_shared<OvraCustomerChatVC>();
  auto nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  ui.setRootViewController(nav);
  nav->pushViewController(chat, false);
  ui.drain();
  auto a = test::rowArgs(TypePic, std::string("[图片]"), true);
  a.msgId = "";  // nothing to fetch
  chat->addObject(test::row(a), true, false);
  // Asks the screen for the cell directly, without a layout of the table, and holds the result
  // while its type is checked.
  auto cellForRow =
      chat->cellForRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(0, 0));
  EXPECT_NE(dynamic_cast<NoxChatMessageImageCell*>(cellForRow.get()), nullptr);
  nav->setViewControllers({}, false);
  chat.reset();
  ui.drain();
}

// Saves one strip for each side with a wide, a tall and an animated picture. It checks only that
// the strips are saved, not how they look.
TEST_F(ImageCellTest, Screenshots) {
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  // Hides the fixture's own recorder and cell so that they don't show in the saved pictures.
  recorder->setHidden(true);
  for (const bool isSender : {true, false}) {
    // The side's letter goes into each id, so the visitor's and the received rows have separate
    // files.
    const std::string side = isSender ? "V" : "R";
    const std::string wide = "0A1B2C3D-0000-4000-8000-0000000E0" + side + "01";
    const std::string tall = "0A1B2C3D-0000-4000-8000-0000000E0" + side + "02";
    const std::string gif = "0A1B2C3D-0000-4000-8000-0000000E0" + side + "03";
    std::vector<std::shared_ptr<KoxMessageFrame>> rows = {
        pictureRow(isSender, wide, savePng(wide, QColor(120, 180, 230), QSize(400, 260)),
                   QSizeF(400, 260)),
        pictureRow(isSender, tall, savePng(tall, QColor(240, 190, 110), QSize(180, 320)),
                   QSizeF(180, 320)),
        pictureRow(isSender, gif, saveGif(gif), QSizeF(), "gif"),
    };
    EXPECT_TRUE(test::saveRowStrip<NoxChatMessageImageCell>(
        rows, isSender ? "image-visitor" : "image-received"));
  }
}

}  // namespace
}  // namespace ovra
