// What the commodity details row tells its screen: it folded or unfolded itself and changed
// its row height, so the screen reloads that row.
#pragma once

#include "platform/ui/IndexPath.h"

namespace ovra {

class NoxChatMessageCommodityCardDetailsCellDelegate {
 public:
  virtual ~NoxChatMessageCommodityCardDetailsCellDelegate() = default;
  virtual void NoxChatMessageCommodityCardDetailsCellWithIndexPath(
      const platform::IndexPath& indexPath) = 0;
};

}  // namespace ovra
