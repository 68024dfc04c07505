// The four customer-service uploads: POST multipart to a signed path, with only visitorId
// (and fileType where the class has one) as form fields and one file part named by the
// local time "yyyyMMddHHmmss". Made by OnlineRequestManager's send…Message calls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineUploadRequest : public OnlineBaseRequest {
 public:
  OnlineUploadRequest(platform::Json dict, std::string data)
      : OnlineBaseRequest(std::move(dict)), data_(std::move(data)) {}

  std::string requestUrl() const override { return signedPath(path()); }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 30; }
  platform::HttpParams multipartFields() const override;
  std::vector<platform::MultipartPart> multipartParts() const override;

 protected:
  virtual std::string path() const = 0;
  virtual std::string partName() const = 0;
  virtual std::string fileExtension() const = 0;
  virtual std::string contentType() const = 0;
  // The fileType form field; "" sends none.
  virtual std::string fileType() const = 0;

 private:
  std::string data_;
};

}  // namespace ovra
