// Told when an expanding player closes. Both calls are optional.
#pragma once

namespace ovra {

class NoxAVPlayerDelegate {
 public:
  virtual ~NoxAVPlayerDelegate() = default;
  virtual void touchPlayerView() {}
  virtual void closePlayerViewAction() {}
};

}  // namespace ovra
