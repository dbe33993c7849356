#include "draw/BitmapImport.h"

namespace draw {

QString BitmapFileFilter() { return "BMP files (*.bmp *.BMP);;All files (*)"; }

platform::FileDialogSpec BitmapFileDialog() {
  using Spec = platform::FileDialogSpec;
  Spec spec = Spec::Open("Load BMP files", BitmapFileFilter().toStdString(), "BMP");
  spec.objectName = "OpenBMP";
  spec.qtOwnDialog = true;
  return spec;
}

}  // namespace draw
