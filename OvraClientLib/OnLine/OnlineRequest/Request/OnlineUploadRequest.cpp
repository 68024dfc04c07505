#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineUploadRequest.h"

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"

namespace ovra {

platform::HttpParams OnlineUploadRequest::multipartFields() const {
  platform::HttpParams fields{{"visitorId", member("visitorId")}};
  if (const std::string type = fileType(); !type.empty()) fields.emplace_back("fileType", type);
  return fields;
}

std::vector<platform::MultipartPart> OnlineUploadRequest::multipartParts() const {
  const std::string name = KoxLibUtils::getNowTimestampWithDateFormat("yyyyMMddHHmmss");
  return {{partName(), name + fileExtension(), contentType(), data_}};
}

}  // namespace ovra
