// Pictanex: the picture drawing program. No command-line arguments.
#include "drawapp/Main.h"
#include "platform/RunProgram.h"

int main(int argc, char** argv) { return platform::RunProgram<drawapp::TfrmMain>(argc, argv); }
