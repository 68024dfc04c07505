// Image upload ("file/upload", POST multipart: the parameters as fields plus up to three
// JPEG parts). Public surface; no caller in the libraries.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientLib/Common/NetWork/Request/KoxDictRequest.h"

namespace ovra {

class ImageUploadRequest : public KoxDictRequest {
 public:
  std::optional<std::string> originfileData;
  std::optional<std::string> thumbfileData;
  std::optional<std::string> bigfileData;
  std::string type;  // held, never sent
  std::string originfileId;
  std::string thumbfileId;
  std::string bigfileId;

  using KoxDictRequest::KoxDictRequest;

  std::string requestUrl() const override { return "file/upload"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 30; }
  // "originImage", "thumbnailImage", "bigImage" for the data present, in that order;
  // file name "<part>-<seconds>.jpg", type "image/jpg".
  std::vector<platform::MultipartPart> multipartParts() const override;

  // Starts the upload; the reply's "status" is only compared with 200, failures go to the
  // debug log.
  void requestData();
};

}  // namespace ovra
