// The conversation's end in view as pictures arrive and take their real size: a chat read at
// its end keeps its newest row above the input bar (a tall picture, a phone photo turned by
// its EXIF, a text sent right after, a burst of pictures), a chat the visitor scrolled up
// keeps the row they read where it was, animations play on through other rows' arrivals, and
// the top of an empty history is asked for once, not on every pull. Virtual clock, recorded
// HTTP.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/image/AnimatedImagePlayer.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
namespace fx = test::fixtures;

class TheChatAsRowsArriveTest : public test::HeightCountingChatTest {
 protected:
  std::shared_ptr<KoxMessageFrame> text(bool mine, const std::string& words) {
    auto a = test::rowArgs(TypeText, words, mine);
    a.msgId = "t-" + std::to_string(++made_);
    auto row = test::row(a);
    chat->addObject(row, mine, false);
    if (!mine) chat->messageReceiveSucced(row);
    return row;
  }
  // An agent's picture, fetched from url once its row shows.
  std::shared_ptr<KoxMessageFrame> picture(const std::string& url) {
    auto a = test::rowArgs(TypePic, std::string("[图片]"), false);
    a.msgId = "p-" + std::to_string(++made_);
    a.urlPath = url;
    auto row = test::row(a);
    chat->addObject(row, false, false);
    chat->messageReceiveSucced(row);
    return row;
  }
  // Answers every picture request not answered yet with its bytes; true when one was.
  bool serve(const std::map<std::string, std::string>& bytes) {
    bool served = false;
    for (std::size_t i = 0; i < http.calls.size(); ++i) {
      const auto it = bytes.find(http.calls[i].request.url);
      if (it == bytes.end() || !answered_.insert(i).second) continue;
      http.reply(i, 200, it->second);
      served = true;
    }
    if (served) {
      EXPECT_TRUE(ui.settle());
    }
    return served;
  }
  // Where the table's visible part ends in its content: at the input bar's top.
  double visibleBottom() {
    ui.layout();
    auto* t = chat->tableView();
    return t->contentOffset().y() + t->bounds().height();
  }
  bool shownWhole(const std::shared_ptr<KoxMessageFrame>& row) {
    const auto& rows = chat->dataSource();
    const auto at = static_cast<int>(std::find(rows.begin(), rows.end(), row) - rows.begin());
    const QRectF r = chat->tableView()->rectForRowAtIndexPath(platform::IndexPath::forRow(at, 0));
    return !r.isEmpty() && r.top() >= chat->tableView()->contentOffset().y() - 0.5 &&
           r.bottom() <= visibleBottom() + 0.5;
  }
  double screenY(const std::shared_ptr<KoxMessageFrame>& row) {
    ui.layout();
    const auto& rows = chat->dataSource();
    const auto at = static_cast<int>(std::find(rows.begin(), rows.end(), row) - rows.begin());
    return chat->tableView()->rectForRowAtIndexPath(platform::IndexPath::forRow(at, 0)).y() -
           chat->tableView()->contentOffset().y();
  }
  void fill(int texts) {
    for (int i = 0; i < texts; ++i) text(false, "早先的消息 " + std::to_string(i));
    ui.advance(1500ms);
    ui.layout();
  }

  std::set<std::size_t> answered_;
  int made_ = 0;
};

TEST_F(TheChatAsRowsArriveTest, ATallPictureKeepsTheNewestRowAboveTheInputBar) {
  struct Case {
    const char* name;
    std::string bytes;
    bool duringTheScroll;  // the picture's size comes while the table scrolls to it
    int height;            // upright, in pixels
  };
  const std::string tall = fx::jpeg(fx::quadrants(1000, 1500), 85);
  const std::string phone = fx::jpeg(fx::storedForExif(fx::quadrants(1000, 1500), 6), 85, false, 6);
  const std::string narrow = test::pngBytes(400, 1600, QColor(40, 120, 200));
  const Case cases[] = {{"1000x1500 jpeg", tall, false, 1500},
                        {"1000x1500 jpeg", tall, true, 1500},
                        {"phone photo, EXIF 6", phone, false, 1500},
                        {"400x1600 png", narrow, true, 1600}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.duringTheScroll ? " during the scroll" : ""));
    fill(12);
    ASSERT_TRUE(shownWhole(chat->dataSource().back())) << "at its end";
    const std::string url = "https://media.example.com/tall-" + std::to_string(n++) + ".jpg";
    auto pic = picture(url);
    ui.advance(300ms);
    chat->sendTextMessagewithText("看到了");
    auto mine = chat->dataSource().back();
    // The table scrolls to the new rows; the picture is asked for once its row shows.
    for (int step = 0; step < 100 && http.count(url) == 0; ++step) ui.advance(20ms);
    ASSERT_EQ(http.count(url), 1);
    if (!c.duringTheScroll) ui.advance(1s);
    ASSERT_TRUE(serve({{url, c.bytes}}));
    ui.advance(1s);
    EXPECT_EQ(pic->model()->picHeight, c.height);
    EXPECT_GT(pic->picViewF.height(), 150) << "taller than before its size was known";
    EXPECT_TRUE(shownWhole(pic));
    EXPECT_TRUE(shownWhole(mine)) << "the text sent after it is on screen";
  }
  ASSERT_TRUE(ui.saveScreenshot("chat", "tall-picture-at-end"));
}

TEST_F(TheChatAsRowsArriveTest, ABurstOfPicturesIsFollowedToItsEnd) {
  std::map<std::string, std::string> bytes;
  const std::string shapes[] = {fx::jpeg(fx::quadrants(1000, 1500), 80),
                                test::pngBytes(400, 1600, QColor(200, 80, 40)),
                                test::pngBytes(1600, 900, QColor(40, 160, 80))};
  std::vector<std::shared_ptr<KoxMessageFrame>> pictures;
  fill(6);
  for (int i = 0; i < 50; ++i) {
    const std::string url = "https://media.example.com/burst-" + std::to_string(i);
    bytes[url] = shapes[i % 3];
    pictures.push_back(picture(url));
    for (int step = 0; step < 20; ++step) {
      ui.advance(20ms);
      serve(bytes);
    }
    // While it goes on, the table follows: a picture of two seconds ago has been shown.
    if (i >= 5) {
      const auto& rows = chat->dataSource();
      const auto at = std::find(rows.begin(), rows.end(), pictures[i - 5]) - rows.begin();
      EXPECT_LE(chat->tableView()
                    ->rectForRowAtIndexPath(platform::IndexPath::forRow(static_cast<int>(at), 0))
                    .top(),
                visibleBottom())
          << "picture " << i - 5 << " never scrolled into view";
    }
  }
  // The last ones are asked for once the table has scrolled to them.
  for (int step = 0; step < 30; ++step) {
    serve(bytes);
    ui.advance(100ms);
  }
  EXPECT_TRUE(shownWhole(pictures.back()));
  for (std::size_t i = pictures.size() - 5; i < pictures.size(); ++i) {
    EXPECT_GT(pictures[i]->model()->picHeight, 0) << "picture " << i << " never came";
  }
  ASSERT_TRUE(ui.saveScreenshot("chat", "picture-burst-end"));
}

TEST_F(TheChatAsRowsArriveTest, ScrolledUpTheRowReadStaysWhereItIsAsAPictureAboveItGrows) {
  fill(4);
  const std::string url = "https://media.example.com/above.jpg";
  auto pic = picture(url);
  std::vector<std::shared_ptr<KoxMessageFrame>> below;
  below.reserve(25);
  for (int i = 0; i < 25; ++i) below.push_back(text(false, "后来的消息 " + std::to_string(i)));
  ui.advance(1500ms);
  auto* table = chat->tableView();
  // The visitor scrolls up to the picture (its fetch starts, if passing it did not start it),
  // then reads on below it; the picture comes later.
  table->scrollToRowAtIndexPath(platform::IndexPath::forRow(5, 0),
                                platform::TableViewScrollPosition::Middle, false);
  ui.layout();
  ASSERT_EQ(http.count(url), 1);
  const auto read = below[3];
  table->setContentOffset(QPointF(0, table->contentOffset().y() + screenY(read)), false);
  ui.layout();
  ASSERT_DOUBLE_EQ(screenY(read), 0);
  const double offsetBefore = table->contentOffset().y();
  ASSERT_TRUE(serve({{url, fx::jpeg(fx::quadrants(1000, 1500), 85)}}));
  ui.advance(1s);
  EXPECT_EQ(pic->model()->picHeight, 1500);
  EXPECT_DOUBLE_EQ(screenY(read), 0) << "the row read stays where it was";
  EXPECT_GT(table->contentOffset().y(), offsetBefore);

  // Scrolled up so the picture is the row in view: its top stays, it grows downwards.
  const std::string url2 = "https://media.example.com/in-view.png";
  auto pic2 = picture(url2);
  for (int i = 0; i < 10; ++i) text(false, "再后来的消息 " + std::to_string(i));
  ui.advance(1500ms);
  table->setContentOffset(QPointF(0, table->contentOffset().y() + screenY(pic2) - 40), false);
  ui.layout();
  ASSERT_EQ(http.count(url2), 1);
  const double top = screenY(pic2);
  ASSERT_DOUBLE_EQ(top, 40);
  ASSERT_TRUE(serve({{url2, test::pngBytes(400, 1600, QColor(40, 120, 200))}}));
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(screenY(pic2), top);
}

// Two GIF rows playing in view: rows arriving (received, sent, a page of older history) do
// not take either back to its first frame.
TEST_F(TheChatAsRowsArriveTest, AnimationsPlayOnWhileOtherRowsArrive) {
  fx::GifSpec spec{60, 60, {Qt::red, Qt::blue, Qt::green, Qt::yellow}, {}, 0};
  // 200 frames of 50 ms: ten seconds before it loops, longer than the test plays it.
  for (int f = 0; f < 200; ++f) spec.frames.push_back(fx::solidGifFrame({0, 0, 60, 60}, f % 4, 5));
  std::vector<std::shared_ptr<KoxMessageFrame>> gifs;
  for (int i = 0; i < 2; ++i) {
    const auto path = sandbox.path() / ("anim-" + std::to_string(i) + ".gif");
    std::ofstream(path, std::ios::binary) << fx::gif(spec);
    auto a = test::rowArgs(TypePic, std::string("[动画表情]"), true);
    a.msgId = "gif-" + std::to_string(i);
    a.path = path.string();
    a.picType = "gif";
    gifs.push_back(test::row(a));
    chat->addObject(gifs.back(), true, false);
  }
  ui.advanceWithWorkers(1s, 10ms);
  auto cellOf = [&](int i) {
    const auto& rows = chat->dataSource();
    const auto at = std::find(rows.begin(), rows.end(), gifs[i]) - rows.begin();
    return dynamic_cast<NoxChatMessageImageCell*>(chat->tableView()->cellForRowAtIndexPath(
        platform::IndexPath::forRow(static_cast<int>(at), 0)));
  };
  // An animation of many frames plays from its file, a short one from its decoded frames.
  auto frameOf = [&](int i) {
    platform::Button* button = cellOf(i)->imageBtn();
    const int own = button->backgroundFrameIndex();
    return own >= 0 ? own : platform::media::AnimatedImagePlayer::frameIndexOf(*button);
  };
  struct Arrival {
    const char* name;
    std::function<void()> arrive;
  };
  const Arrival arrivals[] = {
      {"a received text", [&] { text(false, "客服的回复"); }},
      {"a sent text", [&] { chat->sendTextMessagewithText("我的回复"); }},
      {"a page of older history",
       [&] {
         chat->loadMore();
         http.answer(test::kHistoryPath, Json::array({Json{{"uniqueId", "old-1"},
                                                           {"messageType", "1"},
                                                           {"senderType", "1"},
                                                           {"content", "更早的消息"},
                                                           {"createTime", "1765700000000"},
                                                           {"sender", "agent-7"},
                                                           {"visitorId", "visitor-1"}}}));
       }},
  };
  for (const auto& a : arrivals) {
    SCOPED_TRACE(a.name);
    ui.advanceWithWorkers(1s, 10ms);
    ui.layout();
    int before[2];
    for (int i = 0; i < 2; ++i) {
      ASSERT_NE(cellOf(i), nullptr) << "gif " << i << " in view";
      before[i] = frameOf(i);
      ASSERT_GE(before[i], 10) << "gif " << i << " plays";
    }
    a.arrive();
    // The arrival's scroll and reload come half a second later.
    ui.advanceWithWorkers(700ms, 10ms);
    ui.layout();
    for (int i = 0; i < 2; ++i) {
      ASSERT_NE(cellOf(i), nullptr);
      // 0.7 s on is 14 frames later; from its first frame again it would be below before.
      EXPECT_GT(frameOf(i), before[i] + 7) << "gif " << i << " went from frame " << before[i];
    }
  }
}

// At the top of an empty history a sweep of the wheel asks once; the empty page reloads
// nothing; a new row lets a later pull ask again.
TEST_F(TheChatAsRowsArriveTest, TheTopOfAnEmptyHistoryIsAskedForOncePerChangeOfTheRows) {
  // The header comes with a successful open.
  platform::NotificationCenter::defaultCenter().post(kKoxUpdateConnectStatusNotification,
                                                     Json{{"connectStatus", true}});
  ui.drain();
  http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-1"}});
  ui.drain();
  http.answer(test::kHistoryPath, Json::array());  // the catch-up after the connection
  ui.advance(1s);
  ASSERT_NE(chat->tableView()->refreshControl(), nullptr);
  text(false, "欢迎");
  ui.advance(1s);
  const int before = http.count(test::kHistoryPath);
  chat->heightsAsked = 0;
  int answeredEmpty = 0;
  const QPointF at =
      chat->tableView()->convertPointTo(chat->tableView()->bounds().center(), nullptr);
  for (int notch = 0; notch < 100; ++notch) {
    ui.wheel(at, QPoint(0, 120));
    ui.advance(16ms);
    // The service answers each page at once: the end of the history.
    while (http.count(test::kHistoryPath) > before + answeredEmpty) {
      ++answeredEmpty;
      http.answer(test::kHistoryPath, Json::array());
    }
  }
  EXPECT_EQ(http.count(test::kHistoryPath), before + 1) << "one request for the sweep";
  EXPECT_EQ(chat->heightsAsked, 0) << "the empty page reloads nothing";
  ui.advance(2s);
  EXPECT_FALSE(chat->tableView()->refreshControl()->isRefreshing());

  // A new row: the next pull may ask again.
  text(false, "新的消息");
  ui.advance(1s);
  for (int notch = 0; notch < 20; ++notch) {
    ui.wheel(at, QPoint(0, 120));
    ui.advance(16ms);
  }
  EXPECT_EQ(http.count(test::kHistoryPath), before + 2);
  // While that page is on its way, no other is asked for, whoever asks.
  chat->loadMore();
  chat->getChatRecrodListWithLastTime(std::string("1765700000"));
  EXPECT_EQ(http.count(test::kHistoryPath), before + 2);
}

}  // namespace
}  // namespace ovra
