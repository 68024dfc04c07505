// The frame of one tag button of the inline survey row, in the row's coordinates. The row
// layout makes one per tag of the chosen star; the survey cell places its buttons by them.
#pragma once

#include <string_view>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OvraSatisfactionTabBarFrameModel : public KoxModelCoding<OvraSatisfactionTabBarFrameModel> {
 public:
  static constexpr std::string_view kClassName = "OvraSatisfactionTabBarFrameModel";

  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;

  static const platform::FieldTable<OvraSatisfactionTabBarFrameModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
