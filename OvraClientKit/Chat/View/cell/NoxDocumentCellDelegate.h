// Told when the visitor taps the select circle of a document row; the listener decides what
// becomes selected (the button's selected state is its to set).
#pragma once

namespace ovra::platform {
class Button;
}

namespace ovra {

class NoxDocumentCell;

class NoxDocumentCellDelegate {
 public:
  virtual ~NoxDocumentCellDelegate() = default;
  virtual void selectBtnClicked(platform::Button& button) {}
};

}  // namespace ovra
