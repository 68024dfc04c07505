/*
 * Builds the image parts of an upload and starts it. The parts are read from the public data
 * fields when the request is built, so those must be filled before requestData is called.
 */
#include "OvraClientLib/Common/NetWork/Request/ImageUploadRequest.h"

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Loose.h"

namespace ovra {

std::vector<platform::MultipartPart> ImageUploadRequest::multipartParts() const {
  std::vector<platform::MultipartPart> parts;
  // Read once, so that all file names of one upload carry the same time.
  const std::string seconds = KoxLibUtils::getNowTimestampWithSec();
  auto add = [&](const std::optional<std::string>& data, const char* name) {
    // Only an unset optional is skipped; an empty string that is set still adds a part.
    if (!data) return;
    parts.push_back({name, std::string(name) + "-" + seconds + ".jpg", "image/jpg", *data});
  };
  add(originfileData, "originImage");
  add(thumbfileData, "thumbnailImage");
  add(bigfileData, "bigImage");
  return parts;
}

void ImageUploadRequest::requestData() {
  startWithCompletionBlockWithSuccess(
      [](const KoxBaseRequest& done) {
        const platform::Json* status = platform::jsonMember(done.responseJSONObject(), "status");
        [[maybe_unused]] bool ok = status && platform::loose::integerOf(*status) == 200;
      },
      [](const KoxBaseRequest& done) { KOX_DEBUG("error = ", done.errorDescription()); });
}

}  // namespace ovra
