/*
 * Maps the controller's settings and sign table to keys of the shared INI file and back.
 * SettingsKeys builds the full key list once for both directions: LoadSettings records it as read,
 * and SaveSettings compares it against that record so that only the keys that changed are written.
 * SignNames decides which entries the sign list shows, and a job uses its position plus one as the
 * entry number.
 */
#include "controller/Settings.h"

#include <climits>

#include <QComboBox>
#include <QString>

#include "common/SettingsFile.h"
#include "common/Util.h"
#include "platform/QtText.h"

namespace controller {

// Entry 1 is table[0]; 0 and 51 give null.
const TSignRecord* SignEntry(const SignTable& table, int number) {
  if (number < 1 || number > kSignEntries) return nullptr;
  return &table[static_cast<std::size_t>(number - 1)];
}

namespace {

const char kCommunication[] = "Communication";

// For example, 7 gives "SIGN 7".
std::string SignSection(int number) { return "SIGN " + std::to_string(number); }

// Every numeric key lives in the "Communication" section; each key passes its own range and
// default.
int ReadInt(const settings::SettingsReader& file, const char* key, int def, int min, int max) {
  return file.ReadNumber(kCommunication, key, def, min, max);
}

}  // namespace

std::vector<platform::ProfileEntry> SettingsKeys(const TSettings& settings, const SignTable& table) {
  std::vector<platform::ProfileEntry> keys;
  for (int n = 1; n <= kSignEntries; ++n) {
    const TSignRecord& e = table[static_cast<std::size_t>(n - 1)];
    keys.push_back({SignSection(n), "Name", e.name});
    keys.push_back({SignSection(n), "IP", e.ip});
    keys.push_back({SignSection(n), "TEL", e.tel});
  }
  // The lambda takes an int, so the one-byte link kind and time format are written as decimal
  // numbers rather than as characters.
  const auto number = [&keys](const char* key, int value) {
    keys.push_back({kCommunication, key, std::to_string(value)});
  };
  number("PORT", settings.portIndex);
  number("SPEED", settings.speedIndex);
  number("IS TCP", settings.linkKind);
  number("Time Format", settings.timeFormat);
  number("CRC Check", settings.crcCheck);
  number("CRC Wait MSec", settings.crcWaitMs);
  return keys;
}

void LoadSettings(const platform::Folder& programDir, TSettings& settings, SignTable& table,
                  platform::ProfileKeysRead* read) {
  const settings::SettingsReader file(programDir);
  file.ReportProblem();
  for (int n = 1; n <= kSignEntries; ++n) {
    TSignRecord& e = table[static_cast<std::size_t>(n - 1)];
    e.name = file.Read(SignSection(n), "Name", "");
    e.ip = file.Read(SignSection(n), "IP", "");
    e.tel = file.Read(SignSection(n), "TEL", "");
  }
  // A default-built TSettings supplies every key's default. IS TCP may be 0..255 so that it fits
  // the one-byte field; CRC Check takes any int.
  const TSettings d;
  settings.portIndex = ReadInt(file, "PORT", d.portIndex, 0, 3);
  settings.speedIndex = ReadInt(file, "SPEED", d.speedIndex, 0, static_cast<int>(BaudTable.size()) - 1);
  settings.linkKind = static_cast<std::uint8_t>(ReadInt(file, "IS TCP", d.linkKind, 0, 255));
  settings.timeFormat = static_cast<std::uint8_t>(ReadInt(file, "Time Format", d.timeFormat, 0, 1));
  settings.crcCheck = ReadInt(file, "CRC Check", d.crcCheck, INT_MIN, INT_MAX);
  settings.crcWaitMs = ReadInt(file, "CRC Wait MSec", d.crcWaitMs, 0, kMaxCrcWaitMs);
  // The keys recorded here are built from the values now held, after defaults have replaced bad
  // ones, so a later save compares against those values.
  settings::TakeReadKeys(file, read, SettingsKeys(settings, table));
}

bool SaveSettings(const std::string& programDir, const TSettings& settings, const SignTable& table,
                  platform::ProfileKeysRead& read) {
  return settings::SaveChangedKeys(SettingsPath(programDir), read, SettingsKeys(settings, table));
}

// The list stops at the first blank-only name: with names "A", "", "C" only "A" is listed, and
// entry 3 cannot be chosen. Names are kept untrimmed.
std::vector<std::string> SignNames(const SignTable& table) {
  std::vector<std::string> names;
  for (const TSignRecord& e : table) {
    if (util::TrimBlanks(e.name).empty()) break;
    names.push_back(e.name);
  }
  return names;
}

void FillSignCombo(QComboBox& combo, const SignTable& table) {
  combo.clear();
  for (const std::string& name : SignNames(table)) combo.addItem(platform::ToQt(name));
  // An empty list is left with no selection (-1).
  combo.setCurrentIndex(combo.count() > 0 ? 0 : -1);
}

bool ApplySerialSettings(SerialSetup& serial, const TSettings& settings) {
  return settings::ApplySerialSettings(serial, settings.portIndex, settings.speedIndex, "Serial Port setup error!");
}

}  // namespace controller
