#include "ui/skin_form.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtGui/QWindow>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

namespace morvane {
namespace {

QToolButton* MakeCaptionButton(QWidget* bar, const char* name, const char* icon,
                               const QString& tip) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setIcon(QIcon(QString(":/skin/%1.png").arg(icon)));
  button->setIconSize(QSize(16, 14));
  button->setFixedSize(17, 16);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  return button;
}

// Platforms that cannot make a window translucent: there the window simply
// appears.
bool PlatformCanFade() {
  const QString platform = QGuiApplication::platformName();
  for (const char* opaque : {"offscreen", "minimal", "wayland", "vnc", "linuxfb", "eglfs"}) {
    if (platform.startsWith(opaque)) return false;
  }
  return true;
}

}  // namespace

SkinForm::SkinForm(QWidget* window, QSize client_size, const QString& caption)
    : QObject(window), window_(window), client_size_(client_size) {
  window_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint);
  window_->setAttribute(Qt::WA_StyledBackground);
  window_->setWindowTitle(caption);

  caption_bar_ = new QWidget(window_);
  caption_bar_->setObjectName("captionBar");
  caption_bar_->setAttribute(Qt::WA_StyledBackground);
  caption_bar_->setProperty("active", true);
  system_button_ = MakeCaptionButton(caption_bar_, "systemMenuButton", "sysmenu", "Menu");
  system_button_->setIconSize(QSize(16, 16));
  title_ = new QLabel(caption, caption_bar_);
  title_->setObjectName("captionTitle");
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  rollup_button_ = MakeCaptionButton(caption_bar_, "rollUpButton", "rollup", "Roll up");
  minimize_button_ = MakeCaptionButton(caption_bar_, "minimizeButton", "minimize", "Minimize");
  maximize_button_ = MakeCaptionButton(caption_bar_, "maximizeButton", "maximize", "Maximize");
  close_button_ = MakeCaptionButton(caption_bar_, "closeButton", "close", "Close");
  auto* row = new QHBoxLayout(caption_bar_);
  row->setContentsMargins(1, 2, 1, 2);
  row->setSpacing(0);
  row->addWidget(system_button_);
  row->addWidget(title_, 1);
  for (QToolButton* b : {rollup_button_, minimize_button_, maximize_button_, close_button_}) {
    row->addWidget(b);
  }

  client_ = new QWidget(window_);
  client_->setObjectName("clientArea");

  connect(system_button_, &QToolButton::clicked, this, [this] {
    ShowSystemMenu(system_button_->mapToGlobal(QPoint(0, system_button_->height())));
  });
  connect(rollup_button_, &QToolButton::clicked, this, [this] { RollUp(!rolled_up_); });
  connect(minimize_button_, &QToolButton::clicked, this, &SkinForm::Minimize);
  connect(maximize_button_, &QToolButton::clicked, this, [this] { Maximize(!maximized_); });
  connect(close_button_, &QToolButton::clicked, window_, &QWidget::close);
  auto* close_keys = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), window_);
  connect(close_keys, &QShortcut::activated, window_, &QWidget::close);
  auto* menu_keys = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window_);
  connect(menu_keys, &QShortcut::activated, this, [this] {
    ShowSystemMenu(window_->mapToGlobal(QPoint(kBorder, kBorder + kCaptionHeight)));
  });

  fade_timer_.setInterval(1);
  fade_timer_.setTimerType(Qt::PreciseTimer);
  connect(&fade_timer_, &QTimer::timeout, this, &SkinForm::FadeTick);

  window_->installEventFilter(this);
  caption_bar_->installEventFilter(this);
  Relayout();
  UpdateButtons();
}

QToolButton* SkinForm::button(SystemCommand command) const {
  switch (command) {
    case SystemCommand::kMinimize:
      return minimize_button_;
    case SystemCommand::kMaximize:
    case SystemCommand::kRestore:
      return maximize_button_;
    case SystemCommand::kRollUp:
      return rollup_button_;
    case SystemCommand::kClose:
      return close_button_;
    case SystemCommand::kSeparator:
      break;
  }
  return system_button_;
}

WindowState SkinForm::state() const { return {maximized_, window_->isMinimized(), rolled_up_}; }

QRect SkinForm::WorkArea(const QPoint& global_position) const {
  QScreen* screen = QGuiApplication::screenAt(global_position);
  if (!screen) screen = window_->screen();
  return screen ? screen->availableGeometry() : QRect();
}

void SkinForm::Relayout() {
  const QRect work = WorkArea(window_->geometry().center());
  const int width = maximized_ ? work.width() : client_size_.width() + 2 * kBorder;
  const int full_height =
      maximized_ ? work.height() : client_size_.height() + kCaptionHeight + 2 * kBorder;
  const int height = rolled_up_ ? kCaptionHeight + 2 * kBorder : full_height;
  caption_bar_->setGeometry(kBorder, kBorder, width - 2 * kBorder, kCaptionHeight);
  client_->setGeometry(kBorder, kBorder + kCaptionHeight, client_size_.width(),
                       client_size_.height());
  client_->setVisible(!rolled_up_);
  window_->setFixedSize(width, height);
}

void SkinForm::UpdateButtons() {
  rollup_button_->setIcon(QIcon(rolled_up_ ? ":/skin/rolldown.png" : ":/skin/rollup.png"));
  rollup_button_->setToolTip(rolled_up_ ? "Roll down" : "Roll up");
  maximize_button_->setIcon(QIcon(maximized_ ? ":/skin/restore.png" : ":/skin/maximize.png"));
  maximize_button_->setToolTip(maximized_ ? "Restore" : "Maximize");
}

void SkinForm::RollUp(bool rolled_up) {
  if (rolled_up == rolled_up_) return;
  rolled_up_ = rolled_up;
  Relayout();
  UpdateButtons();
}

void SkinForm::Maximize(bool maximized) {
  if (maximized == maximized_) return;
  if (maximized) {
    normal_position_ = window_->pos();
    const QRect work = WorkArea(window_->geometry().center());
    maximized_ = true;
    Relayout();
    window_->move(work.topLeft());
  } else {
    maximized_ = false;
    Relayout();
    window_->move(normal_position_);
  }
  UpdateButtons();
}

void SkinForm::Minimize() { window_->showMinimized(); }

void SkinForm::Restore() {
  if (window_->isMinimized()) {
    window_->showNormal();
  } else if (rolled_up_) {
    RollUp(false);
  } else if (maximized_) {
    Maximize(false);
  }
}

void SkinForm::Run(SystemCommand command) {
  switch (command) {
    case SystemCommand::kMinimize:
      Minimize();
      break;
    case SystemCommand::kMaximize:
      if (rolled_up_) RollUp(false);
      if (window_->isMinimized()) window_->showNormal();
      Maximize(true);
      break;
    case SystemCommand::kRestore:
      Restore();
      break;
    case SystemCommand::kRollUp:
      RollUp(true);
      break;
    case SystemCommand::kClose:
      window_->close();
      break;
    case SystemCommand::kSeparator:
      break;
  }
}

QMenu* SkinForm::CreateSystemMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("systemMenu");
  for (const SystemMenuItem& item : SystemMenuItems(state())) {
    if (item.command == SystemCommand::kSeparator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(item.caption));
    if (!item.shortcut.empty())
      action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
    action->setShortcutVisibleInContextMenu(true);
    const SystemCommand command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { Run(command); });
  }
  return menu;
}

void SkinForm::ShowSystemMenu(const QPoint& global_position) {
  QMenu* menu = CreateSystemMenu(window_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global_position);
}

bool SkinForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Show:
        StartFade();
        break;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        caption_bar_->setProperty("active", event->type() == QEvent::WindowActivate);
        caption_bar_->style()->unpolish(caption_bar_);
        caption_bar_->style()->polish(caption_bar_);
        break;
      default:
        break;
    }
    return false;
  }
  if (watched != caption_bar_) return false;

  switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) RollUp(!rolled_up_);
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        ShowSystemMenu(mouse->globalPosition().toPoint());
        return true;
      }
      if (mouse->button() != Qt::LeftButton) return false;
      dragging_ = !maximized_;
      system_move_started_ = false;
      drag_offset_ = mouse->globalPosition().toPoint() - window_->pos();
      snapper_.Reset();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!dragging_ || !(mouse->buttons() & Qt::LeftButton)) return false;
      // Where programs may not place their windows, the system drags and snaps.
      if (QGuiApplication::platformName().startsWith("wayland")) {
        if (!system_move_started_ && window_->windowHandle()) {
          system_move_started_ = window_->windowHandle()->startSystemMove();
        }
        return true;
      }
      const QPoint global = mouse->globalPosition().toPoint();
      const QPoint dragged = global - drag_offset_;
      const QRect work = WorkArea(global);
      const ScreenRect placed =
          snapper_.Place({dragged.x(), dragged.y(), window_->width(), window_->height()},
                         {work.x(), work.y(), work.width(), work.height()});
      window_->move(placed.left, placed.top);
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      return false;
    default:
      return false;
  }
}

void SkinForm::StartFade() {
  if (!PlatformCanFade()) return;
  fade_.Start();
  window_->setWindowOpacity(0.0);
  fade_clock_.start();
  fade_timer_.start();
}

void SkinForm::FadeTick() {
  const int elapsed = static_cast<int>(fade_clock_.restart());
  if (fade_.Advance(elapsed)) window_->setWindowOpacity(fade_.opacity() / 255.0);
  if (fade_.done()) fade_timer_.stop();
}

}  // namespace morvane
