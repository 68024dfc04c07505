// Text on the photo through the editor on the offscreen driver: the text overlay (keyboard,
// colour row, growing field, done and cancel, preload), the padded label and the selection
// box, and the labels' placement, selection, hiding, dragging, pinching, deleting and
// editing again; writes screens/editor/text.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPointer>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivBlurView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditSelectedBox.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditTextView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivPaddingLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-editor/EditorPhotos.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// Keyboard height in points that SetUp hands to the keyboard service. On the 812-point screen the
// keyboard's top edge is then at 812 - 291 = 521, and the expected places of the colour row and
// the text field are counted up from there.
constexpr double kKeyboard = 291;

// Presents an editor over a host for each test and makes labels the way a user does, through the
// menu, the overlay and typed text. The driver is declared first, so it is destroyed last, after
// the controllers whose views it shows.
class EditorTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service is shared by the whole process and one test sets its height to 0, so the height
    // is put back before each test instead of relying on what the last one left.
    platform::KeyboardService::shared().setHeight(kKeyboard);
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
    editor = std::make_shared<QivEditImageController>();
    editor->image = test::skyOverGroundPhoto();
    // The callback captures the fixture, so the editor must not send after the fixture is gone;
    // TearDown lets go of the editor first.
    editor->returnImage = [this](const platform::Image& edited) { results.push_back(edited); };
    host->presentViewController(editor, false);
    ui.layout();
    ui.drain();
  }
  void TearDown() override {
    editor.reset();
    host.reset();
    ui.drain();
  }
  // Looks only at the editor's direct subviews and returns null when no overlay is up, so tests
  // use it to check that the overlay has closed as well as to reach it.
  QivEditTextView* overlay() {
    for (platform::View* v : editor->view()->subviews()) {
      if (auto* o = dynamic_cast<QivEditTextView*>(v)) return o;
    }
    return nullptr;
  }
  // The returned pointer is borrowed: the overlay leaves the tree on done or cancel, so fetch it
  // again for each opening.
  QivEditTextView* openOverlay() {
    ui.tap(test::centreInWindow(editor->editMenuView()->menuBtns().at(1)));
    ui.advance(400ms);
    return overlay();
  }
  // Types text into a new overlay and taps "完成".
  QivPaddingLabel* addLabel(const QString& text) {
    QivEditTextView* o = openOverlay();
    // ASSERT macros need a function returning void, so a missing overlay is recorded with EXPECT
    // and the helper leaves by hand.
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    ui.typeText(text);
    ui.tap(test::centreInWindow(o->doneEditBtn()));
    ui.drain();
    // The last label in the array is taken to be the new one. When the text places nothing but an
    // earlier label exists, that earlier label is returned, so callers testing empty text must
    // check the array's size instead.
    if (editor->watermarkArray().empty()) return nullptr;
    return dynamic_cast<QivPaddingLabel*>(editor->watermarkArray().back());
  }
  platform::ImageView* imageView() { return editor->zoomView()->imageView(); }
  // One box and one delete button serve all the labels and are moved between them as subviews; the
  // selection counts as shown only when both sit on this label.
  bool selectionShows(platform::View* label) {
    return editor->selectedBox()->superview() == label && editor->deleteBtn()->superview() == label;
  }

  test::UiTestDriver ui;
  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<QivEditImageController> editor;
  std::vector<platform::Image> results;
};

TEST_F(EditorTextTest, OverlayRaisesTheKeyboardWithTheColourRowAboveIt) {
  QivEditTextView* o = openOverlay();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(editor->editingMenuType(), 0u);
  EXPECT_EQ(o->frame(), QRectF(0, 0, 375, 812));
  EXPECT_TRUE(o->textView()->isFirstResponder());
  EXPECT_EQ(o->keyboardHeight(), kKeyboard);
  platform::View* first = o->viewWithTag(10);
  ASSERT_NE(first, nullptr);
  // The row starts 40 above the keyboard and the swatch centre lies 10 below that: 812 - 291 - 40
  // + 10 = 491.
  EXPECT_EQ(first->center().y(), 812 - kKeyboard - 40 + 10);
  // The chosen colour has a border of 4 and an unchosen one 2; the same swatch is checked again
  // below after another colour is tapped.
  EXPECT_EQ(first->borderWidth(), 4);
  EXPECT_EQ(o->cancleEditBtn()->frame(), QRectF(18, 59, 32, 25));
  EXPECT_EQ(o->doneEditBtn()->frame(), QRectF(375 - 58, 56, 45, 26));

  // A long text widens the field to the overlay's width less 60, then adds lines.
  ui.typeText(QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"));
  // 375 - 60 = 315. The next check sets the lower bound at 289, so the field must really have
  // grown to the limit and not wrapped early.
  EXPECT_LE(o->textView()->frame().width(), 315);
  EXPECT_GT(o->textView()->frame().width(), 315 - 26);  // within one glyph of the limit
  EXPECT_GT(o->textView()->frame().height(), 60);
  // The field's lower edge may reach 812 - 291 - 60 = 461 at most, which keeps it above the colour
  // row.
  EXPECT_LE(o->textView()->frame().bottom(), 812 - kKeyboard - 60);

  ui.tap(test::centreInWindow(o->viewWithTag(12)));
  EXPECT_TRUE(ui.saveScreenshot("editor", "text-typing"));
  // Swatch tags are the palette index plus 10, so tag 12 is index 2.
  EXPECT_EQ(o->currentIndex, 2);
  EXPECT_EQ(o->textView()->textColor(), QColor(253, 82, 79));
  EXPECT_EQ(o->viewWithTag(10)->borderWidth(), 2);

  // The keyboard going away by other means moves the row to the bottom.
  o->textView()->resignFirstResponder();
  EXPECT_EQ(o->keyboardHeight(), 0);
  EXPECT_EQ(o->viewWithTag(10)->center().y(), 812 - 40 + 10);
}

// While the overlay is up it has the screen to itself: the again-shoot button under its cancel,
// the tools under its colours (on a desktop, where no keyboard rises, the colour row sits just
// above the bottom) and send are out of sight, and they come back as it closes.
TEST_F(EditorTextTest, TheOverlayHasTheScreenToItselfUntilItCloses) {
  // Overrides the height from SetUp before the overlay opens; the next test's SetUp restores it.
  platform::KeyboardService::shared().setHeight(0);
  std::vector<platform::View*> covered = {editor->editMenuView(), editor->againShotBtn(),
                                          editor->saveAlbumBtn()};
  // The first round leaves one label behind and the second adds none, which is why exactly one
  // label is expected after the loop.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "done" : "cancel");
    QivEditTextView* o = openOverlay();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->viewWithTag(10)->frame().bottom(), 812 - 20);
    for (platform::View* v : covered) EXPECT_TRUE(v->isHidden());
    if (round == 0) {
      ui.typeText(QStringLiteral("桌面上输入"));
      ui.tap(test::centreInWindow(o->viewWithTag(13)));
      EXPECT_TRUE(ui.saveScreenshot("editor", "text-typing-desktop"));
      ui.tap(test::centreInWindow(o->doneEditBtn()));
    } else {
      ui.tap(test::centreInWindow(o->cancleEditBtn()));
    }
    ui.drain();
    EXPECT_EQ(overlay(), nullptr);
    for (platform::View* v : covered) EXPECT_FALSE(v->isHidden());
  }
  // A label edited again gets the screen too.
  ASSERT_EQ(editor->watermarkArray().size(), 1u);
  platform::View* label = editor->watermarkArray().back();
  // Waits out the second for which a new label stays selected, so the double tap starts from an
  // unselected label.
  ui.advance(1100ms);
  ui.tap(test::centreInWindow(label), 2);
  ui.advance(400ms);
  ASSERT_NE(overlay(), nullptr);
  for (platform::View* v : covered) EXPECT_TRUE(v->isHidden());
  ui.tap(test::centreInWindow(overlay()->cancleEditBtn()));
  // Nothing is drained or advanced after the tap, so cancel has to bring the views back at once.
  for (platform::View* v : covered) EXPECT_FALSE(v->isHidden());
}

// A new label is white on the photo by default: on a white area it still reads, its letters
// edged in a dark shade.
TEST_F(EditorTextTest, AWhiteLabelReadsOnAWhiteArea) {
  // The host can't present the second editor while the one from SetUp is still up, so that one is
  // closed first. The new editor gets no returnImage, as this test never sends.
  host->dismissViewController(false);
  ui.drain();
  editor = std::make_shared<QivEditImageController>();
  editor->image = platform::Image::filled(Qt::white, QSizeF(375, 500), 2);
  host->presentViewController(editor, false);
  ui.layout();
  ui.drain();
  QivPaddingLabel* label = addLabel(QStringLiteral("白色文字"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textColor(), QColor(Qt::white));
  ui.advance(1100ms);  // the selection box has gone
  const QImage shot = ui.render();
  // Pixels per point of the rendered screen, used to turn the label's window rectangle into pixel
  // bounds.
  const double k = shot.width() / 375.0;
  const QRectF r = label->convertRectTo(label->bounds(), nullptr);
  int dark = 0;
  for (int y = int(r.top() * k); y < int(r.bottom() * k); ++y) {
    for (int x = int(r.left() * k); x < int(r.right() * k); ++x) {
      // Adds 1 for each pixel darker than 140 out of 255. Photo and letters are both white at 255,
      // so only the edging can add to the count.
      dark += QColor::fromRgb(shot.pixel(x, y)).lightness() < 140;
    }
  }
  EXPECT_GT(dark, 50) << "the white letters have an edge that shows on white";
  EXPECT_TRUE(ui.saveScreenshot("editor", "text-white-on-white"));
}

TEST_F(EditorTextTest, DoneMakesAPaddedLabelAndCancelNone) {
  QivEditTextView* o = openOverlay();
  ASSERT_NE(o, nullptr);
  // The overlay takes itself out of the tree when done, and goes.
  QPointer<platform::View> overlay(o);
  std::vector<std::unique_ptr<QivPaddingLabel>> made;
  // Replacing the callback cuts the editor off from the result: the labels land in this vector and
  // the editor's own array stays empty, as the last check expects.
  o->editTextCompleted = [&](std::unique_ptr<QivPaddingLabel> l) { made.push_back(std::move(l)); };
  ui.typeText(QStringLiteral("第一行\n第二行\n第三行"));
  const QRectF field = o->textView()->frame();
  ui.tap(test::centreInWindow(o->doneEditBtn()));
  ASSERT_EQ(made.size(), 1u);
  ASSERT_NE(made[0], nullptr);
  EXPECT_EQ(made[0]->bounds().width(), field.width());
  EXPECT_NEAR(made[0]->bounds().height(), field.height(), 1.0);
  EXPECT_EQ(made[0]->textPadding().left, 4);
  EXPECT_EQ(made[0]->textPadding().right, 4);
  EXPECT_EQ(made[0]->numberOfLines(), 0);
  EXPECT_EQ(made[0]->text(), QStringLiteral("第一行\n第二行\n第三行"));
  // Passes whether the overlay has already been destroyed, which clears the QPointer, or is only
  // out of the tree.
  EXPECT_TRUE(overlay.isNull() || overlay->superview() == nullptr);

  QivEditTextView* second = openOverlay();
  ASSERT_NE(second, nullptr);
  second->editTextCompleted = [&](std::unique_ptr<QivPaddingLabel> l) {
    made.push_back(std::move(l));
  };
  ui.tap(test::centreInWindow(second->cancleEditBtn()));
  ASSERT_EQ(made.size(), 2u);
  // Cancel calls the callback too, with a null label, so a receiver must check before using it.
  EXPECT_EQ(made[1], nullptr);
  EXPECT_TRUE(editor->watermarkArray().empty());
}

TEST_F(EditorTextTest, PreloadSelectsThePaletteColourOfTheText) {
  QivEditTextView* o = openOverlay();
  ASSERT_NE(o, nullptr);
  // The colour is matched against the palette by value: this red is the one at index 2.
  o->configureEditParameters({{"textColor", QColor(253, 82, 79)},
                              {"backgroundColor", QColor()},
                              {"text", QString("再编辑")}});
  EXPECT_EQ(o->currentIndex, 2);
  EXPECT_EQ(o->textView()->text(), QStringLiteral("再编辑"));
  o->configureEditParameters({{"textColor", QColor(1, 2, 3)}});
  EXPECT_EQ(o->currentIndex, 2);  // outside the palette: unchanged
}

// Needs no editor, so it runs on a driver of its own. The expected borders follow 1 / scale capped
// at 1: scale 2 gives 0.5, which shows as 1 on screen, while scale 0.5 would give 2 and stays at
// 1.
TEST(QivEditSelectedBoxTest, BorderThinsOnAnEnlargedLabel) {
  test::UiTestDriver ui;
  struct Case {
    double scale;
    double border;
  };
  for (const Case& c : {Case{2.0, 0.5}, Case{0.5, 1.0}, Case{1.0, 1.0}}) {
    auto* label = ui.root().addSubview(std::make_unique<QivPaddingLabel>(QRectF(0, 0, 100, 40)));
    // The scale is set before the box is added, and the border is read straight after, without a
    // layout pass.
    label->setTransform(QTransform::fromScale(c.scale, c.scale));
    auto* box = label->addSubview(std::make_unique<QivEditSelectedBox>(label->bounds()));
    EXPECT_DOUBLE_EQ(box->borderWidth(), c.border) << c.scale;
    EXPECT_EQ(box->borderColor(), QColor(151, 151, 151));
    label->removeFromSuperview();
  }
}

TEST_F(EditorTextTest, ANewLabelSitsInTheVisibleCentreSelectedThenTheSelectionGoes) {
  QivPaddingLabel* label = addLabel(QStringLiteral("你好"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->superview(), imageView());
  // The photo's view is 375 by 500 and unzoomed, so the visible centre is half of each, in the
  // image view's coordinates.
  EXPECT_EQ(label->center(), QPointF(187.5, 250));
  EXPECT_EQ(label->transform(), QTransform());
  EXPECT_EQ(editor->watermarkArray().size(), 1u);
  EXPECT_TRUE(selectionShows(label));
  // Centred on the label's top-right corner, the button lies partly outside the label.
  EXPECT_EQ(editor->deleteBtn()->center(), QPointF(label->bounds().width(), 0));
  EXPECT_TRUE(ui.saveScreenshot("editor", "text"));
  ui.advance(1100ms);
  EXPECT_EQ(editor->selectedBox()->superview(), nullptr);
  EXPECT_EQ(editor->deleteBtn()->superview(), nullptr);

  // An empty text places nothing.
  addLabel(QString());
  EXPECT_EQ(editor->watermarkArray().size(), 1u);
}

TEST_F(EditorTextTest, ALabelAtZoomTwoShowsAtItsNaturalSize) {
  editor->zoomView()->setZoomScale(2.0);
  ui.layout();
  QivPaddingLabel* label = addLabel(QStringLiteral("放大"));
  ASSERT_NE(label, nullptr);
  // The label's own scale undoes the zoom: 2.0 * 0.5 = 1 on screen.
  EXPECT_EQ(label->transform(), QTransform::fromScale(0.5, 0.5));
}

TEST_F(EditorTextTest, TappingAnotherLabelMovesTheSelectionAndRestartsTheWait) {
  QivPaddingLabel* a = addLabel(QStringLiteral("甲"));
  ui.advance(1100ms);
  ASSERT_NE(a, nullptr);
  // Moves the first label away from the centre, where the second one will be placed and would
  // cover it.
  a->setCenter(QPointF(100, 100));
  QivPaddingLabel* b = addLabel(QStringLiteral("乙"));
  ASSERT_NE(b, nullptr);
  ui.advance(1100ms);
  ui.tap(test::centreInWindow(a));
  ui.advance(500ms);
  EXPECT_TRUE(selectionShows(a));
  // A tapped label moves to the end of the array, and below also to the top of the image view's
  // subviews.
  EXPECT_EQ(editor->watermarkArray().back(), a);
  ui.tap(test::centreInWindow(b));
  ui.advance(500ms);
  EXPECT_TRUE(selectionShows(b));
  EXPECT_EQ(editor->watermarkArray().back(), b);
  EXPECT_EQ(imageView()->subviews().back(), b);
  // The single tap is known once a second tap can no longer come; the box goes 1.0 s later.
  ui.advance(700ms);
  // About 1.2 s after this tap and 1.7 s after the tap on the other label. A wait still running
  // from that first tap would have removed the box by now, so it must have been restarted.
  EXPECT_TRUE(selectionShows(b));
  ui.advance(300ms);
  EXPECT_EQ(editor->selectedBox()->superview(), nullptr);
}

TEST_F(EditorTextTest, DraggingOffThePhotoPullsTheLabelBack) {
  QivPaddingLabel* label = addLabel(QStringLiteral("拖动"));
  ASSERT_NE(label, nullptr);
  const double w = label->frame().width();
  const QPointF start = test::centreInWindow(label);

  // A quarter of its width past the right edge: it stays.
  const double toQuarter = 375 + w / 4 - label->frame().right();
  // For a label 80 wide centred at 187.5, the right edge is at 227.5, so the drag is 375 + 20 -
  // 227.5 = 167.5 and leaves 20 of the 80 outside.
  ui.drag(start, start + QPointF(toQuarter, 0), 10, 16ms);
  ui.advance(100ms);
  EXPECT_NEAR(label->frame().right(), 375 + w / 4, 1.0);
  EXPECT_FALSE(editor->editMenuView()->isHidden());

  // Half past it: back to the visible centre.
  const QPointF now = test::centreInWindow(label);
  // Adds to the quarter already outside: with a width of 80, 20 + 25 = 45 lies past the edge, just
  // over half.
  ui.drag(now, now + QPointF(w / 4 + 5, 0), 10, 16ms);
  ui.advance(100ms);
  EXPECT_EQ(label->center(), QPointF(187.5, 250));
}

TEST_F(EditorTextTest, PinchingALabelScalesItWithoutZoomingThePhoto) {
  QivPaddingLabel* label = addLabel(QStringLiteral("缩放文字"));
  ASSERT_NE(label, nullptr);
  ui.advance(1100ms);
  ui.pinch(test::centreInWindow(label), 40, 80);
  ui.advance(100ms);
  // The fingers go from 40 to 80 apart, a factor of 2; the tolerance allows for movement spent
  // before the pinch is recognised.
  EXPECT_NEAR(label->transform().m11(), 2.0, 0.1);
  EXPECT_EQ(editor->zoomView()->zoomScale(), 1.0);
  EXPECT_TRUE(editor->zoomView()->pinchGestureRecognizer()->isEnabled());
  // The photo zooms again afterwards.
  ui.pinch(QPointF(187, 650), 60, 120);
  ui.advance(1s);
  // The second pinch is centred at y 650, near the photo's lower edge at 656 and well below the
  // label at 406, so it reaches the photo and not the label.
  EXPECT_GT(editor->zoomView()->zoomScale(), 1.5);
}

TEST_F(EditorTextTest, TheDeleteButtonRemovesTheLabelEvenWhereItSticksOut) {
  QivPaddingLabel* label = addLabel(QStringLiteral("删除"));
  ASSERT_NE(label, nullptr);
  const QPointer<QivPaddingLabel> watched(label);
  platform::Button* del = editor->deleteBtn();
  // Just above the label's top-right corner: outside the label, inside the button.
  const QPointF corner = label->convertPointTo(QPointF(label->bounds().width(), 0), nullptr);
  // A quarter of the button's height above its centre is still inside the button but outside the
  // label, so touches must reach the button beyond its superview's bounds.
  ui.tap(corner + QPointF(2, -del->bounds().height() / 4));
  ui.drain();
  EXPECT_TRUE(editor->watermarkArray().empty());
  EXPECT_TRUE(watched.isNull()) << "the label itself is gone, not only hidden";
  // The box is read after the label has been destroyed, so it has to be taken off the label before
  // the label goes.
  EXPECT_EQ(editor->selectedBox()->superview(), nullptr);
  for (platform::View* v : imageView()->subviews()) {
    EXPECT_EQ(dynamic_cast<QivPaddingLabel*>(v), nullptr);
  }
}

TEST_F(EditorTextTest, DoubleTapEditsTheLabelAgainInPlace) {
  QivPaddingLabel* label = addLabel(QStringLiteral("旧的"));
  ASSERT_NE(label, nullptr);
  // A rotation makes the label differ from a newly placed one, so the check below proves that the
  // replacement takes over the old transform.
  label->setTransform(QTransform().rotate(20));
  ui.advance(1100ms);
  ui.tap(test::centreInWindow(label), 2);
  ui.advance(400ms);
  QivEditTextView* o = overlay();
  ASSERT_NE(o, nullptr);
  // The old label is hidden, not removed, so that cancel can simply show it again.
  EXPECT_TRUE(label->isHidden());
  EXPECT_EQ(o->textView()->text(), QStringLiteral("旧的"));
  EXPECT_EQ(o->currentIndex, 0);
  ui.typeText(QStringLiteral("新"));
  ui.tap(test::centreInWindow(o->doneEditBtn()));
  ui.drain();
  // Done replaces the old label instead of adding a second one. From here on use the new pointer,
  // not the old one.
  ASSERT_EQ(editor->watermarkArray().size(), 1u);
  auto* fresh = dynamic_cast<QivPaddingLabel*>(editor->watermarkArray().back());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->text(), QStringLiteral("旧的新"));
  EXPECT_EQ(fresh->transform(), QTransform().rotate(20));
  EXPECT_EQ(fresh->center(), QPointF(187.5, 250));
  EXPECT_TRUE(selectionShows(fresh));

  // Cancel keeps the old label as it was.
  ui.advance(1100ms);
  ui.tap(test::centreInWindow(fresh), 2);
  ui.advance(400ms);
  ASSERT_NE(overlay(), nullptr);
  ui.tap(test::centreInWindow(overlay()->cancleEditBtn()));
  ui.drain();
  EXPECT_FALSE(fresh->isHidden());
  EXPECT_EQ(editor->watermarkArray().back(), fresh);
}

TEST_F(EditorTextTest, SendLeavesTheSelectionOutOfTheResult) {
  QivPaddingLabel* label = addLabel(QStringLiteral("发送"));
  ASSERT_NE(label, nullptr);
  // Send follows with no wait, while the selection is still up; without this check the null
  // superviews below could merely mean that the second had run out.
  ASSERT_TRUE(selectionShows(label));
  ui.tap(test::centreInWindow(editor->saveAlbumBtn()));
  ui.drain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(editor->selectedBox()->superview(), nullptr);
  EXPECT_EQ(editor->deleteBtn()->superview(), nullptr);
}

}  // namespace
}  // namespace ovra
