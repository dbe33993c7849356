#pragma once
// The check of a whole message file before any byte of it goes out: every
// record framed by its length word, a text in braces that the sign frames as
// that one record (a brace inside it escaped by a '/', as the editor writes
// a typed one), the CRC its writer puts on it, and no more bytes than the
// serial port's buffer takes; a message names itself in "{F,...}" with the
// name its file name gives, or a run would call a message the sign never got
// under that name; an operator's message file holds only what the editor
// saves into one, each kind whole as the editor lays it out.
// The file is read once: a send puts on the link the records checked here,
// never what the file holds by then.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/CommandRecord.h"

namespace cmdfile {

// The buffer each way of the serial port the programs send through: a record
// goes into it whole, so none may put more bytes on the line.
inline constexpr std::uint16_t kPortBufferBytes = 20000;

// What the writer of a file puts in it.
struct MessageFileRules {
  // The count of at-signs before the wake-up command the writer may put
  // first (the controller 22, the editor 23); its CRC covers the command
  // alone. 0: the file has no wake-up.
  int wakeUpAtSigns = 0;
  // The name every "{F,...}" record must hold (the first 8 of its bytes, as
  // "{RX,...}" and "{RJ,...}" carry it), and at least one must be there;
  // nullopt for a file that names no message (a command file, a clear).
  std::optional<std::string> messageName;
  // The file's name as it is, without extension, for the advice that the
  // editor's Save As under it makes a copied file sound; empty: messageName.
  std::string fileStem;
  // Only the records the editor saves in a message file: its name, its
  // frames ("{T,...}") and its logos ("{L", letter, height, width, ",C,#",
  // escaped data, "#}"). A wake-up, a run, an end or any other command in
  // it would reach the sign in the middle of a run. Each refusal then says
  // to save the file again from the editor.
  bool onlyMessageRecords = false;
};

// The first thing wrong in a file. `record` counts from 1; 0 when the fault
// is the file's as a whole (no name record). `offset` is where the record's
// length word starts.
struct MessageFileFault {
  std::size_t record = 0;
  std::size_t offset = 0;
  std::string problem;  // a sentence for the user
};

// The first fault of a file's bytes under `rules`; nullopt for a sound file.
// An empty file is sound here: the sender has its own word for it.
std::optional<MessageFileFault> FindMessageFileFault(const std::vector<std::uint8_t>& bytes,
                                                     const MessageFileRules& rules);

// The texts a program warns with.
struct MessageFileTexts {
  std::string missing = "File open error(%s does not exist) !!";  // "%s": the path
  std::string empty = "Message file is empty !!";
  std::string invalid = "%s is not a valid message file!";        // "%s": the path
};

// A command file read once and found sound: the records a send puts on the
// link, byte for byte.
struct CheckedFile {
  std::string path;
  std::vector<CommandRecord> records;
};

struct FileCheck {
  // Empty when the file may be sent; otherwise the warning: the texts'
  // first line and, for a file that cannot be read or fails the check, the
  // reason on the next.
  std::string refusal;
  CheckedFile file;  // its records when it is sound
};

// Reads the file at `path` once (only a regular file, within the bound of a
// command file) and checks it whole.
FileCheck ReadCheckedFile(const std::string& path, const MessageFileRules& rules, const MessageFileTexts& texts = {});

// Two different files of a run that carry one message name: the sign would
// keep one message under it and run that one in place of both. The run's
// files in order; the refusal names the name and both files; empty when
// every name is carried by one file (one file listed twice is one file).
std::string SharedNameRefusal(const std::vector<std::string>& paths);

// The rules for an operator's message file at `path`: no wake-up, the name
// record holding the name its file name gives (the advice names the file as
// it is), and no record the editor does not save in a message file.
MessageFileRules OperatorFileRules(const std::string& path);

}  // namespace cmdfile
