// A picture, a voice recording and a document a host's picker handed over, sent from the
// conversation screen, reach the stand-in as uploads of their kind, and their rows go from
// sending to sent; a document over the upload limit is refused before any upload. A picture
// trickling in from the service holds back no picture sent after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/TextBlock.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"
#include "tests/support/media/ImageFixtures.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

bool showsText(const platform::View& view, const QString& text) {
  if (auto* block = dynamic_cast<const platform::TextBlock*>(&view)) {
    if (block->text() == text) return true;
  }
  for (const auto* child : view.subviews()) {
    if (child && showsText(*child, text)) return true;
  }
  return false;
}

class ChatMediaServiceTest : public test::ChatServiceFixture {
 protected:
  int uploadsOf(const std::string& part, const std::string& visitor) {
    const std::optional<Json> received = test::standInReceived(run);
    if (!received || !received->contains("uploads")) return 0;
    int n = 0;
    for (const Json& u : (*received)["uploads"]) {
      n += u.value("part", "") == part && u.value("visitorId", "") == visitor &&
           u.value("size", 0) > 0;
    }
    return n;
  }
  std::vector<std::shared_ptr<KoxMessageFrame>> receivedPictures() const {
    std::vector<std::shared_ptr<KoxMessageFrame>> out;
    for (const auto& r : chat->dataSource()) {
      if (!r->model()->isSender && r->model()->message->type == TypePic) out.push_back(r);
    }
    return out;
  }
  std::shared_ptr<KoxMessageFrame> lastRowOf(std::string_view kind) const {
    for (auto it = chat->dataSource().rbegin(); it != chat->dataSource().rend(); ++it) {
      if ((*it)->model()->isSender && (*it)->model()->message->type == kind) return *it;
    }
    return nullptr;
  }
};

TEST_F(ChatMediaServiceTest, PictureAndVoiceReachTheStandIn) {
  const std::string visitor = "media-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";

  chat->chatBoxViewControllerSendImageMessage(
      *chat->chatBoxVC(), platform::Image::filled(Qt::darkCyan, QSizeF(120, 90)),
      (sandbox / "photo.jpeg").string());
  auto picture = lastRowOf(TypePic);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->model()->message->deliveryState, DeliveryState::Sending);
  ASSERT_TRUE(
      waitFor([&] { return picture->model()->message->deliveryState == DeliveryState::Sent; }));
  EXPECT_EQ(uploadsOf("image", visitor), 1);

  // A second of 8 kHz 16-bit mono silence after a plain WAV header.
  const std::filesystem::path wav = sandbox / "voice.wav";
  {
    std::ofstream out(wav, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = 16000;
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out << std::string(bytes, '\0');
  }
  chat->chatBoxViewControllerSendVoiceMessage(*chat->chatBoxVC(), wav.string());
  auto voice = lastRowOf(TypeVoice);
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->model()->message->deliveryState, DeliveryState::Sending);
  ASSERT_TRUE(
      waitFor([&] { return voice->model()->message->deliveryState == DeliveryState::Sent; }));
  EXPECT_EQ(uploadsOf("voice", visitor), 1);
  EXPECT_GE(voice->model()->message->voiceDuration, 1000);
  settle();
  shoot("media-sent");
}

// A host that shows a document picker hands what the visitor picked to the screen: a file
// within the upload limit arrives as a file upload, one over it is refused with the limit's
// toast and nothing is uploaded.
TEST_F(ChatMediaServiceTest, ADocumentAHostsPickerHandsOverArrivesAsAFileUpload) {
  const std::string visitor = "doc-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  // A limit of 2 MB, as the service's settings may give.
  OnlineDataSave::shareOnlineDataSave().saveAppSetting(R"({"appSettings":{"fileSize":2097152}})");

  const std::filesystem::path report = sandbox / "季度报告.pdf";
  std::ofstream(report, std::ios::binary) << "%PDF-1.4\n" << std::string(4096, 'x');
  chat->documentPickerDidPickDocumentsAtURLs(
      {QUrl::fromLocalFile(QString::fromStdString(report.string())).toString().toStdString()});
  auto row = lastRowOf(TypeCustomFile);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->model()->message->deliveryState, DeliveryState::Sending);
  ASSERT_TRUE(waitFor([&] { return row->model()->message->deliveryState == DeliveryState::Sent; }));
  auto fileUploads = [&] {
    const std::optional<Json> received = test::standInReceived(run);
    if (!received || !received->contains("uploads")) return 0;
    int n = 0;
    for (const Json& u : (*received)["uploads"]) {
      n += u.value("path", "") == "/api/app/message/file" && u.value("visitorId", "") == visitor;
    }
    return n;
  };
  EXPECT_EQ(fileUploads(), 1);

  // 2,500,000 bytes / 1000 / 1024 is over 2.
  const std::filesystem::path big = sandbox / "大文件.zip";
  {
    std::ofstream out(big, std::ios::binary);
    out << "x";
  }
  std::filesystem::resize_file(big, 2500000);
  const std::size_t before = chat->dataSource().size();
  chat->documentPickerDidPickDocumentsAtURLs({big.string()});
  EXPECT_EQ(chat->dataSource().size(), before);
  window->layoutIfNeeded();
  EXPECT_TRUE(showsText(window->rootView(), QStringLiteral("请发送小于2M文件")));
  settle();
  EXPECT_EQ(fileUploads(), 1) << "the refused file was never uploaded";
}

// A large picture coming at 64 KiB/s (it would take minutes) and an ordinary photo sent a
// second after it: the photo shows while the slow one is still coming, and closing the chat
// stops the slow one's transfer.
TEST_F(ChatMediaServiceTest, AnOrdinaryPictureShowsWhileASlowOneIsStillComing) {
  const std::string tag = std::to_string(::getpid());
  const std::string slowKey = "slow-picture-" + tag;
  const std::string photoKey = "ordinary-picture-" + tag;
  const std::string photo = test::fixtures::jpeg(test::fixtures::quadrants(640, 480), 90);
  std::string slow = photo;
  slow.resize(16u << 20, '\0');
  ASSERT_TRUE(putFile(slowKey, slow, "image/jpeg", std::size_t{64} * 1024));
  ASSERT_TRUE(putFile(photoKey, photo, "image/jpeg"));

  ASSERT_NO_FATAL_FAILURE(connectAs("trickle-visitor-" + tag));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(pushPicture(slowKey));
  ASSERT_TRUE(waitFor([&] { return receivedPictures().size() == 1; }));
  settle(1s);
  ASSERT_TRUE(pushPicture(photoKey));
  ASSERT_TRUE(waitFor([&] { return receivedPictures().size() == 2; }));
  const auto slowRow = receivedPictures()[0];
  const auto photoRow = receivedPictures()[1];
  // Far below the minutes the slow one takes: only a photo not held back by it shows here.
  ASSERT_TRUE(waitFor([&] { return showsPicture(photoRow); }, 90s))
      << "the photo waited behind the slow picture";
  EXPECT_EQ(photoRow->model()->picWidth, 640);
  const std::string slowId = slowRow->model()->message->messageId;
  EXPECT_TRUE(chat->hasDownloadOperation(slowId)) << "the slow one is still coming";
  EXPECT_FALSE(chat->hasDownloadFileData(slowId));
  settle();
  shoot("slow-picture-beside-ordinary");

  auto* curl = dynamic_cast<platform::CurlHttpClient*>(&platform::HttpClient::shared());
  ASSERT_NE(curl, nullptr);
  std::weak_ptr<OvraCustomerChatVC> gone = chat;
  nav->setViewControllers({}, false);
  chat.reset();
  ASSERT_TRUE(waitFor([&] { return gone.expired(); }, 30s));
  EXPECT_TRUE(waitFor([&] { return curl->inFlightCount() == 0; }, 60s))
      << "the slow picture's transfer outlived the chat";
}

}  // namespace
}  // namespace ovra
