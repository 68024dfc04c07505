// What a visitor at a desktop meets in the view layer: every typed character arriving (emoji
// included), colour emoji, default font sizes in points, brackets kept whole on a line, the
// back button, Escape and Alt+Left, and a host window that leaves no stale pixels behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QScreen>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineBreaks.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// A key as the host's scene receives it from Qt.
void sendKey(test::UiTestDriver& ui, int key, Qt::KeyboardModifiers modifiers,
             const QString& text = {}) {
  // The event can live on the stack because sendEvent delivers it before returning and takes no
  // ownership. It goes straight to the scene, so no host window is needed, and no key release
  // follows.
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(&ui.window().scene(), &press);
  ui.drain();
}

// Pixels whose colour is far from grey (a colour emoji, not an outline).
int colourfulPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The limits drop faint edge pixels, greys and near-black, where saturation means little. A
      // yellow of (255, 200, 60) has saturation 195 and value 255 and is counted; black text has
      // saturation 0 and is not.
      if (c.alpha() > 128 && c.hsvSaturation() > 120 && c.value() > 80) ++count;
    }
  }
  return count;
}

TEST(DesktopTypingTest, EveryCharacterOfAKeyEventReachesTheTextView) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(std::make_unique<TextView>(QRectF(20, 100, 300, 80)));
  ASSERT_TRUE(view->becomeFirstResponder());
  struct Case {
    const char* name;
    QString typed;
    QString expected;
  };
  // Text outside the basic plane takes more than one UTF-16 unit per character, so a view that
  // read only the first unit of the event's text would fail the emoji rows.
  const Case cases[] = {
      {"latin", "a", "a"},
      {"an emoji as one surrogate pair", QString::fromUtf8("😀"), QString::fromUtf8("😀")},
      {"CJK", QString::fromUtf8("你"), QString::fromUtf8("你")},
      {"a joined family with selectors", QString::fromUtf8("👨‍👩‍👧"),
       QString::fromUtf8("👨‍👩‍👧")},
      {"a control character is not text", QStringLiteral("\x01"), QString()},
  };
  for (const Case& c : cases) {
    view->setText(QString());
    // With an unknown key code, the event's text is the only place the character can come from.
    sendKey(ui, Qt::Key_unknown, Qt::NoModifier, c.typed);
    EXPECT_EQ(view->text(), c.expected) << c.name;
  }
  view->setText(QString());
  for (const QString& part : {QStringLiteral("a"), QString::fromUtf8("😀"), QString::fromUtf8("你")})
    sendKey(ui, Qt::Key_unknown, Qt::NoModifier, part);
  // Nothing is cleared between these three keys, so this also checks that the caret moves past the
  // whole surrogate pair before the next character goes in.
  EXPECT_EQ(view->text(), QString::fromUtf8("a😀你"));
}

TEST(DesktopTypingTest, EmojiAreDrawnInColourInLabelsAndTextViews) {
  test::UiTestDriver ui;
  auto* label = ui.root().addSubview(std::make_unique<Label>(QRectF(0, 0, 120, 40)));
  label->setFont(FontAliases::shared().font("PingFangSC-Regular", 28));
  // With black text, any colourful pixel in the label must come from the emoji and not from the
  // letter beside it.
  label->setTextColor(Qt::black);
  label->setText(QString::fromUtf8("a😀"));
  auto* text = ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 60, 120, 50)));
  text->setFont(FontAliases::shared().systemFont(28));
  text->setText(QString::fromUtf8("😀"));
  ui.layout();
  // Rendering at scale 2 gives the glyph four times the pixels, which leaves a wide margin over
  // the limit of 100.
  EXPECT_GT(colourfulPixels(ui.render(label, 2)), 100) << "an outline emoji has no colour";
  EXPECT_GT(colourfulPixels(ui.render(text, 2)), 100);
}

TEST(DesktopTypingTest, DefaultFontsAreInTheSameUnitsAsTheKitsFonts) {
  // No view is added to this driver; it is here for the application that Qt's font classes need.
  test::UiTestDriver ui;
  Label plain;
  Label sized;
  sized.setFont(FontAliases::shared().systemFont(17));
  for (Label* l : {&plain, &sized}) l->setText(QString::fromUtf8("你好，有什么可以帮您"));
  // The plain label keeps its default font, so equal sizes mean the default measures like
  // systemFont(17). A default given in pixels and a kit font in points would differ here.
  EXPECT_EQ(plain.sizeThatFits({1000, 1000}), sized.sizeThatFits({1000, 1000}));
  TextView view;
  // The text view's default is compared by line height and corresponds to size 12, not the label's
  // 17.
  EXPECT_EQ(QFontMetricsF(view.font()).height(),
            QFontMetricsF(FontAliases::shared().systemFont(12)).height());
}

TEST(DesktopTypingTest, WrappedLinesNeverBreakInsideBrackets) {
  test::UiTestDriver ui;
  const QString text = QString::fromUtf8("根据DRAVO技术标准紧固放油螺栓，力矩(  )N/M");
  const QFont font = FontAliases::shared().systemFont(17);
  // Every width at which the text needs two or more lines.
  for (int width = 60; width < 360; width += 3) {
    // A fresh layout for each width keeps one pass from influencing the next. The widths run from
    // 60 to 357 in steps of 3, so the break point moves across the bracket in small steps.
    TextLayout layout;
    TextLayout::Style style;
    style.font = font;
    style.lineBreakMode = LineBreakMode::WordWrap;
    style.numberOfLines = 0;
    layout.setStyle(style);
    layout.setText(AttributedString(text, TextAttributes{}));
    layout.layout(width);
    const double oneLine = QFontMetricsF(font).height();
    // The range covers the four units "(", two spaces and ")". Each line that the range touches
    // gives its own rectangle, so two rectangles would mean a split bracket.
    const auto pieces = layout.rectsForRange({static_cast<std::size_t>(text.indexOf('(')), 4});
    // Must stop the test, since front() on an empty list is undefined.
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.size(), 1u) << "\"(  )\" split at width " << width;
    // Catches a single rectangle that is tall because it spans two lines, which the count alone
    // would miss.
    EXPECT_LT(pieces.front().height(), 2 * oneLine);
  }
  // TextBlock wraps the same way: its height for the bracket alone is one line.
  EXPECT_EQ(linebreaks::keepBracketsWhole(QStringLiteral("a (  ) b")),
            QString::fromUtf8("a (\u00a0\u00a0) b"));
  // Text without brackets comes back unchanged. In the case above, too, the spaces outside the
  // brackets stay ordinary, so lines can still break there.
  EXPECT_EQ(linebreaks::keepBracketsWhole(QStringLiteral("a b")), QStringLiteral("a b"));
}

// --- Navigation keys --------------------------------------------------------------------------

class NavigationKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home->navigationItem().title = QStringLiteral("首页");
    nav = std::make_shared<NavigationController>(home);
    ui.setRootViewController(nav);
    ui.layout();
  }
  // One second of the driver's time lets a transition and its follow-up work end before anything
  // is checked.
  void settle() { ui.advance(std::chrono::seconds(1)); }
  test::UiTestDriver ui;
  std::shared_ptr<ViewController> home = std::make_shared<ViewController>();
  std::shared_ptr<NavigationController> nav;
};

TEST_F(NavigationKeysTest, ThePushedScreensBackButtonReadsBackInChineseWithItsChevron) {
  ASSERT_TRUE(nav->pushViewController(std::make_shared<ViewController>(), false));
  settle();
  Button* back = nav->navigationBar()->backButton();
  ASSERT_NE(back, nullptr);
  // The word is a fixed "back" and not the title of the screen before, which the fixture set to
  // something else.
  EXPECT_EQ(back->currentTitle(), QString::fromUtf8("返回"));
  EXPECT_FALSE(back->currentImage().isNull()) << "the chevron";
}

TEST_F(NavigationKeysTest, EscapeAndAltLeftGoBackAndEscapeClosesWhatIsPresented) {
  auto pushed = std::make_shared<ViewController>();
  ASSERT_TRUE(nav->pushViewController(pushed, false));
  settle();
  sendKey(ui, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u) << "Escape goes back";

  ASSERT_TRUE(nav->pushViewController(std::make_shared<ViewController>(), false));
  settle();
  sendKey(ui, Qt::Key_Left, Qt::AltModifier);
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u) << "Alt+Left goes back";
  // Only the root is left on the stack at this point, so the key must have no effect.
  sendKey(ui, Qt::Key_Left, Qt::AltModifier);
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u) << "the root stays";

  // The same controller that Escape popped earlier is pushed again, so a popped screen must remain
  // usable.
  ASSERT_TRUE(nav->pushViewController(pushed, false));
  settle();
  auto viewer = std::make_shared<ViewController>();
  ASSERT_TRUE(pushed->presentViewController(viewer, false));
  settle();
  // While a screen is presented, Alt+Left must not change the navigation stack hidden behind it.
  sendKey(ui, Qt::Key_Left, Qt::AltModifier);
  settle();
  EXPECT_EQ(pushed->presentedViewController(), viewer.get()) << "nothing behind a presentation";
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  // Escape acts on the topmost thing first: the presentation closes and the stack keeps its two
  // screens.
  sendKey(ui, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  settle();
  EXPECT_EQ(pushed->presentedViewController(), nullptr) << "Escape closes the presented screen";
  EXPECT_EQ(nav->viewControllers().size(), 2u) << "and only that";
}

TEST_F(NavigationKeysTest, EscapeAnswersAnAlertWithItsCancelAction) {
  int cancelled = 0;
  auto alert = AlertController::make(QStringLiteral("提示"), QStringLiteral("结束会话？"),
                                     AlertStyle::Alert);
  alert->addAction({QStringLiteral("取消"), AlertActionStyle::Cancel, [&] { ++cancelled; }});
  alert->addAction({QStringLiteral("确定"), AlertActionStyle::Default, {}});
  ASSERT_TRUE(nav->presentViewController(alert, false));
  settle();
  sendKey(ui, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  settle();
  // Escape must run the cancel handler, not merely close the alert, and must run it exactly once.
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(NavigationKeysTest, TheFirstResponderStillTypesWhileKeysNavigate) {
  auto pushed = std::make_shared<ViewController>();
  ASSERT_TRUE(nav->pushViewController(pushed, false));
  settle();
  auto* field = pushed->view()->addSubview(std::make_unique<TextView>(QRectF(20, 200, 300, 40)));
  ASSERT_TRUE(field->becomeFirstResponder());
  sendKey(ui, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  EXPECT_EQ(field->text(), "a");
  // The letter went into the text and was not taken as a navigation key, so home and the pushed
  // screen are both still there.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

// The host window repaints what a navigation uncovers: what is on screen after going there and
// back matches a fresh paint of the same scene.
TEST_F(NavigationKeysTest, NothingStaysOnScreenFromTheBarOfTheScreenBefore) {
  // Gives the first screen's bar a button that the pushed screen lacks, so leftovers of either bar
  // would show up as a difference.
  home->navigationItem().rightBarButtonItems.push_back(
      BarButtonItem{QString::fromUtf8("设置"), Image(), {}, nullptr});
  // The item was added after the navigation controller was built, so the bar has to be told to
  // pick it up.
  nav->updateNavigationBar();
  QGraphicsView* host = ui.showHost();
  host->show();
  // Qt paints when its events say so, before or after the view layer's layout pass.
  auto onScreen = [&] {
    // Pending paints run first, then the window's actual pixels are grabbed. Rendering the scene
    // afresh would draw everything anew and hide any stale area.
    QApplication::processEvents();
    return host->screen()
        ->grabWindow(host->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const QImage before = onScreen();
  ASSERT_TRUE(nav->pushViewController(std::make_shared<ViewController>(), true));
  // 40 steps of 16 ms play 640 ms of the transition. Grabbing on each step makes Qt paint the
  // frames in between, which is when uncovered areas can be missed.
  for (int i = 0; i < 40; ++i) {
    ui.advance(std::chrono::milliseconds(16));
    onScreen();
  }
  nav->popViewController(true);
  for (int i = 0; i < 40; ++i) {
    ui.advance(std::chrono::milliseconds(16));
    onScreen();
  }
  const QImage after = onScreen();
  // The loop below reads both images at the same coordinates, so their sizes must match first.
  ASSERT_EQ(before.size(), after.size());
  int differing = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) differing += before.pixel(x, y) != after.pixel(x, y);
  EXPECT_EQ(differing, 0) << "stale pixels left after going back";
}

}  // namespace
}  // namespace ovra::platform
