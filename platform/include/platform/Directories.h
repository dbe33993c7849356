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

namespace platform {

// $XDG_DATA_HOME/ledsigns, else ~/.local/share/ledsigns (a relative
// XDG_DATA_HOME is ignored; the home is the password database's where HOME is
// unset or not absolute), and why it may not be used. Where it is missing it
// is made for its owner alone (0700), its missing parents as `mkdir -p` makes
// them, but nothing is made in a home of another user (root given a user's
// HOME, as sudo -E does). It is used only when it, and a link that stands for
// it, are this user's; where others may write it, it is closed to 0700.
// Nothing above it is judged: a user's home is the user's.
struct PerUserFolder {
  std::string path;     // where it is, or would be ("" without a home)
  std::string problem;  // a sentence for the user; "" when it may be used
};
PerUserFolder FindPerUserDirectory();

// The per-user folder where it may be used; otherwise a folder nothing can be
// kept in, and ProgramDirectoryWarning() gives the warning each program shows
// at start ("" when there is none).
std::string ProgramDirectory();
std::string ProgramDirectoryWarning();
std::string SystemDirectory();
std::string CurrentDirectory();
// Makes `path` (its bytes as they are, any name the file system holds) the
// current directory; false when it cannot be entered.
bool SetCurrentDirectory(const std::string& path);

}  // namespace platform
