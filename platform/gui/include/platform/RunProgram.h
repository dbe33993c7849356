#pragma once
// The program block the three programs share: the guarded application, the
// Qt message boxes, the folders found once and what stops them said once,
// the main window made with them and shown maximised, the message loop until
// it closes.
#include "platform/Directories.h"
#include "platform/GuardedApplication.h"
#include "platform/QtMessageBoxes.h"

namespace platform {

// The folders the programs keep their files in, found once at start; where
// the program directory cannot be used, the warning says so here, once, and
// every save or job that needs it later fails with the same reason.
ProgramFolders FindFoldersAtStart();

template <typename MainWindow>
int RunProgram(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  QtMessageBoxes boxes;
  InstallBoxes(&boxes);
  int code = 1;
  {
    MainWindow main(FindFoldersAtStart());
    main.showMaximized();
    code = app.exec();
  }
  InstallBoxes(nullptr);
  return code;
}

}  // namespace platform
