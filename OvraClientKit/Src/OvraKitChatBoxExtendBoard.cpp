#include "OvraClientKit/Src/OvraKitChatBoxExtendBoard.h"

namespace ovra {

std::shared_ptr<OvraKitChatBoxExtendBoard> OvraKitChatBoxExtendBoard::shareChatBoxExtendBoard() {
  static const auto shared = std::make_shared<OvraKitChatBoxExtendBoard>(Key{});
  return shared;
}

OvraKitChatBoxExtendBoard::Items OvraKitChatBoxExtendBoard::defaultItems() {
  Items items;
  for (std::int64_t type = OvraKitExtendBoardItemModel::kTypeAlbum;
       type <= OvraKitExtendBoardItemModel::kTypeEndSession; ++type) {
    auto item = std::make_shared<OvraKitExtendBoardItemModel>();
    item->type = type;
    items.push_back(std::move(item));
  }
  return items;
}

std::shared_ptr<KoxLibBaseModel> OvraKitChatBoxExtendBoard::copy() const {
  return shareChatBoxExtendBoard();
}

}  // namespace ovra
