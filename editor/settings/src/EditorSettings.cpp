/*
 * Reads the editor's keys from the shared settings file, checking each against its own range. It
 * builds the list of keys in save order, with the text each would be written as. It saves only the
 * keys that changed, and it copies the link keys the message-file writers need. LoadSettings and
 * SaveSettings both build that list through SettingsKeys, so what a save compares against matches
 * what the load recorded.
 */
#include "editor/EditorSettings.h"

#include <climits>

#include "common/LinkSettings.h"

namespace editor {

namespace {

const char kSystem[] = "System";
const char kCommunication[] = "Communication";

// An unsigned 8-bit key: any whole number is taken and keeps its low 8 bits.
std::uint8_t ReadByte(const settings::SettingsReader& file, const char* key, std::uint8_t def) {
  // The full INT_MIN..INT_MAX range accepts any number, and the mask keeps its low byte: 300
  // becomes 44 and -1 becomes 255.
  return static_cast<std::uint8_t>(file.ReadNumber(kCommunication, key, def, INT_MIN, INT_MAX) & 0xFF);
}

}  // namespace

std::vector<platform::ProfileEntry> SettingsKeys(const EditorSettings& s) {
  const auto key = [](const char* section, const char* name, int value) {
    return platform::ProfileEntry{section, name, std::to_string(value)};
  };
  return {key(kSystem, "Sign Width", s.signWidth),        key(kSystem, "Sign Height", s.signHeight),
          key(kSystem, "Color Type", s.colorType),        key(kSystem, "Last Mode", s.lastMode),
          key(kCommunication, "PORT", s.portIndex),       key(kCommunication, "SPEED", s.speedIndex),
          key(kCommunication, "Sign ID", s.signId),       key(kCommunication, "Time Format", s.timeFormat),
          key(kCommunication, "CRC Check", s.crcCheck)};
}

settings::SettingsReader LoadSettings(const platform::Folder& programDir, EditorSettings& s,
                                      platform::ProfileKeysRead* read) {
  settings::SettingsReader file(programDir);
  file.ReportProblem();
  // The fallbacks are the struct's member initializers, so a stored width of "0" or "1025" gives
  // 160.
  const EditorSettings d;
  s.signWidth = file.ReadNumber(kSystem, "Sign Width", d.signWidth, 1, kMaxSignWidth);
  s.signHeight = file.ReadNumber(kSystem, "Sign Height", d.signHeight, INT_MIN, INT_MAX);
  s.colorType = file.ReadNumber(kSystem, "Color Type", d.colorType, 0, 1);
  s.lastMode = file.ReadNumber(kSystem, "Last Mode", d.lastMode, 0, INT_MAX);
  s.portIndex = file.ReadNumber(kCommunication, "PORT", d.portIndex, 0, 3);
  // The upper bound follows the baud table's size: with 11 entries, "SPEED" accepts 0..10.
  s.speedIndex = file.ReadNumber(kCommunication, "SPEED", d.speedIndex, 0,
                         static_cast<int>(settings::BaudTable.size()) - 1);
  s.signId = ReadByte(file, "Sign ID", d.signId);
  s.timeFormat = ReadByte(file, "Time Format", d.timeFormat);
  // No range is checked here; FileSettingsOf later treats any nonzero value as on.
  s.crcCheck = file.ReadNumber(kCommunication, "CRC Check", d.crcCheck, INT_MIN, INT_MAX);
  // The values passed here are the ones after defaults and masking, listed in save order.
  settings::TakeReadKeys(file, read, SettingsKeys(s));
  return file;
}

bool SaveSettings(const std::string& programDir, const EditorSettings& s, platform::ProfileKeysRead& read) {
  return settings::SaveChangedKeys(settings::SettingsPath(programDir), read, SettingsKeys(s));
}

MessageFileSettings FileSettingsOf(const EditorSettings& s) {
  MessageFileSettings f;
  f.signId = s.signId;
  f.timeFormat = s.timeFormat;
  // Any nonzero value, for example 2, turns CRC on.
  f.crcCheck = s.crcCheck != 0;
  return f;
}

}  // namespace editor
