#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineUploadRequest.h"

#include "platform/foundation/DateFormat.h"

namespace ovra {

platform::HttpParams OnlineUploadRequest::multipartFields() const {
  platform::HttpParams fields{{"visitorId", member("visitorId")}};
  if (const std::string type = fileType(); !type.empty()) fields.emplace_back("fileType", type);
  return fields;
}

std::vector<platform::MultipartPart> OnlineUploadRequest::multipartParts() const {
  // The device's own time zone, unlike the service-side dates of the messaging helpers.
  const std::string name =
      platform::formatDate(platform::nowMillis(), "yyyyMMddHHmmss", platform::systemTimeZoneId());
  return {{partName(), name + fileExtension(), contentType(), data_}};
}

}  // namespace ovra
