// The more-board configuration of the process: the list of items the input area turns into
// board items each time it is shown. Starts with the five built-in actions in order
// (album, camera, file, human agent, end of session); the host may replace, reorder or
// extend the list before the chat screen is shown. One shared object; copies are it.
//
//   auto board = OvraKitChatBoxExtendBoard::shareChatBoxExtendBoard();
//   auto items = board->allItems;  items.pop_back();  board->allItems = items;  // no "结束会话"
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "OvraClientKit/Src/OvraKitExtendBoardItemModel.h"
#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OvraKitChatBoxExtendBoard : public KoxLibBaseModel {
  struct Key {};

 public:
  static constexpr std::string_view kClassName = "OvraKitChatBoxExtendBoard";
  using Items = std::vector<std::shared_ptr<OvraKitExtendBoardItemModel>>;

  Items allItems;

  explicit OvraKitChatBoxExtendBoard(Key) : allItems(defaultItems()) {}
  OvraKitChatBoxExtendBoard(const OvraKitChatBoxExtendBoard&) = delete;
  OvraKitChatBoxExtendBoard& operator=(const OvraKitChatBoxExtendBoard&) = delete;

  static std::shared_ptr<OvraKitChatBoxExtendBoard> shareChatBoxExtendBoard();
  // Five items of types 0 to 4, nothing else set.
  static Items defaultItems();

  // The shared object itself.
  std::shared_ptr<KoxLibBaseModel> copy() const override;
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
