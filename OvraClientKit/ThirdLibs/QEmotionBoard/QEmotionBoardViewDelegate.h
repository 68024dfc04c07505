// What the emoji board reports to its owner, the input-area controller.
#pragma once

namespace ovra {

class QEmotion;
class QEmotionBoardView;

class QEmotionBoardViewDelegate {
 public:
  virtual ~QEmotionBoardViewDelegate() = default;

  // index is the first position of an equal emoji in the board's own list.
  virtual void emotionViewDidSelectEmotion(QEmotionBoardView& board, const QEmotion& emotion,
                                           int index) {}
  virtual void emotionViewDidSelectDeleteButton(QEmotionBoardView& board) {}
  virtual void emotionViewDidSelectSendButton(QEmotionBoardView& board) {}
};

}  // namespace ovra
