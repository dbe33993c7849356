/*
 * Builds and parses command-file records. Each record is a little-endian 16-bit length counting
 * the text plus its 2 CRC bytes, then the text, then the CRC with its high byte first.
 * EncodeRecord builds a record in memory and WriteRecord streams the same layout to an
 * AtomicFileWriter. CommandFileReader::Next parses records back one at a time, throwing
 * BadCommandFile with the record's offset on a broken record. ReadCommandRecords collects all of
 * them or throws.
 */
#include "common/CommandRecord.h"

namespace cmdfile {

std::uint16_t CalcCRC(std::string_view text) {
  // The CRC covers only the bytes between the first and last, so a text under 3 bytes has none and
  // gives 0. For "{A}", only 'A' is fed.
  if (text.size() < 3) return 0;
  std::uint16_t crc = 0;
  for (std::size_t k = 1; k + 1 < text.size(); ++k) {
    auto b = static_cast<std::uint8_t>(text[k]);
    crc = static_cast<std::uint16_t>(CRCTable[b ^ (crc >> 8)] ^ ((crc << 8) & 0xFFFF));
  }
  return crc;
}

RecordTooLong::RecordTooLong(std::size_t size)
    : std::length_error("command text of " + std::to_string(size) + " bytes is longer than a record can carry") {}

std::string EncodeRecord(std::string_view text, std::uint16_t crc) {
  if (text.size() > kMaxRecordText) throw RecordTooLong(text.size());
  // A 5-byte text gives length 7, stored as bytes 07 00.
  const std::size_t length = text.size() + 2;
  std::string out;
  out.reserve(length + 2);
  out.push_back(static_cast<char>(length & 0xFF));
  out.push_back(static_cast<char>(length >> 8));
  out.append(text);
  out.push_back(static_cast<char>(crc >> 8));
  out.push_back(static_cast<char>(crc & 0xFF));
  return out;
}

void WriteRecord(platform::AtomicFileWriter& file, std::string_view text, std::uint16_t crc) {
  if (text.size() > kMaxRecordText) throw RecordTooLong(text.size());
  // WriteRecord writes the same layout as EncodeRecord, with the same size check first.
  file.WriteU16LE(static_cast<std::uint16_t>(text.size() + 2));
  file.Write(text);
  file.WriteByte(static_cast<std::uint8_t>(crc >> 8));
  file.WriteByte(static_cast<std::uint8_t>(crc & 0xFF));
}

BadCommandFile::BadCommandFile(const std::string& problem, std::size_t offset)
    : std::runtime_error("the record at offset " + std::to_string(offset) + ": " + problem),
      offset_(offset),
      problem_(problem) {}

std::string CommandRecord::Payload() const {
  std::string p = text;
  p.push_back(static_cast<char>(crc >> 8));
  p.push_back(static_cast<char>(crc & 0xFF));
  return p;
}

std::optional<CommandRecord> CommandFileReader::Next() {
  if (pos_ >= bytes_.size()) return std::nullopt;
  const std::size_t left = bytes_.size() - pos_;
  if (left < 2) throw BadCommandFile("the file ends inside its length word.", pos_);
  std::size_t length = bytes_[pos_] | (static_cast<std::size_t>(bytes_[pos_ + 1]) << 8);
  if (length < 2) {
    throw BadCommandFile("its length word is " + std::to_string(length) + ", less than its 2 CRC bytes.", pos_);
  }
  // left - 2 is what follows the length word: with 5 bytes left and length 7, the message is "ends
  // after 3 of its 7 bytes".
  if (left - 2 < length) {
    throw BadCommandFile(
        "the file ends after " + std::to_string(left - 2) + " of its " + std::to_string(length) + " bytes.", pos_);
  }
  const auto* p = bytes_.data() + pos_ + 2;
  CommandRecord r;
  r.text.assign(reinterpret_cast<const char*>(p), length - 2);
  r.crc = static_cast<std::uint16_t>((p[length - 2] << 8) | p[length - 1]);
  // Moves past the length word and the body, to the next record's length word.
  pos_ += 2 + length;
  return r;
}

std::vector<CommandRecord> ReadCommandRecords(const std::vector<std::uint8_t>& bytes) {
  CommandFileReader reader(bytes);
  std::vector<CommandRecord> records;
  while (auto r = reader.Next()) records.push_back(std::move(*r));
  return records;
}

}  // namespace cmdfile
