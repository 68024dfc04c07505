// Slider through the driver's real touches: only the thumb drags, the value follows the
// finger's travel within the range, value-changed carries the touch phase (the video player
// seeks on the ended one), continuous or not, range changes clamp, animated values; and a
// screenshot of its states.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Touch.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/platform-drawing/Screenshots.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// What the slider sent, in order: event name and the phase of the event's first touch.
struct Sent {
  std::string event;
  std::optional<TouchPhase> phase;
  float value;
  bool operator==(const Sent&) const = default;
};

class SliderTest : public ::testing::Test {
 protected:
  // 300 wide at x = 40: the thumb (28) travels 272 points over the range.
  Slider* addSlider(float max = 100) {
    slider = ui.root().addSubview(std::make_unique<Slider>(QRectF(40, 400, 300, 31)));
    slider->setMaximumValue(max);
    auto record = [this](const char* name) {
      return [this, name](Slider& s, const TouchEvent* e) {
        std::optional<TouchPhase> phase;
        if (e && !e->allTouches.empty()) phase = e->allTouches.front()->phase();
        sent.push_back({name, phase, s.value()});
      };
    };
    slider->addTarget(kControlEventValueChanged, record("changed"));
    slider->addTarget(kControlEventTouchUpInside, record("upInside"));
    slider->addTarget(kControlEventTouchUpOutside, record("upOutside"));
    ui.drain();
    return slider;
  }
  QPointF thumbCentre() const {
    return slider->convertPointTo(slider->currentThumbRect().center(), nullptr);
  }

  test::UiTestDriver ui;
  Slider* slider = nullptr;
  std::vector<Sent> sent;
};

TEST_F(SliderTest, DraggingTheThumbMovesTheValueWithTheFinger) {
  addSlider();
  const QPointF start = thumbCentre();
  EXPECT_EQ(start, QPointF(54, 415.5));
  ui.touchDown(start);
  ui.touchMove(start + QPointF(68, 0));  // a quarter of the travel
  EXPECT_FLOAT_EQ(slider->value(), 25);
  ui.touchMove(start + QPointF(136, 30));  // vertical wander does not matter
  EXPECT_FLOAT_EQ(slider->value(), 50);
  ui.touchMove(start + QPointF(500, 0));  // past the end: the maximum
  ui.touchUp(start + QPointF(500, 0));
  EXPECT_FLOAT_EQ(slider->value(), 100);
  const std::vector<Sent> expected = {
      {"changed", TouchPhase::Began, 0},   {"changed", TouchPhase::Moved, 25},
      {"changed", TouchPhase::Moved, 50},  {"changed", TouchPhase::Moved, 100},
      {"changed", TouchPhase::Ended, 100}, {"upOutside", TouchPhase::Ended, 100},
  };
  EXPECT_EQ(sent, expected);
}

TEST_F(SliderTest, OnlyATouchOnTheThumbDrags) {
  addSlider();
  slider->setValue(50);
  ui.drag(QPointF(300, 415), QPointF(330, 415));  // on the track, away from the thumb
  EXPECT_FLOAT_EQ(slider->value(), 50);
  for (const Sent& s : sent) EXPECT_NE(s.event, "changed");
}

TEST_F(SliderTest, ANonContinuousSliderReportsOnceAtTheEndIfTheValueMoved) {
  addSlider();
  slider->setContinuous(false);
  const QPointF start = thumbCentre();
  ui.drag(start, start + QPointF(68, 0), 4);
  EXPECT_EQ(sent.front(), (Sent{"changed", TouchPhase::Ended, 25}));
  EXPECT_EQ(sent.size(), 2u);  // and touch up
  sent.clear();
  ui.tap(thumbCentre());  // no travel: nothing changed, nothing sent but the touch up
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.front().event, "upInside");
}

TEST_F(SliderTest, ValuesStayInTheRange) {
  addSlider(10);
  struct Case {
    const char* name;
    std::function<void()> change;
    float value, minimum, maximum;
  };
  const std::vector<Case> cases = {
      {"a value above the maximum is cut", [&] { slider->setValue(25); }, 10, 0, 10},
      {"below the minimum", [&] { slider->setValue(-3); }, 0, 0, 10},
      {"a lower maximum pulls the value down",
       [&] {
         slider->setValue(8);
         slider->setMaximumValue(5);
       },
       5, 0, 5},
      {"a minimum above the maximum raises both", [&] { slider->setMinimumValue(7); }, 7, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_FLOAT_EQ(slider->value(), c.value);
    EXPECT_FLOAT_EQ(slider->minimumValue(), c.minimum);
    EXPECT_FLOAT_EQ(slider->maximumValue(), c.maximum);
  }
  EXPECT_TRUE(sent.empty());  // values set in code send nothing
}

TEST_F(SliderTest, AnimatedValuesMoveTheThumbOverTime) {
  addSlider();
  slider->setValue(100, true);
  EXPECT_FLOAT_EQ(slider->value(), 100);
  EXPECT_EQ(slider->currentThumbRect().x(), 0);
  ui.advance(100ms);
  const double halfway = slider->currentThumbRect().x();
  EXPECT_GT(halfway, 50);
  EXPECT_LT(halfway, 222);
  ui.advance(200ms);
  EXPECT_EQ(slider->currentThumbRect().x(), 272);
}

TEST_F(SliderTest, Screenshot) {
  ui.root().setBackgroundColor(Qt::white);
  auto caption = [&](const QString& text, double y) { test::addCaption(ui.root(), text, y); };
  struct Row {
    QString caption;
    float value;
    std::function<void(Slider&)> style;
  };
  QImage knob(40, 40, QImage::Format_ARGB32_Premultiplied);
  knob.fill(Qt::transparent);
  {
    QPainter p(&knob);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 149, 0));
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QRectF(2, 2, 36, 36));
  }
  const std::vector<Row> rows = {
      {"Default, at 0.3", 0.3f, [](Slider&) {}},
      {"Video seek bar: blue tint, at 0.65", 0.65f,
       [](Slider& s) { s.setTintColor(QColor(0, 122, 255)); }},
      {"Custom tints, at 0.8", 0.8f,
       [](Slider& s) {
         s.setMinimumTrackTintColor(QColor(52, 199, 89));
         s.setMaximumTrackTintColor(QColor(255, 59, 48, 90));
       }},
      {"Thumb image (20 pt), at 0.5", 0.5f, [&](Slider& s) { s.setThumbImage(Image(knob, 2.0)); }},
      {"Disabled, at 0.4", 0.4f, [](Slider& s) { s.setEnabled(false); }},
  };
  double y = 80;
  for (const Row& row : rows) {
    caption(row.caption, y);
    auto* s = ui.root().addSubview(std::make_unique<Slider>(QRectF(20, y + 28, 335, 31)));
    row.style(*s);
    s->setValue(row.value);
    y += 110;
  }
  ASSERT_TRUE(test::saveScreenshot(ui, "slider"));
}

}  // namespace
}  // namespace ovra::platform
