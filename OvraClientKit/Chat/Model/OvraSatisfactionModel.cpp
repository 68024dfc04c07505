/*
 * Ties the keys of the session settings to their members; investigation leads on to the survey
 * configuration and, through it, to the star and content models.
 */
#include "OvraClientKit/Chat/Model/OvraSatisfactionModel.h"

namespace ovra {

const platform::FieldTable<OvraSatisfactionModel>& OvraSatisfactionModel::fields() {
  using M = OvraSatisfactionModel;
  // closeMessage and inquiryForm are plain strings and noStatusTransfer is an integer, while the
  // timeouts, appSettings and leaveMessage stay raw JSON.
  static const auto table = platform::FieldTable<M>()
                                .field("appSettings", &M::appSettings)
                                .field("clientTimeout", &M::clientTimeout)
                                .field("closeMessage", &M::closeMessage)
                                .field("inquiryForm", &M::inquiryForm)
                                .field("investigation", &M::investigation)
                                .field("leaveMessage", &M::leaveMessage)
                                .field("noStatusTransfer", &M::noStatusTransfer)
                                .field("visitorTimeout", &M::visitorTimeout);
  return table;
}

}  // namespace ovra
