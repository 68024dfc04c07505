/*
 * Maps a group's name and its star list, whose elements are models with a field table of their
 * own.
 */
#include "OvraClientKit/Chat/Model/OvraSatisfactionOptionsModel.h"

namespace ovra {

const platform::FieldTable<OvraSatisfactionOptionsModel>& OvraSatisfactionOptionsModel::fields() {
  using M = OvraSatisfactionOptionsModel;
  static const auto table =
      platform::FieldTable<M>().field("name", &M::name).field("star", &M::star);
  return table;
}

}  // namespace ovra
