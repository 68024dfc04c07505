// One item of the more-board under the input box: its action type (0 album, 1 camera,
// 2 file, 3 human agent, 4 end of session, others the host's own), the value handed back
// with a tap, and an optional title and image name that replace the built-in ones.
//
//   auto item = std::make_shared<OvraKitExtendBoardItemModel>();
//   item->type = 3;  item->title = "人工客服";
//   item->boardTitle() == "人工客服";  item->boardImageName() == "OvraClient.bundle/onlineRengong";
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OvraKitExtendBoardItemModel : public KoxModelCoding<OvraKitExtendBoardItemModel> {
 public:
  static constexpr std::string_view kClassName = "OvraKitExtendBoardItemModel";

  enum Type : std::int64_t {
    kTypeAlbum = 0,
    kTypeCamera = 1,
    kTypeFile = 2,
    kTypeTransferToAgent = 3,
    kTypeEndSession = 4,
  };

  std::string image;  // a main-bundle image name, used unchanged
  std::string title;
  std::int64_t index = 0;
  std::int64_t type = 0;

  // The built-in title of a type ("相册", "拍摄", "文件", "转人工", "结束会话"), "" for others.
  static std::string builtInTitle(std::int64_t type);
  // The built-in image of a type ("OvraClient.bundle/onlinePic", ...), "" for others.
  static std::string builtInImageName(std::int64_t type);
  // What the board shows: the item's own title or image when not blank, else the built-in.
  std::string boardTitle() const;
  std::string boardImageName() const;

  static const platform::FieldTable<OvraKitExtendBoardItemModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
