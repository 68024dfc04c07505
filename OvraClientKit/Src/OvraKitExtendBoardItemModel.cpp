#include "OvraClientKit/Src/OvraKitExtendBoardItemModel.h"

#include <array>

#include "OvraClientKit/Chat/Tool/kitUtils.h"

namespace ovra {
namespace {

struct BuiltIn {
  std::string_view title;
  std::string_view image;
};

constexpr std::array<BuiltIn, 5> kBuiltIns{{
    {"相册", "onlinePic"},
    {"拍摄", "onlineCamera"},
    {"文件", "sharemore_file"},
    {"转人工", "onlineRengong"},
    {"结束会话", "onlineCloseChat"},
}};

const BuiltIn* builtIn(std::int64_t type) {
  return type >= 0 && type < std::int64_t(kBuiltIns.size()) ? &kBuiltIns[std::size_t(type)]
                                                            : nullptr;
}

}  // namespace

std::string OvraKitExtendBoardItemModel::builtInTitle(std::int64_t type) {
  const BuiltIn* b = builtIn(type);
  return b ? std::string(b->title) : std::string();
}

std::string OvraKitExtendBoardItemModel::builtInImageName(std::int64_t type) {
  const BuiltIn* b = builtIn(type);
  return b ? "OvraClient.bundle/" + std::string(b->image) : std::string();
}

std::string OvraKitExtendBoardItemModel::boardTitle() const {
  return kitUtils::isBlankString(title) ? builtInTitle(type) : title;
}

std::string OvraKitExtendBoardItemModel::boardImageName() const {
  return kitUtils::isBlankString(image) ? builtInImageName(type) : image;
}

const platform::FieldTable<OvraKitExtendBoardItemModel>& OvraKitExtendBoardItemModel::fields() {
  using M = OvraKitExtendBoardItemModel;
  static const auto table = platform::FieldTable<M>()
                                .field("image", &M::image)
                                .field("title", &M::title)
                                .field("index", &M::index)
                                .field("type", &M::type);
  return table;
}

}  // namespace ovra
