/*
 * Builds the settings of the file dialog that loads a BMP bitmap.
 */
#include "draw/BitmapImport.h"

namespace draw {

platform::FileDialogSpec BitmapFileDialog() {
  // Designated initializers must follow the field order of FileDialogSpec.
  return {.title = "Load BMP files",
          .filter = "BMP files (*.bmp);;All files (*)",
          .defaultSuffix = "BMP",
          .objectName = "OpenBMP"};
}

}  // namespace draw
