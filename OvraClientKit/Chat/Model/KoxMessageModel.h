// The view model of one chat row: the record, the side of the conversation and the media
// data (local path, URL, picture size and type). Built by the frame factory; held by the
// row's KoxMessageFrame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "platform/foundation/Json.h"

namespace ovra {

class KoxMessageModel {
 public:
  bool isSender = false;  // the visitor's own row, drawn on the right
  std::shared_ptr<KoxNoxMessage> message;
  std::string mediaPath;  // local path of the row's media (or a remote URL for history videos)
  std::string urlPath;    // remote URL of the row's media
  // The local file this screen sent the row's media from ("" for rows it did not send): a
  // file card points mediaPath at where it keeps its download instead.
  std::string sentFromPath;
  std::int32_t picWidth = 0;
  std::int32_t picHeight = 0;
  // Pixel size of a video row's still once a reader has made or found it (0 before): the
  // row's shape follows it.
  std::int32_t stillWidth = 0;
  std::int32_t stillHeight = 0;
  std::string picType;
  std::string strEnableAudit;  // nothing in the kit fills the audit values
  std::string strEnableLookUp;
  std::optional<std::int64_t> auditStatus;
  std::optional<std::string> thumbURL;
  std::int32_t combinationNum = 0;
  std::string combinationTitle;
  std::string combinationSubTitle;
  platform::Json robotMessageList = platform::Json::array();  // not used
};

}  // namespace ovra
