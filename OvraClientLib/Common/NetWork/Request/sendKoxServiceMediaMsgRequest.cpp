/*
 * Takes its base URL from the development service setting; when unset, the shared one applies.
 */
#include "OvraClientLib/Common/NetWork/Request/sendKoxServiceMediaMsgRequest.h"

#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"

namespace ovra {

std::string sendKoxServiceMediaMsgRequest::baseUrl() const {
  return KoxRequestConfig::devServiceUrl();
}

}  // namespace ovra
