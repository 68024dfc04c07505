// Video elements of rich-text and robot answers: the still is frame 0 of the video's first
// bytes, fetched once through the HTTP client (capped, a 2xx reply with a body only), shown
// with the play badge and stored under the address before its signature; a still that cannot
// be made leaves the badged placeholder.
#include "OvraClientKit/Chat/View/cell/NoxElementVideoStill.h"

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichImageCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/QuinRobotCombinationImageVideoSubview.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

// Side of the square given to an element, in points. It differs from the clip's 160 by 120 on
// purpose of the checks: an image of the clip's size cannot have taken its size from the view.
constexpr double kSide = 300;

// One element view of either answer kind, as its row makes it.
struct Shown {
  // The view and its picture belong to the parent view, so both pointers dangle once the view is
  // destroyed. The address is a copy and stays usable after that.
  platform::View* view = nullptr;
  platform::ImageView* picture = nullptr;
  std::string address;
};

// The key travels as the element's text, and the view makes the address from it. The address is
// therefore read back only after the model is set.
Shown robotVideo(platform::View& parent, const std::string& key) {
  auto e = std::make_shared<CombinationMessage>();
  e->type = "4";
  e->text = key;
  e->name = "demo.mp4";
  e->robotProvider = "bot";
  e->contentF = {0, 0, kSide, kSide};
  auto* v = parent.addSubview(
      OvraBaseView::create<QuinRobotCombinationImageVideoSubview>(QRectF(0, 0, kSide, kSide)));
  v->setWithCombinationModel(e);
  return {v, v->picView(), v->urlPath()};
}

// Here the element carries a path instead of a key. The path becomes a fetchable address through
// the service address saved in SetUp.
Shown richVideo(platform::View& parent, const std::string& key) {
  auto e = std::make_shared<RichTextMessage>();
  e->type = "video";
  e->urlPath = "/files/" + key + ".mp4";
  e->contentF = {0, 0, kSide, kSide};
  auto* v = parent.addSubview(
      OvraBaseView::create<NoxChatMessageRichImageCell>(QRectF(0, 0, kSide, kSide)));
  v->setWithModel(e);
  return {v, v->picView(), v->urlPath()};
}

// Pairs a name for the failure trace with the function that shows the element, so one loop runs
// the same checks on both answer kinds.
struct Kind {
  const char* name;
  std::function<Shown(platform::View&, const std::string&)> show;
};
const Kind kKinds[] = {{"robot", robotVideo}, {"rich text", richVideo}};

class ElementVideoStillTest : public test::ChatCellTest {
 protected:
  void SetUp() override {
    ChatCellTest::SetUp();
    // The still reader keeps static state that outlives a test, so it is cleared before the next
    // one counts its reads.
    NoxElementVideoStill::resetForTesting();
    auto& save = OnlineDataSave::shareOnlineDataSave();
    // Needed for a fetch to happen at all: with an empty service address the elements have nothing
    // they may load.
    save.saveOnlineUrl("https://cs.example.com");
    save.saveEnterpriseId("ent-1");
    save.saveAccessId("acc-1");
    platform::HttpClient::setShared(&http);
  }
  void TearDown() override {
    // Reads still under way have to land while the client and the queue exist, so this comes
    // before the client is taken away.
    settle();
    platform::HttpClient::setShared(nullptr);
    ChatCellTest::TearDown();
  }
  // Lets the workers finish and their answers land; the bound only catches a hang.
  void settle() { ASSERT_TRUE(test::settleWorkers(ui.queue())); }
  // Encodes a real clip, since the code under test has to decode what it is sent. Six frames at 10
  // a second make 0.6 seconds. The size of 160 by 120 is what the tests later look for in the
  // shown image.
  std::string clipBytes() {
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.frames = 6;
    spec.fps = 10;
    spec.audio = false;
    const std::string path = (platform::Paths::tmp() / "served.mp4").string();
    EXPECT_TRUE(test::writeClip(ui.queue(), path, spec));
    return test::readFile(path);
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::HeldHttp http;
};

// Runs both kinds against four replies, so eight videos in all. The calls are not cleared in
// between, which is why their number must equal the number of videos shown so far.
TEST_F(ElementVideoStillTest, AServiceVideoShowsItsFirstFrameOnceItsFirstBytesCome) {
  const std::string bytes = clipBytes();
  struct Reply {
    const char* name;
    long status;
    std::string body;
    // Whether a still is expected. The 404 reply carries the bytes of a good clip, so its status
    // alone must refuse it; the 206 reply carries the same bytes as partial content and is
    // accepted.
    bool still;
  };
  const Reply replies[] = {
      {"not found", 404, bytes, false},
      {"empty body", 200, "", false},
      {"not a video", 200, "<html>gone</html>", false},
      {"the video's first bytes", 206, bytes, true},
  };
  int n = 0;
  for (const Kind& kind : kKinds) {
    for (const Reply& r : replies) {
      SCOPED_TRACE(std::string(kind.name) + ": " + r.name);
      // A new key each round gives an address with no stored still. The first round uses clip-0
      // and leaves n at 1, which is also the number of calls expected next.
      const std::string key = "clip-" + std::to_string(n++);
      const Shown shown = kind.show(ui.root(), key);
      // Kept as it was before the reply, to show later that a failed still leaves the picture
      // unchanged.
      const platform::Image placeholder = shown.picture->image();
      ASSERT_FALSE(placeholder.isNull()) << "the badged placeholder at once";
      settle();
      ASSERT_EQ(http.calls.size(), static_cast<std::size_t>(n)) << "one fetch per video";
      const platform::HttpRequest& request = http.calls.back().request;
      EXPECT_EQ(request.url, shown.address);
      // The cap goes out with the request, so the limit is the client's to keep and does not
      // depend on how much the server sends.
      EXPECT_EQ(request.maxBodyBytes, KoxRowLimits::kMaxMediaBytes);
      ASSERT_FALSE(request.headers.empty());
      // Only a part of the file is asked for, since frame 0 needs just the beginning.
      EXPECT_EQ(request.headers[0].first, "Range");
      EXPECT_EQ(shown.picture->image().uprightPixels(), placeholder.uprightPixels())
          << "the placeholder until the still is made";

      http.reply(http.calls.size() - 1, r.status, r.body);
      settle();
      // The count must drop to zero after a refused reply as well; a read left open would make a
      // later view wait for an answer that has already come.
      EXPECT_EQ(NoxElementVideoStill::readsInFlight(), 0u);
      const QImage now = shown.picture->image().uprightPixels();
      const std::string stored = NoxElementVideoStill::storedPath(shown.address);
      // Nothing is stored for a refused reply, so showing the video later can try again.
      EXPECT_EQ(platform::isRegularFile(stored), r.still);
      if (r.still) {
        EXPECT_EQ(shown.picture->image().size(), QSizeF(160, 120)) << "the video's own frame";
        // The quarters come out as 0, 1, 2, 3 only if the frame is neither turned nor mirrored,
        // and is the clip's own picture.
        EXPECT_EQ(test::quadrantsOf(now), (std::vector<int>{0, 1, 2, 3}));
      } else {
        EXPECT_EQ(now, placeholder.uprightPixels());
      }
      shown.view->removeFromSuperview();
    }
  }
}

TEST_F(ElementVideoStillTest, AStoredStillIsShownAgainWithoutAFetchWhateverTheSignature) {
  const std::string bytes = clipBytes();
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    // Index 0 and the count of one hold again for the second kind. Its key is the same, so its
    // address must differ from the first kind's, or the stored still would answer and no call
    // would come.
    http.calls.clear();
    const Shown first = kind.show(ui.root(), "again");
    // A second view of the same video while the first read is under way shares it.
    const Shown twin = kind.show(ui.root(), "again");
    settle();
    ASSERT_EQ(http.calls.size(), 1u);
    // A server may ignore the range and send the whole file with 200; that is accepted just as 206
    // is.
    http.reply(0, 200, bytes);
    settle();
    EXPECT_EQ(first.picture->image().size(), QSizeF(160, 120));
    EXPECT_EQ(twin.picture->image().size(), QSizeF(160, 120));

    // Configured again later, signed anew: the still comes from the store.
    ui.advance(std::chrono::seconds(2));
    const Shown later = kind.show(ui.root(), "again");
    settle();
    EXPECT_EQ(http.calls.size(), 1u) << "no second fetch";
    // The path is made from the address without its signature, so two signings of one video lead
    // to the same stored file.
    EXPECT_EQ(NoxElementVideoStill::storedPath(later.address),
              NoxElementVideoStill::storedPath(first.address));
    EXPECT_EQ(test::quadrantsOf(later.picture->image().uprightPixels()),
              (std::vector<int>{0, 1, 2, 3}));
    for (const Shown& s : {first, twin, later}) s.view->removeFromSuperview();
  }
}

TEST_F(ElementVideoStillTest, AViewGoneBeforeItsStillCameIsLeftAlone) {
  const std::string bytes = clipBytes();
  Shown shown = robotVideo(ui.root(), "gone");
  settle();
  ASSERT_EQ(http.calls.size(), 1u);
  // Taking the view out hands over its ownership, and the reset destroys it while its fetch is
  // still held. From here on only shown.address may be used.
  shown.view->takeFromSuperview().reset();
  http.reply(0, 200, bytes);
  settle();
  EXPECT_EQ(NoxElementVideoStill::readsInFlight(), 0u);
  EXPECT_TRUE(platform::isRegularFile(NoxElementVideoStill::storedPath(shown.address)))
      << "stored for the next time it is shown";
}

TEST_F(ElementVideoStillTest, AnAddressThatIsNoServiceAddressIsNeverFetched) {
  // Cleared before the views are made, because they build their address when the model is set.
  OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("");
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const Shown shown = kind.show(ui.root(), "local");
    settle();
    EXPECT_TRUE(http.calls.empty()) << shown.address;
    // An empty path means there is no place to store a still, so none can be found there later
    // either.
    EXPECT_EQ(NoxElementVideoStill::storedPath(shown.address), "");
    EXPECT_FALSE(shown.picture->image().isNull());
    shown.view->removeFromSuperview();
  }
}

// Share of the pixels of area (points) that differ between two renders of the same screen.
double changedShare(const QImage& before, const QImage& after, const QRectF& area) {
  // The area is given in points and the renders are in pixels, so it is scaled first: at a scale
  // of 2, a square of 300 points covers 600 pixels.
  const double scale = platform::ScreenProfile::main().scale();
  // Clipped to the first image only. The second is read at the same coordinates, so both renders
  // must have the same size.
  const QRect px = QRectF(area.topLeft() * scale, area.size() * scale).toRect() & before.rect();
  int changed = 0;
  int all = 0;
  // Every second pixel in both directions is enough and costs a quarter of the work: 100 by 100
  // pixels give 2500 samples. QRect's bottom and right are the last pixels inside, hence the <= in
  // both loops.
  for (int y = px.top(); y <= px.bottom(); y += 2) {
    for (int x = px.left(); x <= px.right(); x += 2) {
      ++all;
      changed += before.pixel(x, y) != after.pixel(x, y);
    }
  }
  // An area wholly outside the render has no samples; it counts as unchanged instead of dividing
  // by zero.
  return all == 0 ? 0 : static_cast<double>(changed) / all;
}

TEST_F(ElementVideoStillTest, Screenshot) {
  std::string bytes;
#ifdef OVRA_SAMPLES_DIR
  bytes = test::readFile(std::string(OVRA_SAMPLES_DIR) + "/video.mp4");
#endif
  // The sample video is used when the build names a sample folder and the file has content;
  // otherwise the generated clip takes its place.
  if (bytes.empty()) bytes = clipBytes();
  NoxMediaManager::sharedManager().savaHeadName("小欧", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  auto rich = std::make_shared<RichTextMessage>();
  rich->type = "text";
  rich->content = "这是退货的操作演示：";
  auto video = std::make_shared<RichTextMessage>();
  video->type = "video";
  video->urlPath = "/files/returns-demo.mp4";
  auto richRow = test::row(test::rowArgs(
      HuvRichText, std::vector<std::shared_ptr<RichTextMessage>>{rich, video}, false));
  auto robotRow =
      test::row(test::rowArgs(TypeRobotCombination,
                              test::robotAnswer(platform::Json::array(
                                  {{{"type", "5"}, {"text", "<p>操作演示视频：</p>"}},
                                   {{"type", "4"}, {"text", "demo-key"}, {"name", "demo.mp4"}}})),
                              false));
  auto* richCell = ui.root().addSubview(std::make_unique<NoxChatMessageRichCell>());
  richCell->setFrame(QRectF(0, 20, test::screenWidth(), richRow->cellHight));
  richCell->setModelFrame(richRow);
  auto* robotCell = ui.root().addSubview(std::make_unique<OSRobotCombinationCell>());
  robotCell->setFrame(
      QRectF(0, richCell->frame().bottom(), test::screenWidth(), robotRow->cellHight));
  robotCell->setModelFrame(robotRow);
  // The requests have gone out but are unanswered, so the render taken next shows both
  // placeholders.
  settle();
  ui.layout();
  const QImage before = ui.render();
  // One call for each of the two video elements; the text elements beside them ask for nothing.
  ASSERT_EQ(http.calls.size(), 2u);
  for (std::size_t i = 0; i < http.calls.size(); ++i) http.reply(i, 206, bytes);
  settle();
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("cells", "video-elements"));
  const QImage after = ui.render();
  // Each element's square shows the video's frame instead of the placeholder.
  for (platform::View* cell :
       {static_cast<platform::View*>(richCell), static_cast<platform::View*>(robotCell)}) {
    platform::View* element = nullptr;
    // A search through the view tree with the vector as a stack: the last view is taken off,
    // checked, and its children are put on. It ends at the first element view of either kind.
    std::vector<platform::View*> pending{cell};
    while (!pending.empty() && !element) {
      platform::View* v = pending.back();
      pending.pop_back();
      if (dynamic_cast<NoxChatMessageRichImageCell*>(v) ||
          dynamic_cast<QuinRobotCombinationImageVideoSubview*>(v)) {
        element = v;
      }
      for (platform::View* child : v->subviews()) pending.push_back(child);
    }
    ASSERT_NE(element, nullptr);
    // Both renders are of the root view, so the element's square is needed in the root's
    // coordinates.
    const QRectF area = element->convertRectTo(element->bounds(), &ui.root());
    // Well under a full change, because parts of the square may look alike with the placeholder
    // and with the still.
    EXPECT_GT(changedShare(before, after, area), 0.3) << "the still is drawn in its square";
  }
}

}  // namespace
}  // namespace ovra
