/*
 * Maps a star's caption, integer value and choice flag; the key star means one number here, but a
 * list in the configuration and option models.
 */
#include "OvraClientKit/Chat/Model/OvraSatisfactionStarModel.h"

namespace ovra {

const platform::FieldTable<OvraSatisfactionStarModel>& OvraSatisfactionStarModel::fields() {
  using M = OvraSatisfactionStarModel;
  static const auto table = platform::FieldTable<M>()
                                .field("desc", &M::desc)
                                .field("star", &M::star)
                                .field("isSelect", &M::isSelect);
  return table;
}

}  // namespace ovra
