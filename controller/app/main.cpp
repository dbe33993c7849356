// Marvanex: the sign controller. No command-line arguments.
#include "controllerapp/Main.h"
#include "platform/RunProgram.h"

int main(int argc, char** argv) { return platform::RunProgram<ctlapp::TfrmMain>(argc, argv); }
