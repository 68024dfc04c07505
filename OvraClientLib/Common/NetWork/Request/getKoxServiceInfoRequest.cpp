/*
 * Points this request at the development service URL, which is asked for on each baseUrl() call.
 */
#include "OvraClientLib/Common/NetWork/Request/getKoxServiceInfoRequest.h"

#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"

namespace ovra {

std::string getKoxServiceInfoRequest::baseUrl() const { return KoxRequestConfig::devServiceUrl(); }

}  // namespace ovra
