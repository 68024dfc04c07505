// Told which tab of a MirpSegmentControl was tapped.
#pragma once

namespace ovra {

class MirpSegmentControlDelegate {
 public:
  virtual ~MirpSegmentControlDelegate() = default;
  virtual void didClickSegmentedControl(int index) {}
};

}  // namespace ovra
