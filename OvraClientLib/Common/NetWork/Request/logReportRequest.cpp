/*
 * Builds the report path, percent-encoding both values so that an "&" inside one cannot split the
 * query.
 */
#include "OvraClientLib/Common/NetWork/Request/logReportRequest.h"

namespace ovra {

std::string logReportRequest::requestUrl() const {
  return "sdk/log/report?reportTime=" + platform::percentEncode(reportTime) +
         "&signature=" + platform::percentEncode(signature);
}

}  // namespace ovra
