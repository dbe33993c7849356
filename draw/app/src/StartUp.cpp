#include "drawapp/StartUp.h"

#include <QBuffer>
#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/LinkSettings.h"
#include "common/LogoFile.h"
#include "common/Raster.h"
#include "common/Util.h"
#include "draw/BitmapFile.h"
#include "platform/BinaryFile.h"
#include "platform/InOutError.h"

namespace drawapp {

namespace {

// A drawing wider than a logo can be is of no use.
constexpr int kMaxSignSide = logofile::kMaxLogoSide;

int ReadSize(const settings::SettingsReader& file, const char* key, int defaultValue) {
  const std::string text = file.Read("System", key, std::to_string(defaultValue));
  int value = defaultValue;
  if (settings::ParseSetting(text, 1, kMaxSignSide, value)) return value;
  util::ShowWarning("\"" + std::string(key) + "\" in " + file.path() + " is not a sign size: \"" + text + "\". " +
                    std::to_string(defaultValue) + " is used.");
  return defaultValue;
}

}  // namespace

SignSize ReadSignSize(const std::string& settingsPath) {
  const settings::SettingsReader file(settingsPath);
  file.ReportProblem();
  SignSize size;
  size.width = ReadSize(file, "Sign Width", 160);
  size.height = ReadSize(file, "Sign Height", 16);
  return size;
}

std::string SignSizeText(int height, int width) {
  char text[48];
  std::snprintf(text, sizeof text, "%d(H)x%d(W)", height, width);
  return text;
}

namespace {

static_assert(kMaxSysCanvasPixels >= std::int64_t{7680} * 4320, "an 8K screen's drawing area is kept");
// A bitmap file of the largest picture: at most 4 bytes a pixel, whatever its
// layout (32 bits, or a row of one pixel padded to 4 bytes), and room for
// headers, masks, a palette and a gap before the pixels.
constexpr std::size_t kMaxSysCanvasBytes = 4 * static_cast<std::size_t>(kMaxSysCanvasPixels) + (std::size_t{64} << 10);

// Empty when a picture of `size` may be kept.
std::string TooLarge(QSize size) {
  if (std::int64_t{size.width()} * size.height() <= kMaxSysCanvasPixels) return {};
  return "The picture is " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
         " pixels, more than the " + std::to_string(kMaxSysCanvasPixels) + " a working picture may hold.";
}

}  // namespace

std::string SysCanvasPath(const std::string& programDir) { return util::JoinPath(programDir, kSysCanvasName); }

bool LoadSysCanvas(const std::string& path, QImage& view) {
  const std::string cannotRead = "The working picture " + path + " cannot be read; the drawing starts black.";
  QImage picture;
  std::string why;  // a reason the decoder does not give
  try {
    const std::vector<std::uint8_t> bytes = platform::ReadWholeFile(path, kMaxSysCanvasBytes);
    // Refused before it is decoded: the close could not write it back.
    if (const std::optional<QSize> size = draw::PictureSize(bytes); size) why = TooLarge(*size);
    if (why.empty()) picture = draw::DecodeWholeBitmap(bytes, why);
  } catch (const platform::InOutError& e) {
    if (e.error() == ENOENT) return false;  // the first start: nothing to draw back
    util::ShowWarning(cannotRead + "\n" + e.what());
    return false;
  }
  if (picture.isNull()) {
    util::ShowWarning(why.empty() ? cannotRead : cannotRead + "\n" + why);
    return false;
  }
  raster::MakeRgb32(picture);
  view = std::move(picture);
  return true;
}

void SaveSysCanvas(const std::string& path, const QImage& view) {
  if (const std::string why = TooLarge(view.size()); !why.empty()) throw platform::InOutError(path, why);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A 32-bit image is written as a 24-bit bitmap.
  if (!view.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP")) throw platform::InOutError(path, EIO);
  platform::AtomicFileWriter file(path);
  file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  file.Commit();
}

}  // namespace drawapp
