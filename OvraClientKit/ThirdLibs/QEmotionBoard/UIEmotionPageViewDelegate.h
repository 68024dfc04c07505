// What the emoji grid tells its board: a tapped emoji and a finished emoji layout.
#pragma once

namespace ovra {

class QEmotion;
class UIEmotionPageView;

class UIEmotionPageViewDelegate {
 public:
  virtual ~UIEmotionPageViewDelegate() = default;

  // index is the emoji's position in the page's own list.
  virtual void emotionPageViewDidSelectEmotion(UIEmotionPageView& pageView, const QEmotion& emotion,
                                               int index) {}
  virtual void emotionPageViewDidLayoutEmotions(UIEmotionPageView& pageView) {}
};

}  // namespace ovra
