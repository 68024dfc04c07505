/*
 * Checks the list of actions offered by the chat box's extend board. Each item may carry its own
 * title and image, and what it leaves blank is filled in from its type when the text or picture is
 * asked for. The board is shared by the process and keeps changes made to it, so the test of the
 * defaults has to run before the one that edits the list.
 */
#include <gtest/gtest.h>

#include "OvraClientKit/Src/OvraKitChatBoxExtendBoard.h"

namespace ovra {
namespace {

using Item = OvraKitExtendBoardItemModel;

std::shared_ptr<Item> item(std::int64_t type, std::string title = {}, std::string image = {},
                           std::int64_t index = 0) {
  auto i = std::make_shared<Item>();
  i->type = type;
  i->title = std::move(title);
  i->image = std::move(image);
  i->index = index;
  return i;
}

TEST(OvraKitChatBoxExtendBoard, DefaultsAreTheFiveBuiltInActionsInOrder) {
  const auto board = OvraKitChatBoxExtendBoard::shareChatBoxExtendBoard();
  ASSERT_EQ(board->allItems.size(), 5u);
  const char* titles[] = {"相册", "拍摄", "文件", "转人工", "结束会话"};
  const char* images[] = {"onlinePic", "onlineCamera", "sharemore_file", "onlineRengong",
                          "onlineCloseChat"};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& it = board->allItems[i];
    EXPECT_EQ(it->type, std::int64_t(i));
    EXPECT_EQ(it->index, 0);
    // The stored fields stay empty; the texts below are worked out from the type on request.
    EXPECT_TRUE(it->title.empty() && it->image.empty());
    EXPECT_EQ(it->boardTitle(), titles[i]);
    EXPECT_EQ(it->boardImageName(), std::string("OvraClient.bundle/") + images[i]);
  }
  EXPECT_EQ(board->copy(), board);
}

TEST(OvraKitChatBoxExtendBoard, OwnTitlesAndImagesReplaceTheBuiltInOnes) {
  struct Case {
    std::shared_ptr<Item> item;
    const char* title;
    const char* image;
  };
  // Title and image fall back separately, and "(null)" counts as blank too. Types 7 and -1 have no
  // built-in entry, so without own values they give empty texts.
  const Case cases[] = {
      {item(3, "人工客服"), "人工客服", "OvraClient.bundle/onlineRengong"},
      {item(0, "", "myAlbum"), "相册", "myAlbum"},
      {item(1, "  ", "(null)"), "拍摄", "OvraClient.bundle/onlineCamera"},  // blank counts as none
      {item(7, "订单", "orderIcon", 12), "订单", "orderIcon"},
      {item(7), "", ""},
      {item(-1), "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.item->boardTitle(), c.title) << c.item->type;
    EXPECT_EQ(c.item->boardImageName(), c.image) << c.item->type;
  }
}

TEST(OvraKitChatBoxExtendBoard, TheHostReordersAndDropsItemsForEveryReader) {
  const auto board = OvraKitChatBoxExtendBoard::shareChatBoxExtendBoard();
  // This is a copy of the list, so other readers see nothing until it is assigned back.
  auto items = board->allItems;
  items.pop_back();               // no end-session action
  std::swap(items[0], items[3]);  // agent first
  items.push_back(item(7, "订单", "orderIcon", 12));
  board->allItems = items;
  const auto again = OvraKitChatBoxExtendBoard::shareChatBoxExtendBoard()->allItems;
  std::vector<std::int64_t> types;
  for (const auto& i : again) types.push_back(i->type);
  // Dropping the last leaves 0, 1, 2, 3; the swap gives 3, 1, 2, 0, and type 7 is added at the
  // end.
  EXPECT_EQ(types, (std::vector<std::int64_t>{3, 1, 2, 0, 7}));
  EXPECT_EQ(again.back()->index, 12);
}

TEST(OvraKitChatBoxExtendBoard, ItemsCodeAndCopyTheirFields) {
  const auto original = item(7, "订单", "orderIcon", 12);
  const auto coded = original->encodeWithCoder();
  // Compared as parsed JSON, so the order of the keys does not matter.
  EXPECT_EQ(coded, platform::Json::parse(
                       R"({"image": "orderIcon", "title": "订单", "index": 12, "type": 7})"));
  const auto back = Item::initWithCoder(coded);
  EXPECT_EQ(back->boardTitle(), "订单");
  EXPECT_EQ(std::static_pointer_cast<Item>(original->copy())->index, 12);
}

}  // namespace
}  // namespace ovra
