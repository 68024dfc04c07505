// The tag texts the survey offers for one star level (OvraSatisfactionOptionsModel::star).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OvraSatisfactionStarInfoModel : public KoxModelCoding<OvraSatisfactionStarInfoModel> {
 public:
  static constexpr std::string_view kClassName = "OvraSatisfactionStarInfoModel";

  std::vector<std::string> tabBar;

  static const platform::FieldTable<OvraSatisfactionStarInfoModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
