// The web page screen the chat screen pushes for file cards and robot media: made plainly,
// given its address, pushed. Until the page itself is shown here, the screen only keeps the
// address (and its title says what it would open), so callers can be driven and checked.
#pragma once

#include <string>

#include "OvraClientKit/Base/OvraBaseViewController.h"

namespace ovra {

class BrakBaseWebViewController : public OvraBaseViewController {
 public:
  BrakBaseWebViewController() = default;

  const std::string& urlString() const { return urlString_; }
  void setUrlString(std::string url) { urlString_ = std::move(url); }

 private:
  std::string urlString_;
};

}  // namespace ovra
