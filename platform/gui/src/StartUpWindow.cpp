/*
 * Runs a window's start-up set-up once, at its first activation, and records whether it finished,
 * was stopped or raised.
 */
#include "platform/StartUpWindow.h"

#include <QEvent>
#include <QTimer>

#include "platform/ExceptionReport.h"

namespace platform {

void StartUpWindow::StartUp() {
  if (state_ != State::NotBegun) return;
  state_ = State::Running;
  bool finished = false;
  Guarded([&] {
    FormActivate();
    finished = true;
  });
  // A StopStartUp during the set-up has already set Unfinished, which is kept.
  if (state_ == State::Running) state_ = finished ? State::Done : State::Unfinished;
}

void StartUpWindow::StopStartUp() {
  state_ = State::Unfinished;
  QTimer::singleShot(0, this, [this] { close(); });
}

bool StartUpWindow::event(QEvent* e) {
  const bool handled = QMainWindow::event(e);
  if (e->type() == QEvent::WindowActivate) StartUp();
  return handled;
}

}  // namespace platform
