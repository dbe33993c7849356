#pragma once
// The working picture "SysCanvas.BMP" across one run: what the start found
// there, and what the close may do with it. A close writes the view only when
// it differs from the view the start left, so a run with nothing drawn leaves
// the file as it is; a file the start could not read is written over only on
// the user's Yes, for it may be a picture this program cannot read and the
// user can.
#include <QImage>
#include <string>

namespace drawapp {

// Asked at the close, after the path.
inline constexpr char kOverwriteUnreadText[] =
    " could not be read when the program started. Write this drawing over it?";

class WorkingPicture {
 public:
  // Where its folder may not be used (`refusal` says why), nothing is read,
  // and a close that would keep a changed view fails with that reason.
  explicit WorkingPicture(std::string path, std::string refusal = {})
      : path_(std::move(path)), refusal_(std::move(refusal)) {}

  // At start: the view from the file (LoadSysCanvas, which reports what
  // cannot be read); the view as it then is, is what a close leaves alone.
  void Load(QImage& view);
  // At close: keeps the view when it changed. A file the start could not read
  // is first asked about (Yes, No or Cancel, Cancel by default); a write that
  // fails is shown, then "Close without keeping it?". False when the window
  // stays open.
  bool Close(const QImage& view);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string refusal_;
  QImage atStart_;
  bool unread_ = false;  // a file was there that the start could not read
};

}  // namespace drawapp
