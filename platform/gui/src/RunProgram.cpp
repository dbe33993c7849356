/*
 * Finds the program folders once at start and shows a warning box when the program directory may
 * not be used.
 */
#include "platform/RunProgram.h"

#include "platform/MessageBoxes.h"

namespace platform {

ProgramFolders FindFoldersAtStart() {
  ProgramFolders folders = FindProgramFolders();
  if (const std::string refusal = folders.program.Refusal(); !refusal.empty()) {
    Boxes().Show({BoxType::Warning, BoxButtons::Ok, "Warning", refusal});
  }
  return folders;
}

}  // namespace platform
