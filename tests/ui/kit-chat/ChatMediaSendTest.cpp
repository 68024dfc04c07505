// The conversation screen's picture, voice, video and file sends against a recording HTTP
// client: each row shows before its upload in the sending state and turns sent or failed,
// size refusals leave no row, and a file picked in the local picker comes back as a row.
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileViewController.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/Src/OvraSendMultiMedia.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxVideoBrowserController.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/net/Http.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/TextBlock.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media/VoiceWav.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
namespace fs = std::filesystem;

// Depth-first search of the view tree, starting with the view itself. Only text blocks are
// compared, and the whole text must match, so a longer message that merely contains the words does
// not count. Visibility is not looked at: a text block that is still in the tree but hidden is
// found too.
bool showsText(const platform::View& view, const QString& text) {
  if (auto* bubble = dynamic_cast<const platform::TextBlock*>(&view)) {
    if (bubble->text() == text) return true;
  }
  for (const auto* child : view.subviews()) {
    if (child && showsText(*child, text)) return true;
  }
  return false;
}

// The request paths are what the tests hand to the recording client to count uploads and to answer
// them, so each kind of media can be followed separately within one conversation.
const std::string kVoice = "/api/app/message/voice";
const std::string kImage = "/api/app/message/image";
const std::string kVideo = "/api/app/message/video";
const std::string kFile = "/api/app/message/file";

// Shared setting for the send tests. A test calls push() first, which fills chat and nav; box(),
// lastRow() and the send calls dereference chat, which is null until then. Uploads stay unanswered
// until a test calls http.answer, and that gap is what lets the sending state be checked.
class ChatMediaSendTest : public ::testing::Test {
 protected:
  // Everything here has to stand before push() builds the conversation: the web view factory, the
  // shared HTTP client and the saved visitor and endpoint. The id endpoint-1 matters later,
  // because the host picture test expects only notifications for that receiver to add a row.
  void SetUp() override {
    platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&webPages));
    platform::HttpClient::setShared(&http);
    NoxMediaManager::sharedManager().resetForTesting();
    auto& save = OnlineDataSave::shareOnlineDataSave();
    save.saveOnlineUrl("https://cs.example.com");
    save.saveVisitorId("visitor-1");
    save.saveEndpointId("endpoint-1");
    save.saveMainUniqueId("mu-1");
    // The profile request does nothing and never calls back, and the avatar loader sets the image
    // it is handed straight away. Drawing a cell therefore adds no profile or avatar request to
    // the calls the tests count.
    NoxChatMessageBaseCell::setProfileRequestForTesting(
        [](const std::string&, const std::string&, auto, auto) {});
    NoxChatMessageBaseCell::setAvatarLoaderForTesting(
        [](platform::ImageView& v, const std::string&, const platform::Image& p) {
          v.setImage(p);
        });
  }
  // The order matters. The navigation stack is emptied before the last references to the
  // conversation go, then drain runs what is still queued, and only after that are the kit and the
  // cell hooks reset, so late work still meets the test doubles.
  void TearDown() override {
    platform::WebView::setFactoryForTesting({});
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    OvraClientKit::sharedOvraKit().resetForTesting();
    NoxChatMessageBaseCell::setProfileRequestForTesting({});
    NoxChatMessageBaseCell::setAvatarLoaderForTesting({});
    // The shared client is a pointer to a member of this fixture, which is destroyed after
    // TearDown; left in place it would dangle into the next test.
    platform::HttpClient::setShared(nullptr);
  }
  // The connection state is set before the conversation exists, so push(false) gives one that was
  // never connected. The history request is answered with an empty array, which is why tests can
  // expect the first send to be row one and a refused send to leave the data source empty.
  void push(bool connected = true) {
    if (connected) OvraClientKit::sharedOvraKit().onConnected();
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.answer(test::kHistoryPath, Json::array());
    ui.drain();
    ui.layout();
  }
  // Writes at most 64 bytes and then lets resize_file set the length, so a file of 51,300,000
  // bytes costs no large write; the rest reads as zeros. The temporary stream is closed at the end
  // of its statement, before the resize. The content has no media header, so this suits tests of
  // size and routing, not of decoding.
  std::string file(const std::string& name, std::size_t bytes) {
    const fs::path p = sandbox.path() / name;
    std::ofstream(p, std::ios::binary) << std::string(std::min<std::size_t>(bytes, 64), 'x');
    fs::resize_file(p, bytes);
    return p.string();
  }
  std::string png(const std::string& name) {
    const fs::path p = sandbox.path() / name;
    platform::Image::filled(Qt::red, QSizeF(40, 30)).pixels().save(QString::fromStdString(p));
    return p.string();
  }
  // Returns null for an empty conversation. Tests assert the row before passing it to state(),
  // which dereferences it unchecked.
  std::shared_ptr<KoxMessageFrame> lastRow() const {
    return chat->dataSource().empty() ? nullptr : chat->dataSource().back();
  }
  // Reads through the row's model on every call, so a row pointer taken right after the send shows
  // the later change to sent or failed.
  static DeliveryState state(const std::shared_ptr<KoxMessageFrame>& row) {
    return row->model()->message->deliveryState;
  }
  KoxChatBoxViewController& box() { return *chat->chatBoxVC(); }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::HeldHttp http;
  std::vector<platform::RecordingWebView*> webPages;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(ChatMediaSendTest, VoiceRowSendsAndTurnsSentOrFailed) {
  push();
  // Both outcomes run in the same conversation, so the upload count is cumulative: 1 after the
  // first send and 2 after the second. The second file has its own name, which keeps the two rows'
  // media paths apart.
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    const std::string wav = file(ok ? "a.wav" : "b.wav", 4000);
    chat->chatBoxViewControllerSendVoiceMessage(box(), wav);
    auto row = lastRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->model()->message->type, TypeVoice);
    EXPECT_EQ(row->model()->message->contentText(), "[语音]");
    EXPECT_EQ(row->model()->mediaPath, wav);
    EXPECT_EQ(row->model()->message->voiceDuration, 1000) << "shorter than 1001 ms counts 1000";
    // This has to be read before the upload is answered; after the answer and the drain the row
    // has already left the sending state.
    EXPECT_EQ(state(row), DeliveryState::Sending);
    ASSERT_EQ(http.count(kVoice), ok ? 1 : 2);
    http.answer(kVoice, Json::object(), ok ? 200 : 500);
    ui.drain();
    EXPECT_EQ(state(row), ok ? DeliveryState::Sent : DeliveryState::Failed);
    if (ok) {
      // Only the part after the first 13 characters is compared, so the id must be exactly 15
      // characters long and end in "-0". The answer was an empty object, so the id does not come
      // from it. An id shorter than 13 characters would make substr throw.
      EXPECT_EQ(row->model()->message->messageId.substr(13), "-0");
    }
  }
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0) << "a voice failure only marks the row";
}

TEST_F(ChatMediaSendTest, VoiceOverFiftyOrMissingAddsNothing) {
  push();
  // 51,300,000 bytes / 1000 / 1024 is just over 50.
  chat->chatBoxViewControllerSendVoiceMessage(box(), file("big.wav", 51300000));
  // This path is never created in the sandbox, and the next call passes no path at all. Neither
  // may leave a row, and the zero upload count below shows that all three sends stop before a
  // request is made.
  chat->chatBoxViewControllerSendVoiceMessage(box(), (sandbox.path() / "none.wav").string());
  chat->chatBoxViewControllerSendVoiceMessage(box(), "");
  EXPECT_TRUE(chat->dataSource().empty());
  EXPECT_EQ(http.count(kVoice), 0);
}

TEST_F(ChatMediaSendTest, PictureIsKeptUnderTheServerKeyOnceSent) {
  push();
  const auto picture = platform::Image::filled(Qt::blue, QSizeF(60, 40));
  // The path given here is not written by the test; the picture object is the source of the image,
  // and the path only accompanies it.
  chat->chatBoxViewControllerSendImageMessage(box(), picture, "/tmp/p/photo.jpeg");
  auto row = lastRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->model()->message->type, TypePic);
  EXPECT_EQ(row->model()->message->contentText(), "[图片]");
  EXPECT_EQ(state(row), DeliveryState::Sending);
  ASSERT_EQ(http.count(kImage), 1);
  // The server's key carries a .png ending, yet the copy is looked up below as "srv-key" with
  // "jpg": the ending is dropped from the key and the picture is stored as a JPEG file.
  http.answer(kImage, Json{{"values", {{"fileKey", "srv-key.png"}}}});
  ui.drain();
  EXPECT_EQ(state(row), DeliveryState::Sent);
  EXPECT_TRUE(fs::exists(NoxMediaManager::sharedManager().getImagePath("srv-key", "jpg")));
}

TEST_F(ChatMediaSendTest, ServerKeyThatIsNoFileNameIsNotStored) {
  push();
  chat->chatBoxViewControllerSendImageMessage(box(), platform::Image::filled(Qt::blue), "/x/a.jpg");
  // As a path this key would climb out of the picture folder. The row still turns sent, because
  // the upload itself succeeded; the key only decides whether a local copy is kept.
  http.answer(kImage, Json{{"values", {{"fileKey", "../.."}}}});
  ui.drain();
  EXPECT_EQ(state(lastRow()), DeliveryState::Sent);
  EXPECT_FALSE(fs::exists(NoxMediaManager::sharedManager().getImagePath("..", "jpg")));
}

TEST_F(ChatMediaSendTest, DisconnectedPictureRowFailsAtOnceWithoutUpload) {
  // Without the connected call the first picture still gets its row, but in the failed state and
  // with no request. The second send has an empty image and adds nothing, so the size stays 1 and
  // lastRow() is still the first picture's.
  push(false);
  chat->chatBoxViewControllerSendImageMessage(box(), platform::Image::filled(Qt::blue), "/x/a.jpg");
  chat->chatBoxViewControllerSendImageMessage(box(), platform::Image(), "/x/b.jpg");
  ASSERT_EQ(chat->dataSource().size(), 1u) << "a missing picture is ignored";
  EXPECT_EQ(state(lastRow()), DeliveryState::Failed);
  EXPECT_EQ(http.count(kImage), 0);
}

TEST_F(ChatMediaSendTest, VideoReadsWithoutTheFilePrefixAndKeepsThePathInTheRow) {
  push();
  const std::string video = file("clip.mp4", 2048);
  const std::string thumb = png("clip-thumb.png");
  chat->chatBoxViewControllerSendVideoMessage(box(), "file://" + video, 3.0, thumb);
  auto row = lastRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->model()->message->type, TypeVideo);
  EXPECT_EQ(row->model()->mediaPath, "file://" + video);
  // The stored still takes its name from the video, clip.mp4 giving clip.jpg, and not from the
  // thumbnail file clip-thumb.png that was passed in.
  EXPECT_TRUE(fs::exists(NoxMediaManager::sharedManager().videoImagePath("clip.jpg")));
  ASSERT_EQ(http.count(kVideo), 1);
  EXPECT_EQ(state(row), DeliveryState::Sending);
  http.answer(kVideo, Json::object(), 500);
  ui.drain();
  EXPECT_EQ(state(row), DeliveryState::Failed);
  EXPECT_TRUE(showsText(ui.root(), QStringLiteral("文件过大，请发送小于50M文件")))
      << "a failure without text shows the size text";
}

TEST_F(ChatMediaSendTest, SizeRefusalsToastTheLimitAndAddNoRow) {
  struct Case {
    const char* settings;
    std::size_t bytes;
    bool fromPicker;
    bool sent;
    const char* toast;
  };
  // The boundary pair shows how exact the picker's check is: 52,428,800 is 50 times 1,048,576 and
  // passes, one byte more is refused. Single precision could not tell them apart, as floats of
  // that size lie 4 apart. In the last case 10,000,000 / 1024 / 1024 is 9.54, named as 9M in the
  // toast; 9,500,000 bytes come to 9.06, so the file is refused although it is smaller than the
  // configured byte count.
  const Case cases[] = {
      // Input area: / 1000 / 1024 in single precision.
      {"", 51300000, false, false, "请发送小于50M文件"},
      // The same file from the picker: / 1024 / 1024 = 48.92.
      {"", 51300000, true, true, nullptr},
      {"", 52428800, true, true, nullptr},
      {"", 52428801, true, false, "请发送小于50M文件"},
      {R"({"appSettings":{"fileSize":10000000}})", 9500000, true, false, "请发送小于9M文件"},
  };
  push();
  const std::string thumb = png("t.png");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    OnlineDataSave::shareOnlineDataSave().saveAppSetting(c.settings);
    // Rows and held uploads pile up over the cases, so each case compares with the counts taken
    // just before its own send.
    const std::size_t rowsBefore = chat->dataSource().size();
    // The ending chosen for the file decides the route: a picked .bin goes up as a plain file,
    // while the input area case uses the video send.
    const int uploadsBefore = http.count(c.fromPicker ? kFile : kVideo);
    const std::string path =
        file("f" + std::to_string(n++) + (c.fromPicker ? ".bin" : ".mp4"), c.bytes);
    if (c.fromPicker) {
      auto model = std::make_shared<WynCacheFileModel>();
      model->filePath = path;
      // A picked file reaches the conversation only through this notification. The row is checked
      // right after the post with no drain between, so the observer has to run within the post.
      platform::NotificationCenter::defaultCenter().post(kSendFileMessageNotification, model);
    } else {
      chat->chatBoxViewControllerSendVideoMessage(box(), path, 1.0, thumb);
    }
    EXPECT_EQ(chat->dataSource().size(), rowsBefore + (c.sent ? 1 : 0));
    EXPECT_EQ(http.count(c.fromPicker ? kFile : kVideo), uploadsBefore + (c.sent ? 1 : 0));
    if (c.toast) {
      EXPECT_TRUE(showsText(ui.root(), QString::fromUtf8(c.toast)));
    }
    // Waiting the toast out keeps the cases apart. The first and the fourth expect the same words,
    // so a text left over from one could satisfy the check of the other.
    ui.advance(2400ms);  // two seconds, then the text's fade
    EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0);
  }
}

TEST_F(ChatMediaSendTest, PickedFilesBecomeRowsOfTheirKind) {
  push();
  struct Case {
    std::string name;
    std::string type;
    std::string upload;
  };
  // The ending of the picked file selects the message type and with it the upload path: txt
  // becomes a file card, mp3 a voice and png a picture.
  const std::vector<Case> cases = {{"notes.txt", std::string(TypeCustomFile), kFile},
                                   {"song.mp3", std::string(TypeVoice), kVoice},
                                   {"photo.png", std::string(TypePic), kImage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = std::make_shared<WynCacheFileModel>();
    // The picture has to be a real image that can be decoded, while 300 bytes of filler are enough
    // for the other two kinds.
    model->filePath = c.name == "photo.png" ? png(c.name) : file(c.name, 300);
    platform::NotificationCenter::defaultCenter().post(kSendFileMessageNotification, model);
    auto row = lastRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->model()->message->type, c.type);
    // Once shown, a file card's row points at where the card keeps its file.
    const std::string shown = c.type == TypeCustomFile
                                  ? NoxChatMessageCustomFileCell::localFilePath("notes")->string()
                                  : model->filePath;
    EXPECT_EQ(row->model()->mediaPath, shown);
    EXPECT_EQ(state(row), DeliveryState::Sending) << "no connection check on picked files";
    // Each case uses a different upload path, so the expected count is 1 every time although the
    // rows share one conversation.
    ASSERT_EQ(http.count(c.upload), 1);
    http.answer(c.upload, c.upload == kImage ? Json{{"values", {{"fileKey", "k"}}}} : Json{});
    ui.drain();
    EXPECT_EQ(state(row), DeliveryState::Sent);
  }
  // The text file was sent first into an empty conversation, so its card is the front row. Its
  // name appears without the ending, "notes" for notes.txt, which is also the name its local path
  // was looked up with above.
  const auto card = chat->dataSource().front()->model()->message->contentJson();
  ASSERT_TRUE(card);
  EXPECT_EQ(*card,
            (Json{{"fileTypeDesc", "文件"}, {"fileType", "text/plain"}, {"fileName", "notes"}}));
}

TEST_F(ChatMediaSendTest, MediaRowsHaveNoIdUntilTheirUploadGivesOne) {
  push();
  const std::string thumb = png("t.png");
  struct Case {
    const char* name;
    // The closures run inside the loop, so their files are created only when a case sends. They
    // capture by reference, which requires thumb to stay alive until the loop ends.
    std::function<void()> send;
    std::string upload;
  };
  const Case cases[] = {
      {"picture",
       [&] {
         chat->chatBoxViewControllerSendImageMessage(box(), platform::Image::filled(Qt::blue),
                                                     "/x/a.jpg");
       },
       kImage},
      {"voice", [&] { chat->chatBoxViewControllerSendVoiceMessage(box(), file("v.wav", 4000)); },
       kVoice},
      {"video",
       [&] { chat->chatBoxViewControllerSendVideoMessage(box(), file("c.mp4", 2048), 1, thumb); },
       kVideo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    auto row = lastRow();
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->model()->message->messageId.empty());
    // Shown before its upload answers: nothing to download for a row without an id.
    (void)chat->cellForRowAtIndexPath(
        *chat->tableView(),
        platform::IndexPath::forRow(static_cast<int>(chat->dataSource().size()) - 1, 0));
    // The id is still empty here, so this asks whether a download was registered under the empty
    // key. Such an entry would be shared by every row still waiting for its id.
    EXPECT_FALSE(chat->hasDownloadOperation(row->model()->message->messageId));
    http.answer(c.upload, c.upload == kImage ? Json{{"values", {{"fileKey", "k"}}}} : Json{});
    ui.drain();
    // None of the answers contains a message id, the picture's holding only a file key, yet the
    // row must have one once its upload has completed.
    EXPECT_FALSE(row->model()->message->messageId.empty());
  }
}

TEST_F(ChatMediaSendTest, DocumentsAHostsPickerHandsOverBecomeFileRows) {
  push();
  const std::string report = file("季度报告.pdf", 2048);
  const std::string url =
      QUrl::fromLocalFile(QString::fromStdString(report)).toString().toStdString();
  // This route takes URLs rather than a model, and it keeps the whole file name: the card and the
  // local path below hold the .pdf ending, unlike the picked notes.txt, which loses its own.
  chat->documentPickerDidPickDocumentsAtURLs({url});
  auto row = lastRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->model()->message->type, TypeCustomFile);
  EXPECT_EQ(row->model()->mediaPath,
            NoxChatMessageCustomFileCell::localFilePath("季度报告.pdf")->string());
  EXPECT_EQ(row->model()->picWidth, 150);
  EXPECT_EQ(state(row), DeliveryState::Sending);
  const auto card = row->model()->message->contentJson();
  ASSERT_TRUE(card);
  EXPECT_EQ(*card, (Json{{"fileTypeDesc", "文件"},
                         {"fileType", "application/pdf"},
                         {"fileName", "季度报告.pdf"}}));
  ASSERT_EQ(http.count(kFile), 1);
  http.answer(kFile, Json{});
  ui.drain();
  EXPECT_EQ(state(row), DeliveryState::Sent);

  // What is not a readable local file is ignored; an over-limit one is refused with the toast.
  const std::size_t rows = chat->dataSource().size();
  // Three inputs that are dropped silently: an empty list, a remote address and a local path with
  // no file behind it. The missing toast is checked before the oversized file is tried, because
  // that one does show the text.
  chat->documentPickerDidPickDocumentsAtURLs({});
  chat->documentPickerDidPickDocumentsAtURLs({"https://example.com/a.pdf"});
  chat->documentPickerDidPickDocumentsAtURLs({(sandbox.path() / "gone.pdf").string()});
  EXPECT_EQ(chat->dataSource().size(), rows);
  EXPECT_FALSE(showsText(ui.root(), QStringLiteral("请发送小于50M文件")));
  // 52,500,000 bytes / 1000 / 1024 is over 50.
  chat->documentPickerDidPickDocumentsAtURLs({file("大.pdf", 52500000)});
  EXPECT_EQ(chat->dataSource().size(), rows);
  EXPECT_TRUE(showsText(ui.root(), QStringLiteral("请发送小于50M文件")));
  // Still the one upload of the report: neither the dropped inputs nor the refused file made a
  // request.
  EXPECT_EQ(http.count(kFile), 1);

  // Bytes handed over directly: a failed upload says why.
  chat->onlineSendFilemessage("hello", "说明.txt", "file:///picked/说明.txt");
  ASSERT_EQ(chat->dataSource().size(), rows + 1);
  http.answer(kFile, Json{}, 500);
  ui.drain();
  EXPECT_EQ(state(lastRow()), DeliveryState::Failed);
}

TEST_F(ChatMediaSendTest, FileItemPushesTheLocalFilePicker) {
  push();
  chat->chatBoxViewControllerSenderFile(box(), 2);
  ui.drain();
  ASSERT_TRUE(nav->topViewController());
  // The cast gives null for any other controller, so a different screen on top of the stack fails
  // the assertion instead of being used.
  auto* picker = dynamic_cast<WynCacheFileViewController*>(nav->topViewController());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->showType(), WynCacheFileViewController::kShowList);
}

TEST_F(ChatMediaSendTest, VideoTapOpensTheVideoViewerOverTheConversation) {
  // The counter is registered before the conversation is pushed, so the zeros below cover opening
  // the conversation as well as showing and closing the video.
  int clears = 0;
  auto token = platform::NotificationCenter::defaultCenter().observe(
      kKoxMessageClearUnReadCountNotification, [&](const platform::Notification&) { ++clears; });
  push();
  chat->showLargeVideoWithPath("/tmp/v/clip.mp4", "m-1", QRectF(10, 10, 40, 40));
  ui.advance(1s);
  auto* viewer = dynamic_cast<NoxVideoBrowserController*>(chat->presentedViewController());
  ASSERT_TRUE(viewer);
  // In UIKit terms a custom presentation leaves the presenting view in place, whereas a
  // full-screen one takes it away and brings it back. The two checks after this one depend on
  // that.
  EXPECT_EQ(viewer->modalPresentationStyle(), platform::ModalPresentationStyle::Custom);
  // The conversation stays: it neither goes nor comes back around the video.
  EXPECT_EQ(clears, 0);
  EXPECT_FALSE(chat->view()->isHidden());
  chat->dismissViewController(false);
  // Time is advanced even though the dismissal is not animated, so that its remaining work has run
  // before the presented controller is read.
  ui.advance(1s);
  EXPECT_EQ(chat->presentedViewController(), nullptr);
  EXPECT_EQ(clears, 0);
}

TEST_F(ChatMediaSendTest, AnimatedPictureRowNeverSpinsAndKeepsAJpegCopy) {
  push();
  const std::string gif = png("anim.gif");
  chat->chatBoxViewControllerSendGifImageMessage(
      box(), platform::Image::filled(Qt::red, QSizeF(40, 30)), gif);
  auto row = lastRow();
  ASSERT_TRUE(row);
  const auto& m = *row->model()->message;
  EXPECT_EQ(m.type, TypePic);
  EXPECT_NE(m.deliveryState, DeliveryState::Sending);
  // The row gets a local key of 36 characters, the length of a UUID written with hyphens, and its
  // JPEG copy is stored under that key. With no upload there is no server key to use and the
  // message id stays empty.
  EXPECT_EQ(m.fileKey.size(), 36u);
  EXPECT_TRUE(m.messageId.empty());
  EXPECT_TRUE(fs::exists(NoxMediaManager::sharedManager().getImagePath(m.fileKey, "jpeg")));
  EXPECT_EQ(http.count(kImage), 0) << "not an upload of the service";
  ui.drain();
  // Read again through the row instead of the reference taken above, so the check also holds if
  // the drained work gave the model another message object.
  EXPECT_NE(row->model()->message->deliveryState, DeliveryState::Sending);
}

TEST_F(ChatMediaSendTest, HostPictureSendsShowByOutcomeForThisConversationOnly) {
  push();
  const std::string path = png("HOST-1.png");
  // Plays the host's side: a message already sent or failed is announced with its picture's path,
  // the outcome and the receiver. No upload is expected from the conversation, so the row gets its
  // final state at once.
  auto post = [&](const std::string& receiver, bool ok) {
    auto sent = std::make_shared<OvraMessage>("HOST-1", "srv-9", "image", "visitor-1", receiver,
                                              nullptr, 3, 2, 0.0);
    platform::AnyMap info{
        {"imagePath", path}, {"sendSuccess", ok}, {"receiveId", receiver}, {"koxMessage", sent}};
    platform::NotificationCenter::defaultCenter().post(KKoxSendMultiMediaImageNotification, info);
  };
  post("someone-else", true);
  EXPECT_TRUE(chat->dataSource().empty());
  post("endpoint-1", true);
  ASSERT_EQ(chat->dataSource().size(), 1u);
  // The two ids of the message land in different fields: HOST-1, also the picture's file name,
  // becomes the file key, and srv-9 becomes the message id.
  EXPECT_EQ(lastRow()->model()->message->fileKey, "HOST-1");
  EXPECT_EQ(lastRow()->model()->message->messageId, "srv-9");
  EXPECT_EQ(state(lastRow()), DeliveryState::Sent);
  // The same message is announced again with the other outcome. It adds a second row and does not
  // change the first, so these notifications are not merged by id.
  post("endpoint-1", false);
  ASSERT_EQ(chat->dataSource().size(), 2u);
  EXPECT_EQ(state(lastRow()), DeliveryState::Failed);
}

// A voice or a video the visitor sent is kept under the key its upload names; the row the
// history brings for that message (the chat opened again, or the row left to the history and
// brought back) shows it from there: the voice with its length, the video's still, and the
// video the viewer plays. Nothing of it is downloaded.
TEST_F(ChatMediaSendTest, TheVisitorsVoiceAndVideoAreNotFetchedForTheirRowsFromTheHistory) {
  push();
  const std::string wav = (sandbox.path() / "recorded.wav").string();
  // Real WAV data is needed here because the row's length is read from the file. The two voices
  // last 1500 and 2500 ms, both above the 1000 ms floor, so a wrong or default length would show.
  ASSERT_TRUE(platform::writeFileAtomically(wav, test::voiceWav(1500, true)));
  const std::string picked = (sandbox.path() / "picked.wav").string();
  ASSERT_TRUE(platform::writeFileAtomically(picked, test::voiceWav(2500, true)));
  // A short real clip: 6 frames at 10 per second last 0.6 seconds. Its 320 by 240 size equals that
  // of the thumbnail below and is what the still is expected to measure later.
  test::ClipSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.frames = 6;
  spec.fps = 10;
  spec.audio = false;
  const std::string clip = (sandbox.path() / "clip.mp4").string();
  ASSERT_TRUE(test::writeClip(ui.queue(), clip, spec));
  const std::string pickedClip = (sandbox.path() / "picked-clip.mp4").string();
  ASSERT_TRUE(test::writeClip(ui.queue(), pickedClip, spec));
  const std::string thumb = (sandbox.path() / "clip-thumb.jpg").string();
  platform::Image::filled(QColor(40, 120, 200), QSizeF(320, 240))
      .pixels()
      .save(QString::fromStdString(thumb));
  auto pick = [](const std::string& path) {
    auto model = std::make_shared<WynCacheFileModel>();
    model->filePath = path;
    platform::NotificationCenter::defaultCenter().post(kSendFileMessageNotification, model);
  };
  struct Case {
    const char* name;
    std::function<void()> send;
    std::string upload;
    std::string messageType;
    std::string fileName;
    // Compared for voices only; the video cases leave it at zero.
    std::int64_t millis;  // a voice's length
  };
  const std::vector<Case> cases = {
      {"recorded voice", [&] { chat->chatBoxViewControllerSendVoiceMessage(box(), wav); }, kVoice,
       "7", "recorded.wav", 1500},
      {"picked voice", [&] { pick(picked); }, kVoice, "7", "picked.wav", 2500},
      {"recorded video",
       [&] { chat->chatBoxViewControllerSendVideoMessage(box(), "file://" + clip, 1, thumb); },
       kVideo, "4", "clip.mp4", 0},
      {"picked video", [&] { pick(pickedClip); }, kVideo, "4", "picked-clip.mp4", 0},
  };
  // Counts the GET requests that name the key, each match adding one. It is a substring search, so
  // "up-1" would also match "up-10"; the four keys up-0 to up-3 cannot be confused.
  auto fetchesOf = [&](const std::string& key) {
    int n = 0;
    for (const auto& c : http.calls) {
      n += c.request.method == platform::HttpMethod::Get &&
           c.request.url.find("fileKey=" + key) != std::string::npos;
    }
    return n;
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "up-" + std::to_string(n);
    c.send();
    const auto sent = lastRow();
    ASSERT_TRUE(sent);
    // The answer supplies the key under which the sent file is kept. Each case has its own key, so
    // a row cannot pass by finding the copy of an earlier case.
    http.answer(c.upload, Json{{"values", {{"fileKey", key}, {"fileName", c.fileName}}}});
    ASSERT_TRUE(ui.settle());
    ASSERT_EQ(state(sent), DeliveryState::Sent);

    // Builds the server's record of the same message. The sender equals the saved visitor id, and
    // the file key repeats the one from the upload; that key is the only link to the kept file,
    // since the record has no length and no local path.
    chat->analysisHistoryWithModel(
        OnlineChatRecordModel::initWithCoder(Json{{"uniqueId", "srv-" + std::to_string(n)},
                                                  {"messageType", c.messageType},
                                                  {"senderType", "2"},
                                                  {"sender", "visitor-1"},
                                                  {"visitorId", "visitor-1"},
                                                  {"content", ""},
                                                  {"fileKey", key},
                                                  {"fileName", c.fileName},
                                                  {"createTime", "1765800000000"}}),
        false);
    // A history record goes to the front of the rows, while the row just sent stays at the back.
    // Both exist at once, which allows their bubbles to be compared below.
    const auto fromHistory = chat->dataSource().front();
    ASSERT_EQ(fromHistory->model()->message->messageId, "srv-" + std::to_string(n));
    chat->tableView()->reloadData();
    // Row 0 has to be on screen: the table hands out a cell only for a visible row, and the video
    // case taps that cell. The second layout after settling takes in what loading has changed in
    // the row.
    chat->tableView()->scrollToRowAtIndexPath(platform::IndexPath::forRow(0, 0),
                                              platform::TableViewScrollPosition::Top, false);
    ui.layout();
    (void)chat->cellForRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(0, 0));
    ASSERT_TRUE(ui.settle());
    ui.layout();
    ASSERT_TRUE(ui.settle());
    const auto& model = *fromHistory->model();
    if (c.upload == kVoice) {
      EXPECT_EQ(model.mediaPath, NoxRowMediaFiles::sentVoice(key));
      EXPECT_EQ(model.message->voiceDuration, c.millis);
      EXPECT_TRUE(chat->hasDownloadFileData(model.message->messageId));
      // Equal widths show that the history row was laid out again once its length was known,
      // because the record itself gave none.
      EXPECT_EQ(fromHistory->bubbleViewF.width(), sent->bubbleViewF.width())
          << "the bubble is not laid out to the voice's length";
    } else {
      EXPECT_EQ(model.stillWidth, 320) << "the still of the sent video";
      EXPECT_EQ(model.stillHeight, 240);
      auto* cell = dynamic_cast<NoxChatMessageVideoCell*>(
          chat->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0)));
      ASSERT_NE(cell, nullptr);
      cell->imageBtnClick();
      ui.advance(1s);
      auto* viewer = dynamic_cast<NoxVideoBrowserController*>(chat->presentedViewController());
      ASSERT_NE(viewer, nullptr);
      // The path comes from the key, so the viewer plays the kept copy and not the file the
      // visitor recorded or picked.
      EXPECT_EQ(viewer->curVideoPath(), NoxRowMediaFiles::sentVideo(key)) << "the kept copy plays";
      // The viewer has to be gone before the next case, which reads the presented controller again
      // and would otherwise find this one.
      chat->dismissViewController(false);
      ui.advance(1s);
    }
    // Checked after the video has been opened, so it covers a download started by playing as well
    // as one started by showing the row.
    EXPECT_EQ(fetchesOf(key), 0) << "what the visitor sent was fetched";
    ++n;
  }
  chat->tableView()->scrollToRowAtIndexPath(platform::IndexPath::forRow(0, 0),
                                            platform::TableViewScrollPosition::Top, false);
  ui.layout();
  ASSERT_TRUE(ui.settle());
  ui.layout();
  ASSERT_TRUE(ui.saveScreenshot("chat", "sent-voice-and-video-from-history"));
}

}  // namespace
}  // namespace ovra
