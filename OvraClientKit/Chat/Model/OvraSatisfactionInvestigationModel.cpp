/*
 * Pairs each key of the survey configuration with the member that holds its value. The table is
 * built at the first call of fields() and shared by all later ones.
 */
#include "OvraClientKit/Chat/Model/OvraSatisfactionInvestigationModel.h"

namespace ovra {

const platform::FieldTable<OvraSatisfactionInvestigationModel>&
OvraSatisfactionInvestigationModel::fields() {
  using M = OvraSatisfactionInvestigationModel;
  // Key and member have the same name except for id, whose member is rename_id; renaming another
  // member must leave its key string as it is. The member's type matters as well: switches such as
  // enabled are integers, the rates stay raw JSON, and content and star lead on to models with
  // tables of their own.
  static const auto table = platform::FieldTable<M>()
                                .field("appEnabled", &M::appEnabled)
                                .field("enabled", &M::enabled)
                                .field("chatSatisNumEvaluation", &M::chatSatisNumEvaluation)
                                .field("chatSatisSolveState", &M::chatSatisSolveState)
                                .field("dissatisfactionRate", &M::dissatisfactionRate)
                                .field("satisfactionRate", &M::satisfactionRate)
                                .field("investigationTimeout", &M::investigationTimeout)
                                .field("content", &M::content)
                                .field("createTime", &M::createTime)
                                .field("updateTime", &M::updateTime)
                                .field("enterpriseId", &M::enterpriseId)
                                .field("evaluationType", &M::evaluationType)
                                .field("feedbackType", &M::feedbackType)
                                .field("starType", &M::starType)
                                .field("type", &M::type)
                                .field("wxwbEvaluationType", &M::wxwbEvaluationType)
                                .field("id", &M::rename_id)
                                .field("multiInvestigation", &M::multiInvestigation)
                                .field("remark", &M::remark)
                                .field("timeout", &M::timeout)
                                .field("remarkContent", &M::remarkContent)
                                .field("star", &M::star)
                                .field("welcome", &M::welcome);
  // The table is static, so the reference stays valid after the call.
  return table;
}

}  // namespace ovra
