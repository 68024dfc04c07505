// The satisfaction-survey settings of the current session, from the result of the
// survey-info call. There is one object per process: each reply is decoded into it (keys
// missing from a later reply keep their values), and readers take it from
// shareInvestigationInfoModel(); copies give the same object.
//
//   OvraGetInvestigationInfoModel::updateWithResult(reply["result"]);
//   auto survey = OvraGetInvestigationInfoModel::shareInvestigationInfoModel();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationOptionsModel.h"
#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"
#include "platform/foundation/FieldTable.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OvraGetInvestigationInfoModel : public KoxLibBaseModel {
  struct Key {};

 public:
  static constexpr std::string_view kClassName = "OvraGetInvestigationInfoModel";

  std::int64_t alreadyInvestigation = 0;
  std::string appId;
  std::string appName;
  std::string chatStartTime;
  std::string clientName;
  std::string cno;
  std::string contactType;
  std::int64_t endTime = 0;
  std::int64_t enterpriseId = 0;
  std::int64_t hour = 0;
  std::int64_t invitationInitiator = 0;
  platform::Json join = platform::Json::object();
  std::int64_t keys = 0;
  platform::Json label = platform::Json::object();
  std::string mainUniqueId;
  std::vector<std::shared_ptr<OvraGetInvestigationOptionsModel>> options;
  std::string qname;
  std::string qno;
  std::string remark;
  std::string solve;
  std::int64_t startTime = 0;
  std::int64_t totalDuration = 0;
  std::string type;
  std::string uniqueId;
  std::string visitorId;
  std::string visitorName;

  // Only shareInvestigationInfoModel() makes one.
  explicit OvraGetInvestigationInfoModel(Key) {}
  OvraGetInvestigationInfoModel(const OvraGetInvestigationInfoModel&) = delete;
  OvraGetInvestigationInfoModel& operator=(const OvraGetInvestigationInfoModel&) = delete;

  // The one object of the process.
  static std::shared_ptr<OvraGetInvestigationInfoModel> shareInvestigationInfoModel();
  // Decodes a survey-info result into the shared object and returns it. A result that is
  // not an object changes nothing.
  static std::shared_ptr<OvraGetInvestigationInfoModel> updateWithResult(
      const platform::Json& result);

  static const platform::FieldTable<OvraGetInvestigationInfoModel>& fields();
  platform::Json encodeWithCoder() const override;
  void decodeFromCoder(const platform::Json& coder) override;
  // The shared object itself.
  std::shared_ptr<KoxLibBaseModel> copy() const override;
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
