#pragma once
// Where the programs keep their files. The program directory holds
// "SML_WIN.INI", the sign fonts and the editor's "_LOCAL.MSG"; the system
// directory stands in for the one the controller writes its command files in.
// The three programs share one program directory, as an installed suite
// shares its one folder: the per-user folder, never an executable's own (in a
// build each program has its own, and a build folder is thrown away).
// LEDSIGN_PROGRAM_DIR overrides it; the system directory is LEDSIGN_SYSTEM_DIR
// when set, otherwise the program directory.
#include <string>
#include <utility>

namespace platform {

// A folder the programs keep files in, and why it may not be used.
struct Folder {
  // A folder named by the user, as LEDSIGN_PROGRAM_DIR names one, is used as it is.
  Folder(std::string path = {}, std::string problem = {}) : path(std::move(path)), problem(std::move(problem)) {}
  std::string path;     // as a user writes it ("" without a home)
  std::string problem;  // names the folder and why; "" when it may be used
  // What a start, a save or a job that needs the folder says of it: "" when
  // it may be used.
  std::string Refusal() const;
};

// $XDG_DATA_HOME/ledsigns, else $HOME/.local/share/ledsigns, from the
// environment's bytes (a name that is not UTF-8 stays itself). A relative
// XDG_DATA_HOME is ignored; the home is the password database's where HOME is
// unset or not absolute. Where it is missing it is made for its owner alone
// (0700), its missing parents as `mkdir -p` makes them, but nothing is made
// below an existing folder of another user's (root given a user's HOME),
// judged by that folder's owner, not by the path's text. It is used only when
// it, and a link that stands for it, are this user's; where others may write
// it, it is closed to 0700. Nothing above it is judged: a user's home is the
// user's.
Folder FindPerUserDirectory();

// The program directory and the system directory, as the program block finds
// them once at start; every part of a program reads them from there.
struct ProgramFolders {
  Folder program;
  Folder system;
};
ProgramFolders FindProgramFolders();

std::string CurrentDirectory();
// Makes `path` (its bytes as they are, any name the file system holds) the
// current directory; false when it cannot be entered.
bool SetCurrentDirectory(const std::string& path);

}  // namespace platform
