#include "OvraClientKit/Chat/View/cell/NoxWelcomePageGuard.h"

#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"

namespace ovra {

NoxWelcomePageGuard::Step NoxWelcomePageGuard::stepFor(const std::optional<std::string>& shownId,
                                                       const KoxNoxMessage& record) {
  const std::string& id = record.messageId;
  const bool foreign = shownId && *shownId != id;
  // An empty bubble, never another message's pages.
  if (record.contentText().empty()) return foreign ? Step::Clear : Step::Leave;
  if (NoxWelcomeMarkStore::shared().hasMark(id) && !foreign) return Step::Leave;
  return Step::Load;
}

}  // namespace ovra
