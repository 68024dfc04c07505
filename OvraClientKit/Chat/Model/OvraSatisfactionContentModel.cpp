/*
 * Ties the three keys of the survey content to their members: options leads on to typed models,
 * while star and text stay raw JSON.
 */
#include "OvraClientKit/Chat/Model/OvraSatisfactionContentModel.h"

namespace ovra {

const platform::FieldTable<OvraSatisfactionContentModel>& OvraSatisfactionContentModel::fields() {
  using M = OvraSatisfactionContentModel;
  static const auto table = platform::FieldTable<M>()
                                .field("options", &M::options)
                                .field("star", &M::star)
                                .field("text", &M::text);
  return table;
}

}  // namespace ovra
