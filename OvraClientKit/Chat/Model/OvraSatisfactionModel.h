// The session settings a survey row carries in its content: timeouts, closing and
// leave-a-message settings and the survey configuration. Built afresh from the row each time
// the row is laid out or drawn; nothing keeps it.
//
//   auto settings = OvraSatisfactionModel::initWithCoderText(rowContent);
//   std::size_t stars = settings->investigation ? settings->investigation->star.size() : 0;
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "OvraClientKit/Chat/Model/OvraSatisfactionInvestigationModel.h"
#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OvraSatisfactionModel : public KoxModelCoding<OvraSatisfactionModel> {
 public:
  static constexpr std::string_view kClassName = "OvraSatisfactionModel";

  platform::Json appSettings;  // dictionaries
  platform::Json clientTimeout;
  std::string closeMessage;
  std::string inquiryForm;
  std::shared_ptr<OvraSatisfactionInvestigationModel> investigation;
  platform::Json leaveMessage;
  std::int64_t noStatusTransfer = 0;
  platform::Json visitorTimeout;

  static const platform::FieldTable<OvraSatisfactionModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
