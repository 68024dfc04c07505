/*
 * Decides whether a welcome bubble should load its message's pages, returning the record or null.
 * The caller keeps shownId between calls: the id last loaded, or an empty string once foreign
 * pages were hidden.
 */
#include "OvraClientKit/Chat/View/cell/NoxWelcomePageGuard.h"

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"

namespace ovra {

const KoxNoxMessage* NoxWelcomePageGuard::recordToLoad(
    const std::shared_ptr<KoxMessageFrame>& frame, std::optional<std::string>& shownId,
    const std::function<void()>& hidePages) {
  if (!frame || !frame->model() || !frame->model()->message) return nullptr;
  const KoxNoxMessage& record = *frame->model()->message;
  const std::string& id = record.messageId;
  const bool foreign = shownId && *shownId != id;
  if (record.contentText().empty()) {
    // An empty bubble, never another message's pages.
    if (foreign) {
      if (hidePages) hidePages();
      shownId = std::string();
    }
    return nullptr;
  }
  // A marked message is loaded again only if the bubble holds another id; with shownId unset, the
  // mark alone prevents the load.
  if (NoxWelcomeMarkStore::shared().hasMark(id) && !foreign) return nullptr;
  shownId = id;
  // The pointer is borrowed, valid only while the frame's model keeps this message.
  return &record;
}

}  // namespace ovra
