// The file card on a recording HTTP client: frames from the layout, the name and icon rules,
// the button's states (not downloaded, downloading, downloaded) with real taps, replies that
// are no file, refused names and addresses, a cell reused while its download runs, and no
// signed address in the log.
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/BaseCellDelegate.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using platform::Json;

// Records requests and never answers by itself, so a test can look at the state between a tap and
// its reply. A call's index is its place in the order of sending, and clearing the list starts
// again at 0.
class FileHttp : public platform::HttpClient {
 public:
  struct Call {
    platform::HttpRequest request;
    platform::HttpCompletion completion;
  };
  std::vector<Call> calls;
  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion c) override {
    calls.push_back({std::move(r), std::move(c)});
    // Ids follow the size after the push, so the first call gets id 1 while its index is 0.
    return calls.size();
  }
  // A cancelled call stays in the list and can still be answered, which lets a test deliver a
  // reply that comes late.
  void cancel(platform::HttpRequestId) override {}
  // The completion runs inside this call, not from a queue, so the file and the button can be
  // checked right after it returns.
  void reply(std::size_t index, long status, std::string body, platform::HttpParams headers = {}) {
    platform::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    // Status 0 stands for a connection that never gave a response, so an error text goes with it.
    if (status == 0) r.error = "connection refused";
    // Moved out before it is run: the completion may send another request, and that can move the
    // elements of the vector while one of them is in use.
    auto done = std::move(calls.at(index).completion);
    // A moved-from callable need not be empty, so it is emptied here. A second reply to the same
    // call then stops at the assertion below.
    calls[index].completion = {};
    ASSERT_TRUE(done);
    done(r);
  }
};

// Keeps only the addresses reported for downloads; the other two callbacks are empty because the
// interface asks for them.
class DownloadDelegate : public BaseCellDelegate {
 public:
  std::vector<std::string> downloads;
  void longPress(platform::GestureRecognizer&) override {}
  void sendCombinaMessage(const std::string&) override {}
  void downFileMessage(const std::string& url) override { downloads.push_back(url); }
};

// The value of sign is a marker that appears nowhere else, so the log test can search for it.
constexpr const char* kUrl =
    "https://files.example.com/api/app/message/file?fileKey=k1&sign=S3CR3T";

// The address is handed over beside the content and is not part of the JSON, so a row can have
// broken content and still a valid address.
std::shared_ptr<KoxMessageFrame> fileRow(const Json& content, bool visitor = false,
                                         const std::string& url = kUrl) {
  auto a = test::rowArgs(TypeCustomFile, content.dump(), visitor);
  a.originalType = "file";
  a.urlPath = url;
  return test::row(a);
}

Json named(const std::string& name) { return Json{{"fileKey", "k1"}, {"fileName", name}}; }

// Where a download is expected to land. The name is joined as it is, and an absolute one would
// replace the folder, so only plain names belong here.
fs::path documentsFile(const std::string& name) {
  return platform::Paths::documents() / "File" / name;
}

class FileCardCellTest : public test::ChatCellTest {
 protected:
  // The client is shared before any cell exists. The download folder is emptied because a file
  // left in it makes a card count as downloaded before the first tap.
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    ChatCellTest::SetUp();
    fs::remove_all(platform::Paths::documents() / "File");
  }
  void TearDown() override {
    fs::remove_all(platform::Paths::documents() / "File");
    ChatCellTest::TearDown();
    platform::HttpClient::setShared(nullptr);
  }
  // The root view owns the cell, and the pointer is borrowed. The delegate is set before the row,
  // and the final layout gives the button its place for a tap. Cells share one position, so a test
  // that loops destroys the old cell to keep it from lying in the way.
  NoxChatMessageCustomFileCell* cellFor(const std::shared_ptr<KoxMessageFrame>& frame) {
    auto* c = ui.root().addSubview(std::make_unique<NoxChatMessageCustomFileCell>());
    c->setFrame(QRectF(0, 20, test::screenWidth(), frame->cellHight));
    c->setLongPressDelegate(delegate);
    c->setModelFrame(frame);
    ui.drain();
    ui.layout();
    return c;
  }
  // Taps the screen at the button's centre instead of calling its action, so hit testing and the
  // button's enabled state are covered too. The point has to be in the root's coordinates.
  void tapButton(NoxChatMessageCustomFileCell& cell) {
    ui.layout();
    ui.tap(cell.downLoadBtn()->convertPointTo(cell.downLoadBtn()->bounds().center(), &ui.root()));
    ui.drain();
  }
  // The title is how these tests read the state: "下载" while the file is not there, "已下载" once it
  // is.
  static QString title(const NoxChatMessageCustomFileCell& cell) {
    return cell.downLoadBtn()->titleForState(platform::kControlStateNormal);
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  FileHttp http;
  std::shared_ptr<DownloadDelegate> delegate = std::make_shared<DownloadDelegate>();
};

TEST_F(FileCardCellTest, CardPartsArePlacedFromTheLayoutOnBothSides) {
  for (bool visitor : {false, true}) {
    SCOPED_TRACE(visitor);
    auto frame = fileRow(named("季度报告.pdf"), visitor);
    auto* cell = cellFor(frame);
    EXPECT_EQ(cell->custFileTypeDescLabel()->frame(), frame->custFileTypeDescF);
    EXPECT_EQ(cell->custFilePictureView()->frame(), frame->custFilePictureF);
    EXPECT_EQ(cell->downLoadBtn()->frame(), frame->aduitRejectedViewF);
    const QRectF b = frame->aduitRejectedViewF;
    // The line lies directly on top of the button and is one point high: a button at y 60 puts it
    // at y 59.
    EXPECT_EQ(cell->lineView()->frame(), QRectF(b.x(), b.y() - 1, b.width(), 1));
    EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
    EXPECT_EQ(cell->bubbleView()->frame(), frame->bubbleViewF);
    EXPECT_EQ(cell->custFileTypeDescLabel()->text(), QStringLiteral("季度报告.pdf"));
    // One line, shortened in the middle, keeps both the start of a long name and its extension in
    // view.
    EXPECT_EQ(cell->custFileTypeDescLabel()->numberOfLines(), 1);
    EXPECT_EQ(cell->custFileTypeDescLabel()->lineBreakMode(),
              platform::LineBreakMode::TruncateMiddle);
    EXPECT_EQ(title(*cell), QStringLiteral("下载"));
    EXPECT_EQ(cell->fileUrl(), kUrl);
    EXPECT_FALSE(cell->custFilePictureView()->image().isNull());
    // A white card on either side, so the name and the blue button stay readable.
    EXPECT_EQ(cell->bubbleView()->image().pixels().pixelColor(0, 0), QColor(Qt::white));
    cell->takeFromSuperview().reset();
  }
}

TEST_F(FileCardCellTest, IconsFollowTheFirstMatchingNamePart) {
  struct Case {
    const char* name;
    // Upper-case TXT is not recognised, so matching depends on case. "context.doc" contains "text"
    // as well as "doc" and gets the document icon, so the order in which the parts are tried
    // matters.
    const char* icon;
  };
  const Case cases[] = {
      {"report.pdf", "Fileppt"},     {"slides.pptx", "Fileunknown"},
      {"notes.TXT", "file_unknown"}, {"context.doc", "Filedoc"},
      {"sheet.xlsx", "FileExcel"},   {"song.mp3", "Filemp3"},
      {"plain.text", "Filetxt"},     {"readme.txt", "Filetxt"},
      {"", "file_unknown"},          {"archive.zip", "file_unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NoxChatMessageCustomFileCell::fileIconName(c.name), c.icon) << c.name;
  }
}

TEST_F(FileCardCellTest, ADownloadGoesThroughItsStatesAndHappensOnce) {
  auto frame = fileRow(named("合同.docx"));
  auto* cell = cellFor(frame);
  // The target path is on the model once the row has been shown, before anything is downloaded.
  EXPECT_EQ(fs::path(frame->model()->mediaPath), documentsFile("合同.docx"));
  EXPECT_FALSE(cell->isDownloading());

  tapButton(*cell);
  ASSERT_EQ(http.calls.size(), 1u);
  EXPECT_EQ(http.calls[0].request.url, kUrl);
  EXPECT_EQ(http.calls[0].request.method, platform::HttpMethod::Get);
  EXPECT_TRUE(cell->isDownloading());
  EXPECT_EQ(title(*cell), QStringLiteral("下载")) << "no own title while bytes arrive";
  // The tap is also reported to the delegate, with the full address including its signature.
  EXPECT_EQ(delegate->downloads, std::vector<std::string>{kUrl});
  tapButton(*cell);
  EXPECT_EQ(http.calls.size(), 1u) << "a second tap does not start another fetch";

  // The stated length matches the body, which is 13 bytes long, so the reply counts as complete.
  http.reply(0, 200, "PK-file-bytes", {{"Content-Length", "13"}});
  ui.drain();
  EXPECT_FALSE(cell->isDownloading());
  EXPECT_EQ(title(*cell), QStringLiteral("已下载"));
  auto bytes = platform::readFile(documentsFile("合同.docx"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, "PK-file-bytes");
  tapButton(*cell);
  EXPECT_EQ(http.calls.size(), 1u) << "a downloaded file is not fetched again";

  // Shown again later, also in a new cell: still downloaded.
  cell->setModelFrame(frame);
  EXPECT_EQ(title(*cell), QStringLiteral("已下载"));
  // A new row and a new cell share nothing with the first ones but the name, so the state must
  // come from the file on disk.
  auto* other = cellFor(fileRow(named("合同.docx")));
  EXPECT_EQ(title(*other), QStringLiteral("已下载"));
}

// A 200 reply with an empty body is treated like an error status. In all four cases the card must
// return to its first state and leave no file.
TEST_F(FileCardCellTest, RepliesThatAreNoFileLeaveTheCardToBeTriedAgain) {
  struct Case {
    const char* name;
    long status;
    std::string body;
  };
  const Case cases[] = {
      {"error page", 404, "<html>not found</html>"},
      {"server error", 500, "oops"},
      {"empty body", 200, ""},
      {"no reply", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts its own calls from zero, so index 0 is the tap just made.
    http.calls.clear();
    auto* cell = cellFor(fileRow(named("发票.pdf")));
    tapButton(*cell);
    ASSERT_EQ(http.calls.size(), 1u);
    http.reply(0, c.status, c.body);
    ui.drain();
    EXPECT_EQ(title(*cell), QStringLiteral("下载"));
    // Even an empty file left here would make the card say it is downloaded and block another try.
    EXPECT_FALSE(fs::exists(documentsFile("发票.pdf")));
    EXPECT_FALSE(cell->isDownloading());
    // A new fetch starts only if the failed one has cleared the downloading state.
    tapButton(*cell);
    EXPECT_EQ(http.calls.size(), 2u) << "a later tap fetches again";
    cell->takeFromSuperview().reset();
  }
}

// The first four cases are refused for their name: three lead out of the folder or into a
// subfolder, and one of 300 characters is longer than common file systems allow. The last three
// have a good name but an address that is not a web address.
TEST_F(FileCardCellTest, RefusedNamesAndAddressesAreNeverFetched) {
  struct Case {
    Json content;
    std::string url;
    QString shown;
  };
  const Case cases[] = {
      {named("../../escape.txt"), kUrl, QStringLiteral("../../escape.txt")},
      {named("a/b.pdf"), kUrl, QStringLiteral("a/b.pdf")},
      {named(".."), kUrl, QStringLiteral("..")},
      {named(std::string(300, 'x')), kUrl, QString(300, 'x')},
      {named("ok.pdf"), "ftp://files.example.com/ok.pdf", QStringLiteral("ok.pdf")},
      {named("ok.pdf"), "file:///etc/passwd", QStringLiteral("ok.pdf")},
      {named("ok.pdf"), "", QStringLiteral("ok.pdf")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.dump() + " " + c.url);
    auto frame = fileRow(c.content, false, c.url);
    auto* cell = cellFor(frame);
    // The name is shown just as it was received. Refusing it affects only the download, not the
    // text.
    EXPECT_EQ(cell->custFileTypeDescLabel()->text(), c.shown);
    EXPECT_EQ(title(*cell), QStringLiteral("下载"));
    tapButton(*cell);
    // The calls are not cleared between cases, so this holds for all the cases run so far.
    EXPECT_TRUE(http.calls.empty());
    const std::string path = frame->model()->mediaPath;
    // A refused row may have no path at all. If it has one, it must lie inside the download
    // folder.
    if (!path.empty()) {
      EXPECT_TRUE(platform::isWithin(platform::Paths::documents() / "File", path)) << path;
    }
    cell->takeFromSuperview().reset();
  }
  // Nothing landed outside the download folder.
  EXPECT_FALSE(fs::exists(platform::Paths::documents() / "escape.txt"));
}

TEST_F(FileCardCellTest, ABlankNameIsShownAndStoredAsFile) {
  // A missing name, an empty one and one of spaces only must all end in the same title and the
  // same path.
  for (const Json& content : {Json{{"fileKey", "k"}}, named(""), named("  ")}) {
    SCOPED_TRACE(content.dump());
    auto frame = fileRow(content);
    auto* cell = cellFor(frame);
    EXPECT_EQ(cell->custFileTypeDescLabel()->text(), QStringLiteral("文件"));
    EXPECT_EQ(fs::path(frame->model()->mediaPath), documentsFile("文件"));
    cell->takeFromSuperview().reset();
  }
  auto* cell = cellFor(fileRow(named("")));
  tapButton(*cell);
  ASSERT_EQ(http.calls.size(), 1u);
  http.reply(0, 200, "bytes");
  // No drain is needed here, because the reply runs the completion before it returns.
  EXPECT_TRUE(fs::exists(documentsFile("文件")));
  EXPECT_EQ(title(*cell), QStringLiteral("已下载"));
}

TEST_F(FileCardCellTest, AFileAlreadyThereCountsAsDownloaded) {
  ASSERT_TRUE(platform::ensureDirectory(platform::Paths::documents() / "File"));
  // One byte is enough: it is the file's presence that counts, not what it holds. It is written
  // before the cell is made, so the cell finds it when the row is set.
  ASSERT_TRUE(platform::writeFileAtomically(documentsFile("已存在.xlsx"), "x"));
  auto* cell = cellFor(fileRow(named("已存在.xlsx")));
  EXPECT_EQ(title(*cell), QStringLiteral("已下载"));
  tapButton(*cell);
  EXPECT_TRUE(http.calls.empty());
  // A tap on a file that is already there is not reported to the delegate either.
  EXPECT_TRUE(delegate->downloads.empty());
}

TEST_F(FileCardCellTest, AReusedCellLeavesTheFinishedDownloadToItsOwnFile) {
  auto first = fileRow(named("first.pdf"));
  auto* cell = cellFor(first);
  tapButton(*cell);
  ASSERT_EQ(http.calls.size(), 1u);
  auto second = fileRow(named("second.pdf"));
  // The cell changes its row while the first fetch is unanswered, so the completion must remember
  // its own target instead of asking the cell for the file it shows now.
  cell->setModelFrame(second);
  ui.drain();
  EXPECT_FALSE(cell->isDownloading()) << "the running fetch is the other file's";
  http.reply(0, 200, "first bytes");
  ui.drain();
  // The bytes belong under the name that was tapped. Storing them under the name now on the card
  // would give the second file the first one's content.
  EXPECT_TRUE(fs::exists(documentsFile("first.pdf")));
  EXPECT_FALSE(fs::exists(documentsFile("second.pdf")));
  EXPECT_EQ(title(*cell), QStringLiteral("下载")) << "the shown file is not there yet";
  EXPECT_EQ(cell->custFileTypeDescLabel()->text(), QStringLiteral("second.pdf"));
  // Back on the first row, the state is looked up again and finds the file stored in the meantime.
  cell->setModelFrame(first);
  EXPECT_EQ(title(*cell), QStringLiteral("已下载"));
}

// The bytes go to a file in the folder as they arrive: a folder removed meanwhile takes them
// with it. Nothing stays, and the next tap makes the folder again and stores the file.
TEST_F(FileCardCellTest, AFolderRemovedDuringTheDownloadIsMadeAgain) {
  auto* cell = cellFor(fileRow(named("清单.txt")));
  tapButton(*cell);
  ASSERT_EQ(http.calls.size(), 1u);
  // Falls between the tap and the reply, when the folder has already been made for this download.
  fs::remove_all(platform::Paths::documents() / "File");
  http.reply(0, 200, "items");
  EXPECT_FALSE(fs::exists(platform::Paths::documents() / "File" / "清单.txt"));
  EXPECT_EQ(title(*cell), QStringLiteral("下载"));
  tapButton(*cell);
  ASSERT_EQ(http.calls.size(), 2u);
  // The calls were not cleared, so the second fetch has index 1.
  http.reply(1, 200, "items");
  EXPECT_EQ(platform::readFile(documentsFile("清单.txt")).valueOr(""), "items");
  EXPECT_EQ(title(*cell), QStringLiteral("已下载"));
}

TEST_F(FileCardCellTest, ContentThatIsNoJsonKeepsTheCardAsItWas) {
  auto* cell = cellFor(fileRow(named("留着.pdf")));
  // Passed as raw text, since fileRow dumps a JSON value and could only give valid content.
  auto a = test::rowArgs(TypeCustomFile, std::string("not json"), false);
  a.urlPath = "https://files.example.com/other";
  auto broken = test::row(a);
  cell->setModelFrame(broken);
  ui.drain();
  EXPECT_EQ(cell->custFileTypeDescLabel()->text(), QStringLiteral("留着.pdf"));
  // The name comes from the JSON and so stays, but the address comes from the message and is
  // replaced. After such a row the card shows one file's name with another's address.
  EXPECT_EQ(cell->fileUrl(), "https://files.example.com/other");
  EXPECT_EQ(cell->readLabel()->frame(), broken->unReadLabelF);
}

TEST_F(FileCardCellTest, TheLogNeverHoldsTheSignedAddress) {
  // Has to start before the cell is made, so that nothing logged while the row is set up is
  // missed.
  platform::LogCapture capture;
  auto* cell = cellFor(fileRow(named("日志.pdf")));
  tapButton(*cell);
  ASSERT_EQ(http.calls.size(), 1u);
  // One failed and one successful download, so the messages of both outcomes are searched for the
  // signature.
  http.reply(0, 404, "nope");
  tapButton(*cell);
  http.reply(1, 200, "ok");
  // The two expected messages prove that the capture works; without them the checks for what is
  // absent would pass on an empty log.
  EXPECT_TRUE(capture.contains("开始下载"));
  EXPECT_TRUE(capture.contains("写入成功"));
  EXPECT_FALSE(capture.contains("S3CR3T"));
  EXPECT_FALSE(capture.contains("sign="));
}

TEST_F(FileCardCellTest, Screenshot) {
  test::ScopedSwitches on({true, false, true, true});
  ASSERT_TRUE(platform::ensureDirectory(platform::Paths::documents() / "File"));
  // Written before the rows are shown, so the second card appears in its downloaded state beside
  // the others.
  ASSERT_TRUE(platform::writeFileAtomically(documentsFile("使用说明.docx"), "x"));
  NoxMediaManager::sharedManager().savaHeadName("小欧", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  test::UiTestDriver shot;
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  const std::vector<std::shared_ptr<KoxMessageFrame>> rows = {
      fileRow(named("2024年第三季度销售报告-最终版-请勿外传.pdf")),
      fileRow(named("使用说明.docx")),
      fileRow(named("价格表.xlsx"), true),
      fileRow(Json{{"fileKey", "k"}}),
  };
  double y = 20;
  for (const auto& frame : rows) {
    // Set on the record before the cell reads it, so the visitor's row is drawn as sent.
    frame->model()->message->deliveryState = DeliveryState::Sent;
    auto* c = shot.root().addSubview(std::make_unique<NoxChatMessageCustomFileCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    y += frame->cellHight + 10;
  }
  shot.drain();
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", "file-card"));
}

}  // namespace
}  // namespace ovra
