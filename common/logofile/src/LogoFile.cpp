/*
 * Reads and writes a logo file made of a little-endian 16-bit logo count, kMagicSize magic bytes,
 * and then, for each logo, a 16-bit width and height followed by its run-length packets.
 * DecodeLogoFile checks the count, each logo's sizes and the file's running pixel total before
 * logorle decodes that logo's packets. EncodeLogoFile applies the same limits before it writes any
 * byte. ImageToLogo and LogoToImage convert between bitmaps and per-pixel colour codes at a scale
 * factor. SaveLogoFile and LoadLogoFile join these to a whole-file write committed through
 * platform::AtomicFileWriter, or to a size-bounded whole-file read.
 */
#include "common/LogoFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/BinaryFile.h"
#include "common/ColorCode.h"
#include "common/LogoRle.h"

namespace logofile {

// The offset records the byte of the file at which the problem was found, so a report can point
// into the file.
BadLogoFile::BadLogoFile(const std::string& path, const std::string& reason, std::size_t offset)
    : platform::InOutError(path, reason), offset_(offset) {}

NotALogoFile::NotALogoFile(const std::string& path, const std::string& reason) : BadLogoFile(path, reason, 0) {}

LogoListNotWritable::LogoListNotWritable(const std::string& reason) : std::invalid_argument(reason) {}

namespace {

// Reads the file's bytes in order; running past the end is a bad file.
class ByteReader {
 public:
  ByteReader(const std::vector<std::uint8_t>& bytes, const std::string& path) : bytes_(bytes), path_(path) {}

  std::size_t Offset() const { return pos_; }
  std::size_t Left() const { return bytes_.size() - pos_; }

  void Need(std::size_t n, const std::string& where) const {
    // The offset given is the file's size, the point where the bytes ran out, not the point where
    // the read began.
    if (Left() < n) throw BadLogoFile(path_, "It ends in the middle of " + where + ".", bytes_.size());
  }
  std::uint16_t U16(const std::string& where) {
    Need(2, where);
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    const std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  const std::uint8_t* Rest() const { return bytes_.data() + pos_; }
  // The skip is clamped to the bytes left, so pos_ never passes the end and Left() never wraps.
  void Skip(std::size_t n) { pos_ += std::min(n, Left()); }
  const std::uint8_t* Take(std::size_t n, const std::string& where) {
    Need(n, where);
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }

 private:
  // These are references: the byte vector and the path must outlive the reader, which
  // DecodeLogoFile keeps on its own stack.
  const std::vector<std::uint8_t>& bytes_;
  const std::string& path_;
  std::size_t pos_ = 0;
};

bool SizeAllowed(std::int64_t width, std::int64_t height) {
  // The product is taken in 64 bits, so two sides at kMaxLogoSide cannot overflow before they are
  // compared with kMaxLogoPixels.
  return width >= 1 && height >= 1 && width <= kMaxLogoSide && height <= kMaxLogoSide &&
         width * height <= kMaxLogoPixels;
}

std::string Capitalized(std::string text) {
  if (!text.empty()) text[0] = platform::AsciiUpper(text[0]);
  return text;
}

std::string SizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

LogoRecord ReadLogo(ByteReader& in, std::size_t number, const std::string& path) {
  const std::string where = "logo " + std::to_string(number);
  const std::size_t start = in.Offset();
  LogoRecord logo;
  logo.width = in.U16(where);
  logo.height = in.U16(where);
  const std::int64_t pixels = static_cast<std::int64_t>(logo.width) * logo.height;
  if (!SizeAllowed(logo.width, logo.height)) {
    throw BadLogoFile(path, Capitalized(where) + " is " + SizeText(logo.width, logo.height) + " pixels, a size no logo has.",
                      start);
  }
  // A packet of two bytes stands for at most 127 pixels: a record that needs
  // more bytes than the file has left is cut off, whatever its packets say.
  const std::int64_t reachable = static_cast<std::int64_t>((in.Left() + 1) / 2) * 127;
  // For example, 9 bytes left give (9 + 1) / 2 = 5 packets, or at most 635 pixels, so a 30 x 30
  // logo (900 pixels) is refused before any decoding.
  if (pixels > reachable) {
    throw BadLogoFile(path, "It ends in the middle of " + where + ".", start);
  }
  const std::size_t offset = in.Offset();
  logorle::DecodedLogo decoded =
      logorle::DecodeLogoPixels(std::span<const std::uint8_t>(in.Rest(), in.Left()), logo.width, logo.height);
  if (!decoded.complete) {
    // The reported offset is where decoding stopped, just past the last packet the decoder
    // consumed.
    throw BadLogoFile(path, "It ends in the middle of " + where + ".", offset + decoded.consumed);
  }
  // Advancing by exactly the consumed bytes makes the next record begin right after this logo's
  // packets.
  in.Skip(decoded.consumed);
  logo.codes = std::move(decoded.codes);
  return logo;
}

void CheckWritable(const LogoRecord& logo, std::size_t number) {
  if (!SizeAllowed(logo.width, logo.height)) {
    throw LogoListNotWritable("logo " + std::to_string(number) + " of " + SizeText(logo.width, logo.height) +
                              " sign pixels cannot be stored");
  }
  // Both sides are cast to size_t before the multiplication, so the product cannot overflow int.
  if (logo.codes.size() != static_cast<std::size_t>(logo.width) * static_cast<std::size_t>(logo.height)) {
    throw LogoListNotWritable("logo " + std::to_string(number) + " does not hold width x height pixels");
  }
}

void CheckCount(std::size_t count) {
  if (count == 0) throw LogoListNotWritable("a logo file holds at least one logo");
  if (count > kMaxLogos) {
    throw LogoListNotWritable("a logo file holds at most " + std::to_string(kMaxLogos) + " logos, not " +
                              std::to_string(count));
  }
}

// Only the low 16 bits of v are written, low byte first, matching ByteReader::U16.
void AppendU16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

std::vector<LogoRecord> DecodeLogoFile(const std::vector<std::uint8_t>& bytes, MagicRule rule,
                                       const std::string& path) {
  // The file must hold at least the 2-byte count and the magic before any field is read.
  if (bytes.size() < 2 + kMagicSize) throw BadLogoFile(path, "It is too short to be a logo file.", bytes.size());
  ByteReader in(bytes, path);
  const std::uint16_t count = in.U16("the logo count");
  const std::uint8_t* magic = in.Take(kMagicSize, "the magic");
  // Under any other rule, a wrong magic and a count of 0 are both accepted, and a count of 0
  // returns an empty list.
  if (rule == MagicRule::kExactMagic) {
    if (std::memcmp(magic, kMagic, kMagicSize) != 0) throw NotALogoFile(path, "It does not begin with \"-LOGO-\".");
    if (count == 0) throw NotALogoFile(path, "It holds no logo.");
  }
  if (count > kMaxLogos) {
    throw BadLogoFile(path, "It counts " + std::to_string(count) + " logos; a logo file holds at most " +
                                std::to_string(kMaxLogos) + ".", 0);
  }
  // Every record takes at least six bytes: its sizes and one packet of one pixel.
  if (static_cast<std::size_t>(count) * 6 > in.Left()) {
    // For example, a count of 3 needs at least 18 bytes after the header.
    throw BadLogoFile(path, "It is too short for the " + std::to_string(count) + " logos it counts.", 0);
  }
  std::vector<LogoRecord> logos;
  logos.reserve(count);
  std::int64_t pixels = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The sizes are checked against the budget before the pixels are decoded.
    const std::size_t start = in.Offset();
    // The sizes are peeked without advancing the reader. With fewer than 4 bytes left, ReadLogo's
    // U16 throws the "ends in the middle" error instead.
    if (in.Left() >= 4) {
      const std::uint8_t* p = in.Rest();
      const int width = p[0] | (p[1] << 8), height = p[2] | (p[3] << 8);
      if (!SizeAllowed(width, height)) {
        throw BadLogoFile(path,
                          "Logo " + std::to_string(i + 1) + " is " + SizeText(width, height) +
                              " pixels, a size no logo has.",
                          start);
      }
      pixels += static_cast<std::int64_t>(width) * height;
      // pixels is a running total over every logo so far, and the error points at the logo that
      // took it over kMaxFilePixels.
      if (pixels > kMaxFilePixels) {
        throw BadLogoFile(path,
                          "Its logos hold more than " + std::to_string(kMaxFilePixels) +
                              " sign pixels, more than any sign can show.",
                          start);
      }
    }
    logos.push_back(ReadLogo(in, i + 1, path));
  }
  return logos;
}

std::vector<std::uint8_t> EncodeLogoFile(const std::vector<LogoRecord>& logos) {
  CheckCount(logos.size());
  std::int64_t pixels = 0;
  for (std::size_t i = 0; i < logos.size(); ++i) {
    CheckWritable(logos[i], i + 1);
    pixels += static_cast<std::int64_t>(logos[i].width) * logos[i].height;
  }
  // Nothing is written that the readers would refuse.
  if (pixels > kMaxFilePixels) {
    throw LogoListNotWritable("the logos hold more than " + std::to_string(kMaxFilePixels) + " sign pixels");
  }
  std::vector<std::uint8_t> out;
  // CheckCount has already held the count to 1..kMaxLogos, so it fits in 16 bits.
  AppendU16(out, static_cast<int>(logos.size()));
  out.insert(out.end(), kMagic, kMagic + kMagicSize);
  for (const LogoRecord& logo : logos) {
    AppendU16(out, logo.width);
    AppendU16(out, logo.height);
    const std::vector<std::uint8_t> packets = logorle::EncodeLogoPixels(logo.codes);
    out.insert(out.end(), packets.begin(), packets.end());
  }
  return out;
}

LogoRecord ImageToLogo(const QImage& bitmap, int scale) {
  if (scale < 1 || scale > 64) throw std::invalid_argument("scale outside 1 to 64");
  // Converting to RGB32 lets each scanline be read directly as QRgb values.
  QImage image = bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
  LogoRecord logo;
  // Integer division drops partial blocks: a 100-pixel-wide bitmap at scale 8 gives 12 logo
  // pixels, and its last 4 columns are ignored.
  logo.width = image.width() / scale;
  logo.height = image.height() / scale;
  logo.codes.reserve(static_cast<std::size_t>(logo.width) * static_cast<std::size_t>(logo.height));
  // One pixel of each block, the middle one, as the view's own shrink takes.
  for (int y = 0; y < logo.height; ++y) {
    // The sample is the middle pixel of each block: at scale 8, logo row y reads bitmap row y*8+4,
    // and column x reads x*8+4.
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y * scale + scale / 2));
    for (int x = 0; x < logo.width; ++x) logo.codes.push_back(colorcode::ColorToCode(row[x * scale + scale / 2]));
  }
  return logo;
}

QImage LogoToImage(const LogoRecord& logo, int scale) {
  if (scale < 1 || scale > 64) throw std::invalid_argument("scale outside 1 to 64");
  if (logo.width < 0 || logo.height < 0 || logo.width > kMaxLogoSide || logo.height > kMaxLogoSide) {
    throw std::invalid_argument("logo of impossible size " + SizeText(logo.width, logo.height));
  }
  // A bitmap beyond a quarter of a gigabyte is never asked for, and one the
  // system does not give is an error rather than a write through nothing.
  const std::int64_t screenPixels = static_cast<std::int64_t>(logo.width) * logo.height * scale * scale;
  // Throwing bad_alloc lets LoadLogoFile report an oversized bitmap the same way as a failed
  // allocation.
  if (screenPixels > kMaxBitmapPixels) throw std::bad_alloc();
  QImage image(logo.width * scale, logo.height * scale, QImage::Format_RGB32);
  // A bitmap of zero size is legitimately null, so only a null bitmap of nonzero size counts as a
  // failed allocation.
  if (image.isNull() && screenPixels > 0) throw std::bad_alloc();
  image.fill(0xFF000000u);
  for (int y = 0; y < logo.height; ++y) {
    for (int x = 0; x < logo.width; ++x) {
      const std::size_t n = static_cast<std::size_t>(y) * static_cast<std::size_t>(logo.width) + static_cast<std::size_t>(x);
      // A logo with fewer codes than width x height draws its missing pixels as code 0, and alpha
      // is always forced opaque.
      const QRgb c = 0xFF000000u | colorcode::CodeToColor(n < logo.codes.size() ? logo.codes[n] : 0);
      for (int dy = 0; dy < scale; ++dy) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y * scale + dy));
        std::fill_n(row + x * scale, scale, c);
      }
    }
  }
  return image;
}

void SaveLogoFile(const std::string& path, const std::vector<QImage>& logos) {
  CheckCount(logos.size());
  std::vector<LogoRecord> records;
  records.reserve(logos.size());
  // Each bitmap is shrunk at kLogoScale. A bitmap smaller than one block gives a 0-sided logo,
  // which CheckWritable then refuses.
  for (const QImage& bitmap : logos) records.push_back(ImageToLogo(bitmap, kLogoScale));
  // All bytes first, so that a list the file cannot hold writes nothing at all.
  const std::vector<std::uint8_t> bytes = EncodeLogoFile(records);
  platform::AtomicFileWriter file(path);
  file.Write(bytes.data(), bytes.size());
  // The bytes are committed to path only after the whole buffer has been written to the writer.
  file.Commit();
}

std::vector<QImage> LoadLogoFile(const std::string& path, MagicRule rule, int scale) {
  // The read is bounded by kMaxFileBytes before any parsing starts.
  const std::vector<std::uint8_t> bytes = platform::ReadWholeFile(path, kMaxFileBytes);
  const std::vector<LogoRecord> records = DecodeLogoFile(bytes, rule, path);
  std::vector<QImage> images;
  images.reserve(records.size());
  try {
    for (const LogoRecord& logo : records) images.push_back(LogoToImage(logo, scale));
  } catch (const std::bad_alloc&) {
    // The allocation failure is reported as an input/output error naming the file, with ENOMEM.
    throw platform::InOutError(path, ENOMEM);
  }
  return images;
}

}  // namespace logofile
