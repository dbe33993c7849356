#pragma once
// The bitmap-import dialog of "Load BMP files".
#include "platform/FileDialogs.h"

namespace draw {

// The dialog `OpenBMP`: bitmap files or all files, one existing file,
// default extension "BMP". The window runs it and hands the chosen file to
// ToolController::ImportBitmap.
platform::FileDialogSpec BitmapFileDialog();

}  // namespace draw
