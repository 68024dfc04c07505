/*
 * Builds the survey's POST address from the saved online data, not from the dictionary the request
 * was made with.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineSubmitInvestigationRequest.h"

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/net/Http.h"

namespace ovra {

std::string OnlineSubmitInvestigationRequest::requestUrl() const {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // Read once and used for both the query and the sign; two clock readings could differ, and the
  // sign would then not match its timestamp.
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  return "/api/app/chat_interact/investigation?accessId=" +
         platform::percentEncode(save.getAccessId()) +
         "&visitorId=" + platform::percentEncode(save.getVisitorId()) +
         "&timestamp=" + platform::percentEncode(timestamp) +
         "&enterpriseId=" + platform::percentEncode(save.getEnterpriseId()) +
         "&sign=" + platform::percentEncode(OnlineSignedUrl::sign(timestamp));
}

}  // namespace ovra
