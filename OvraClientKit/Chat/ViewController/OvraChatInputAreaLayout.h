// Where the chat screen's table, input area and closed banner sit. The input-area controller
// reports heights (keyboard, boards, a growing text); this moves the input area and sizes the
// table to end where it begins, so the last row stays reachable above a keyboard or a board.
// Everything is measured in the screen view's bounds, so when the host window changes size the
// three follow it and the rows are laid out again for the new width. Owned by the screen.
//
//   layout.chatBoxHeight(56 + keyboardHeight);      // a report of the input-area controller
//   layout.followBounds();                          // from the screen's viewDidLayoutSubviews
#pragma once

#include <QSizeF>

namespace ovra {

class OvraChatScreenParts;

class OvraChatInputAreaLayout {
 public:
  static constexpr double kBarHeight = 56;
  static constexpr double kQuickEntryHeight = 37;

  explicit OvraChatInputAreaLayout(OvraChatScreenParts& screen);

  // The phone's navigation bar (88 on a tall phone, else 64) and bottom inset (34 or 0).
  static double topBar();
  static double bottomInset();
  // The quick-entry row's height: 37 with quick entries, else 0.
  double quickEntry() const;
  // The screen view's height as laid out (before the first layout: the screen's height
  // below the navigation bar).
  double viewHeight() const;
  double viewWidth() const;
  // Where the input area rests, and so where the table ends.
  double restingTop() const;

  // The input-area controller's reports.
  void faceTextViewHeight(double barBottom, double faceHeight);
  void textViewHeight(double height);
  void chatBoxHeight(double height);

  // The screen view changed size: the table, input area, banner and HUD follow it, and the
  // rows are laid out again when the width changed.
  void followBounds();

 private:
  void place(double top, double tableHeight);
  // Puts a resting input area (or the closed banner) where it rests for the screen as it is.
  void rest();
  // What follows every height report: t is the reported height, whole points.
  void ending(double t, bool fromHeightMethod);

  OvraChatScreenParts& screen_;
  QSizeF laidOut_;  // the view size the frames were made for
};

}  // namespace ovra
