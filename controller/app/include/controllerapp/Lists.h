#pragma once
// The sequence list and the schedule grid of the main window, their files
// (*.seq, *.sch) and the schedule's validation, kept apart from the widgets so
// that they can be tested without a window. The forms show these models and
// hand every edit to them.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/ControllerCommandFiles.h"
#include "common/PathNames.h"

namespace ctlapp {

// The kinds of list the page commands work on (the components' tags).
enum class ListKind : int { Sequence = 1, Schedule = 2 };

// The time cell's empty mask text and the date field's empty mask text.
inline const std::string kEmptyTime = "  :  ";
inline const std::string kEmptyDate = "  /  ";
// The one separator of typed dates and the date field's mask.
constexpr char kDateSeparator = '/';
inline const std::string kDateMask = "!99/99;1;_";
inline const std::string kTimeMask = "!99:99;1;_";

// The day words of the schedule's date column, by the date menu's tag (2..11);
// tag 1 is a typed date.
struct DayWord {
  int tag;
  const char* caption;  // the date menu item
  const char* word;     // what the date column holds ("" for tag 1)
};
const std::vector<DayWord>& DayWords();
bool IsDayWord(const std::string& cell);
// A date cell holds a typed date when it contains the date separator.
bool IsTypedDate(const std::string& cell);
// A date cell that holds nothing: empty, blanks, or the empty date mask.
bool IsEmptyDate(const std::string& cell);
// A time cell that holds nothing: empty, blanks, or the empty time mask.
bool IsEmptyTime(const std::string& cell);

using pathnames::FileNameOf;
using pathnames::HasExtension;
// The title panel text: the name without directory, " *" while modified.
std::string TitleText(const std::string& fileName, bool modified);
using pathnames::AbsolutePath;
// A name typed without an extension gets `.extension`.
std::string WithDefaultExtension(const std::string& name, const std::string& extension);

// Thousands of message paths; no sequence or schedule comes near it.
inline constexpr std::size_t kMaxListFileBytes = std::size_t{4} << 20;

// The end-of-file byte that editors of older systems put after the last line.
constexpr char kEndOfFileByte = '\x1A';

// Lines of a text file as another system's editor may have saved it: a UTF-8
// byte-order mark at the start and end-of-file bytes at the end are no part
// of it, and CR LF, LF and a lone CR each end a line (platform::SplitLines).
// A last line without its line end counts, a final line end adds no empty
// line. Raises platform::InOutError, also for a path that is no regular file
// and for a file above kMaxListFileBytes.
std::vector<std::string> ReadTextLines(const std::string& path);
// Writes the lines, each ended by CR LF, replacing the file atomically. A
// first line that begins with a byte-order mark's bytes gets a mark before
// it, so that it reads back whole.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

// Why a list file of `kind` cannot keep `path`, a sentence for the user; empty
// when it can. A .seq keeps one path a line; a .sch row is also split at ";";
// neither keeps a NUL, where the system would end the path.
std::string PathRefusal(ListKind kind, const std::string& path);
// What the pages' Insert and Replace refuse: PathRefusal, then a name the sign
// cannot take (signname::NameRefusal).
std::string EntryRefusal(ListKind kind, const std::string& path);

// The outcome of ValidateSchedule and CheckSignNames: on failure the 0-based row and the warning.
struct ValidationResult {
  bool ok = true;
  int row = -1;
  std::string message;
};

// The first entry (or row) whose file has a name the sign cannot take; a list
// opened from a file may hold one.
ValidationResult CheckSignNames(const std::vector<std::string>& paths);
ValidationResult CheckSignNames(const std::vector<cmdfile::ScheduleRow>& rows);

// A typed date: month 01..12, the separator, and a day that month has (02/29
// too, as in a leap year), two digits each. A hyphen, as hand-made schedule
// files often hold where the Date field types "/", separates as well.
bool IsRealDate(const std::string& cell);

// The first dated row whose date cell is neither a day word nor a real date
// (IsRealDate), nor anything "{RJ,...}" cannot carry as it stands: a brace or
// a comma would end the record or its parameter, a ';' or a blank would split
// its entry, and a control byte is no text. "Date format error!"
ValidationResult CheckScheduleDates(const std::vector<cmdfile::ScheduleRow>& rows);

// Checks the rows in order and normalises them: a dated row's time becomes
// "HH:MM" (seconds dropped), an undated row's time the empty mask, and a date
// left at its empty mask becomes no date. Rows before a failure keep what was
// rewritten.
ValidationResult ValidateSchedule(std::vector<cmdfile::ScheduleRow>& rows);

// What a page of the main window edits, the sequence or the schedule: one
// interface for the page's commands. The current entry (or row) is the one
// Replace, Remove and the moves work on.
class PageList {
 public:
  explicit PageList(std::string newName) : fileName(std::move(newName)) {}
  virtual ~PageList() = default;

  std::string fileName;
  bool modified = false;

  // Whether the first entry (row) is filled: what the buttons depend on.
  virtual bool HasEntries() const = 0;
  virtual int Current() const = 0;  // -1: none
  virtual void SetCurrent(int index) = 0;
  // The rows as the page shows them, each row's cells.
  virtual std::vector<std::vector<std::string>> Cells() const = 0;

  // The editing commands; each returns whether the list changed. Insert and
  // Replace refuse a path the file cannot keep (PathRefusal).
  virtual bool Insert(const std::string& path) = 0;
  virtual bool Replace(const std::string& path) = 0;
  virtual bool Remove() = 0;
  virtual bool Clear() = 0;
  virtual bool MoveUp() = 0;
  virtual bool MoveDown() = 0;
  // Moves an entry to another place (a drag).
  virtual bool MoveRow(int from, int to) = 0;

  // Checks (and normalises) the list before it is saved or run.
  virtual ValidationResult Validate() { return {}; }
  virtual void Load(const std::string& path) = 0;
  // Writes the list; false when there was nothing to write.
  virtual bool Save(const std::string& path) const = 0;
};

class SequenceList : public PageList {
 public:
  SequenceList() : PageList("new.seq") {}
  const std::vector<std::string>& Entries() const { return entries_; }
  int Selected() const { return selected_; }  // -1: none
  void Select(int index);
  bool Empty() const { return entries_.empty(); }

  bool HasEntries() const override { return !entries_.empty(); }
  int Current() const override { return selected_; }
  void SetCurrent(int index) override { Select(index); }
  std::vector<std::vector<std::string>> Cells() const override;

  bool Insert(const std::string& path) override;   // append; select the first when nothing was selected
  bool Replace(const std::string& path) override;  // the selected entry, or Insert when none is selected
  bool Remove() override;                          // the selected entry; the selection stays in place
  bool Clear() override;
  bool MoveUp() override;
  bool MoveDown() override;
  bool MoveRow(int from, int to) override;

  // Loads every line of a .seq file (empty ones too) and selects the first
  // entry. The list changes only when the whole file has been read; a line
  // with a NUL byte refuses the file (platform::InOutError), since the system
  // would cut its path there and send another file than the one it names.
  void Load(const std::string& path) override;
  // Writes the list; an empty list writes nothing (false).
  bool Save(const std::string& path) const override;
  void SetEntries(std::vector<std::string> entries);

 private:
  std::vector<std::string> entries_;
  int selected_ = -1;
};

// A time of day as hours, minutes and optional seconds ("9:05", "09:05:30",
// blanks around the numbers allowed); false when it is no valid time.
bool ParseTimeOfDay(const std::string& text, int& hour, int& minute);

class ScheduleGrid : public PageList {
 public:
  ScheduleGrid() : PageList("new.sch") { ScheduleGrid::Clear(); }
  const std::vector<cmdfile::ScheduleRow>& Rows() const { return rows_; }
  std::vector<cmdfile::ScheduleRow>& MutableRows() { return rows_; }
  int Current() const override { return current_; }
  void SetCurrent(int row) override;
  // True when row 1's file cell is filled (what the buttons depend on).
  bool HasEntries() const override { return !rows_.empty() && !rows_[0].file.empty(); }
  std::vector<std::vector<std::string>> Cells() const override;

  // One empty entry row, current (true).
  bool Clear() override;
  // Fills the current row when its file cell is empty, else adds a row at the
  // end; the new entry has no date and the empty time. Insert and Replace
  // refuse a path the file cannot keep (PathRefusal) and return false.
  bool Insert(const std::string& path) override;
  bool Replace(const std::string& path) override;
  // Removes the current row, or clears the grid when it is the only one.
  void RemoveCurrent();
  bool Remove() override {
    RemoveCurrent();
    return true;
  }
  bool MoveUp() override;
  bool MoveDown() override;
  // Moves a row to another place (a drag in the grid).
  bool MoveRow(int from, int to) override;
  void SetDateTime(int row, const std::string& date, const std::string& time);

  // ValidateSchedule of the rows.
  ValidationResult Validate() override { return ValidateSchedule(rows_); }
  // Loads a .sch file: fields 1..3 of each line; the current row is kept
  // (bounded by the new rows). The grid changes only when the file was read;
  // a file field with a NUL byte refuses the file, as a .seq line does.
  void Load(const std::string& path) override;
  // Writes one "file;date;time" line per row (true).
  bool Save(const std::string& path) const override;

 private:
  std::vector<cmdfile::ScheduleRow> rows_;
  int current_ = 0;
};

}  // namespace ctlapp
