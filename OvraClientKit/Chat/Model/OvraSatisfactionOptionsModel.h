// One named option group of the survey content, with the tags of each star level.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientKit/Chat/Model/OvraSatisfactionStarInfoModel.h"
#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OvraSatisfactionOptionsModel : public KoxModelCoding<OvraSatisfactionOptionsModel> {
 public:
  static constexpr std::string_view kClassName = "OvraSatisfactionOptionsModel";

  std::string name;
  std::vector<std::shared_ptr<OvraSatisfactionStarInfoModel>> star;

  static const platform::FieldTable<OvraSatisfactionOptionsModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
