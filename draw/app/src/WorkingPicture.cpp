#include "drawapp/WorkingPicture.h"

#include <sys/stat.h>

#include "common/Util.h"
#include "drawapp/StartUp.h"
#include "platform/ExceptionReport.h"
#include "platform/MessageBoxes.h"

namespace drawapp {

namespace {

// A regular file, its links followed: a picture that may be the user's. A
// folder or a FIFO in its place holds no picture to lose, and no write
// replaces it.
bool RegularFileAt(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void WorkingPicture::Load(QImage& view) {
  unread_ = refusal_.empty() && !LoadSysCanvas(path_, view) && RegularFileAt(path_);
  atStart_ = view;  // shared until the view is drawn on
}

bool WorkingPicture::Close(const QImage& view) {
  if (view == atStart_) return true;
  if (unread_) {
    const int answer = platform::Boxes().Show({platform::BoxType::Information, platform::BoxButtons::YesNoCancel,
                                               "Information", "The working picture " + path_ + kOverwriteUnreadText,
                                               platform::kResultCancel});
    if (answer == platform::kResultNo) return true;
    if (answer != platform::kResultYes) return false;
  }
  std::string failure = refusal_;
  try {
    if (failure.empty()) SaveSysCanvas(path_, view);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    // The window stays open with the picture: the user can make room, or
    // keep the picture as a logo elsewhere, and close again. A write that
    // fails every time must not keep the program from ending: the user may
    // give the picture up.
    platform::ShowExceptionBox(failure);
    return util::AskYesNo(kCloseWithoutPictureText, true);
  }
  atStart_ = view;
  unread_ = false;
  return true;
}

}  // namespace drawapp
