/*
 * Maps the four floats of a tag button's frame to keys spelled like their members, in a table
 * built once at the first call.
 */
#include "OvraClientKit/Chat/Model/OvraSatisfactionTabBarFrameModel.h"

namespace ovra {

const platform::FieldTable<OvraSatisfactionTabBarFrameModel>&
OvraSatisfactionTabBarFrameModel::fields() {
  using M = OvraSatisfactionTabBarFrameModel;
  static const auto table = platform::FieldTable<M>()
                                .field("x", &M::x)
                                .field("y", &M::y)
                                .field("w", &M::w)
                                .field("h", &M::h);
  return table;
}

}  // namespace ovra
