#pragma once
// The program block the three programs share: the guarded application, the
// Qt message boxes, the main window shown maximised, the message loop until
// it closes.
#include "platform/GuardedApplication.h"
#include "platform/QtMessageBoxes.h"

namespace platform {

template <typename MainWindow>
int RunProgram(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  QtMessageBoxes boxes;
  InstallBoxes(&boxes);
  int code = 1;
  {
    MainWindow main;
    main.showMaximized();
    code = app.exec();
  }
  InstallBoxes(nullptr);
  return code;
}

}  // namespace platform
