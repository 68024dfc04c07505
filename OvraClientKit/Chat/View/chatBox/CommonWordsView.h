// The phrase picker: a titled table of ready-made phrases with a close button, shown as an
// alert's custom view. Without phrases of its own it lists the built-in ones.
//
//   auto picker = std::make_unique<CommonWordsView>(QRectF(0, 0, screenWidth, 444));
//   picker->setupCommonWords(phrases);
//   picker->setCallbackForSelected([](const std::string& phrase) { ... });
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra {

class CommonWordsItem;

namespace platform {
class Button;
class Label;
class TableView;
}  // namespace platform

class CommonWordsView : public platform::View,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate {
 public:
  using ClosedBlock = std::function<void()>;
  using SelectedBlock = std::function<void(const std::string& phrase)>;

  explicit CommonWordsView(const QRectF& frame = QRectF());
  ~CommonWordsView() override;

  // The built-in phrases, in order.
  static const std::vector<std::string>& builtInPhrases();

  // Replaces the phrases (an absent one gives an empty text) and reloads the table.
  void setupCommonWords(const std::vector<std::optional<std::string>>& words);
  void setCallbackForClosed(ClosedBlock block) { cBlock_ = std::move(block); }
  void setCallbackForSelected(SelectedBlock block) { selectedBlock_ = std::move(block); }
  void hideTopView() {}

  std::vector<std::shared_ptr<CommonWordsItem>>& dataSource() { return dataSource_; }
  platform::TableView* tableView();
  platform::Label* topLabel();
  platform::Button* topCloseBtn();
  double alertHeight() const { return alertHeight_; }

  void layoutSubviews() override;

  // Table.
  int numberOfRowsInSection(platform::TableView& tableView, int section) override;
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::TableView& tableView,
                                 const platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView,
                               const platform::IndexPath& indexPath) override;

 private:
  void initialize();
  void topCloseBtnClicked();

  std::vector<std::shared_ptr<CommonWordsItem>> dataSource_;
  platform::TableView* tableView_ = nullptr;
  platform::Label* topLabel_ = nullptr;
  platform::Button* topCloseBtn_ = nullptr;
  ClosedBlock cBlock_;
  SelectedBlock selectedBlock_;
  double alertHeight_ = 0;
};

}  // namespace ovra
