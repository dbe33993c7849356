// Marvanex: the sign controller. No command-line arguments.
#include "controllerapp/Main.h"
#include "platform/GuardedApplication.h"
#include "platform/QtMessageBoxes.h"

int main(int argc, char** argv) {
  platform::GuardedApplication app(argc, argv);
  platform::QtMessageBoxes boxes;
  platform::InstallBoxes(&boxes);
  int code = 1;
  {
    ctlapp::TfrmMain main;
    main.showMaximized();
    code = app.exec();
  }
  platform::InstallBoxes(nullptr);
  return code;
}
