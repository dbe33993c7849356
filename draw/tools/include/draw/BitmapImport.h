#pragma once
// The bitmap-import dialog of "Load BMP files".
#include <QString>

#include "platform/FileDialogs.h"

namespace draw {

// The open dialog's filter: bitmap files whatever the case of their
// extension, or all files.
QString BitmapFileFilter();

// The dialog `OpenBMP`: one existing file, default extension "BMP". The
// window runs it and hands the chosen file to ToolController::ImportBitmap.
platform::FileDialogSpec BitmapFileDialog();

}  // namespace draw
