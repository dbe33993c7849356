#include "platform/StartUpWindow.h"

#include <QEvent>

#include "platform/ExceptionReport.h"

namespace platform {

bool StartUpWindow::BeginStartUp() {
  if (startedUp_) return false;
  startedUp_ = true;
  return true;
}

bool StartUpWindow::event(QEvent* e) {
  const bool handled = QMainWindow::event(e);
  if (e->type() == QEvent::WindowActivate && !startedUp_) Guarded([&] { FormActivate(); });
  return handled;
}

}  // namespace platform
