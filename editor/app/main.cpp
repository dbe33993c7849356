// Selvanex: the message editor. No command-line arguments.
#include "editorapp/Main.h"
#include "platform/RunProgram.h"

int main(int argc, char** argv) { return platform::RunProgram<editorapp::TfrmMain>(argc, argv); }
