#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QPoint>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "ui/logic/edge_snapper.h"
#include "ui/logic/fade_in.h"
#include "ui/logic/form_layout.h"
#include "ui/logic/system_menu.h"

class QLabel;
class QMenu;
class QToolButton;

namespace morvane {

// Dresses a top-level window in the skin's own frame: a caption bar with the
// system menu, roll-up, minimize, maximize and close buttons, edges that snap
// to the screen's work area while dragged, and a fade-in each time it shows.
// The window keeps a fixed size: its client area, or the work area while
// maximized, or the caption bar alone while rolled up.
class SkinForm : public QObject {
  Q_OBJECT

 public:
  static constexpr int kCaptionHeight = kSkinCaptionHeight;
  static constexpr int kBorder = kSkinBorder;

  SkinForm(QWidget* window, QSize client_size, const QString& caption);

  QWidget* client() const { return client_; }
  QWidget* captionBar() const { return caption_bar_; }
  QToolButton* button(SystemCommand command) const;

  WindowState state() const;
  void RollUp(bool rolled_up);
  void Maximize(bool maximized);
  void Minimize();
  void Restore();
  void Run(SystemCommand command);

  // A fresh system menu for the window's current state; the caller owns it.
  QMenu* CreateSystemMenu(QWidget* parent);
  void ShowSystemMenu(const QPoint& global_position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Relayout();
  void UpdateButtons();
  void StartFade();
  void FadeTick();
  QRect WorkArea(const QPoint& global_position) const;

  QWidget* window_;
  QSize client_size_;
  QWidget* caption_bar_;
  QLabel* title_;
  QWidget* client_;
  QToolButton* system_button_;
  QToolButton* rollup_button_;
  QToolButton* minimize_button_;
  QToolButton* maximize_button_;
  QToolButton* close_button_;

  bool rolled_up_ = false;
  bool maximized_ = false;
  QPoint normal_position_;

  bool dragging_ = false;
  bool system_move_started_ = false;
  QPoint drag_offset_;
  EdgeSnapper snapper_;

  FadeIn fade_;
  QTimer fade_timer_;
  QElapsedTimer fade_clock_;
};

}  // namespace morvane
