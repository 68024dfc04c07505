/*
 * Compares the current camera authorisation with the two refusals, restricted and denied, and lets
 * other statuses pass; it requests nothing itself.
 */
#include "OvraClientKit/Chat/Tool/FekPhotoLibraryManager/NoxTools.h"

#include "platform/media/device/MediaAuthorization.h"

namespace ovra {

bool NoxTools::hasPermissionToGetCamera() {
  namespace media = platform::media;
  const auto status = media::MediaAuthorization::shared().status(media::MediaType::Video);
  return status != media::AuthorizationStatus::Restricted &&
         status != media::AuthorizationStatus::Denied;
}

}  // namespace ovra
