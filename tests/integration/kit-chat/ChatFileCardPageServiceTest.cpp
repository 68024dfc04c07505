// An HTML file the agent sends, against the stand-in and the broker: its card tapped before
// 下载 has the screen fetch the file from the service and show those bytes as a file (no
// scripts, nothing it refers to fetched, never the address loaded as a page); after 下载 the
// tap shows the stored copy the same way. The web view is the recording one: what is tested
// is what the screen hands the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/RecordingWebView.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using FileCardLoad = platform::RecordingWebView::Load;

class ChatFileCardPageServiceTest : public test::ChatServiceFixture {
 protected:
  void SetUp() override {
    test::ChatServiceFixture::SetUp();
    platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&pages));
  }
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    platform::WebView::setFactoryForTesting({});
    test::ChatServiceFixture::TearDown();
  }
  std::shared_ptr<KoxMessageFrame> fileRow() const {
    for (const auto& r : chat->dataSource()) {
      if (!r->model()->isSender && r->model()->message->type == TypeCustomFile) return r;
    }
    return nullptr;
  }
  // Taps the card's row; the web page screen it pushed and its page.
  platform::RecordingWebView* tapCard() {
    pages.clear();
    chat->didSelectRowAtIndexPath(*chat->tableView(),
                                  platform::IndexPath::forRow(indexOf(fileRow()), 0));
    settle(200ms);
    if (!dynamic_cast<BrakBaseWebViewController*>(nav->topViewController())) return nullptr;
    return pages.size() == 1 ? pages[0] : nullptr;
  }
  void closePage() {
    nav->popViewController(false);
    settle(200ms);
  }

  std::vector<platform::RecordingWebView*> pages;
};

TEST_F(ChatFileCardPageServiceTest, AnAgentsHtmlFileShowsAsTheFileBeforeAndAfterDownload) {
  const std::string tag = std::to_string(::getpid());
  const std::string key = "page-" + tag;
  const std::string fileName = "活动页-" + tag + ".html";
  const std::string html =
      "<html><body style='background:#34c759'><img src='http://127.0.0.1:9/p.png'><script>"
      "document.body.style.background='#ff3b30';fetch('http://127.0.0.1:9/ran');</script>"
      "</body></html>";
  ASSERT_TRUE(putFile(key, html, "text/html; charset=utf-8"));
  ASSERT_NO_FATAL_FAILURE(connectAs("file-page-visitor-" + tag));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(agentSends(3, "", key, fileName));
  ASSERT_TRUE(waitFor([&] { return fileRow() != nullptr; })) << "no file card";

  platform::RecordingWebView* page = tapCard();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->options().javaScriptEnabled);
  EXPECT_TRUE(page->options().localContentOnly);
  EXPECT_FALSE(page->options().sharesWebsiteData);
  ASSERT_TRUE(waitFor([&] { return !page->loads.empty() || !page->loadFailure().isEmpty(); }))
      << "the file never came";
  EXPECT_TRUE(page->loadFailure().isEmpty()) << page->loadFailure().toStdString();
  ASSERT_EQ(page->loads.size(), 1u);
  EXPECT_EQ(page->loads[0].kind, FileCardLoad::Kind::Data);
  EXPECT_EQ(page->loads[0].mimeType, QStringLiteral("text/html"));
  EXPECT_EQ(page->loads[0].data.toStdString(), html) << "the service's file, as it was stored";
  EXPECT_TRUE(page->loads[0].baseUrl.isEmpty());
  closePage();

  // 下载 keeps the file; the card then opens that copy.
  const auto card = platform::IndexPath::forRow(indexOf(fileRow()), 0);
  chat->tableView()->scrollToRowAtIndexPath(card, platform::TableViewScrollPosition::Bottom, false);
  window->layoutIfNeeded();
  auto* cell =
      dynamic_cast<NoxChatMessageCustomFileCell*>(chat->tableView()->cellForRowAtIndexPath(card));
  ASSERT_NE(cell, nullptr) << "the card's row has no cell on screen";
  cell->downLoadAction();
  const auto stored = NoxChatMessageCustomFileCell::localFilePath(fileName);
  ASSERT_TRUE(stored);
  ASSERT_TRUE(waitFor([&] { return platform::isRegularFile(*stored); })) << "never downloaded";
  page = tapCard();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->options().javaScriptEnabled);
  EXPECT_TRUE(page->options().localContentOnly);
  ASSERT_EQ(page->loads.size(), 1u);
  EXPECT_EQ(page->loads[0].kind, FileCardLoad::Kind::File);
  EXPECT_EQ(page->loads[0].filePath.toStdString(), stored->string());
  closePage();
}

}  // namespace
}  // namespace ovra
