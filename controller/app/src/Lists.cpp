/*
 * Keeps the two job lists behind the controller's pages: a sequence of message paths with one
 * selected index, and a schedule grid of file, date and time rows with one current row. Both lists
 * read their files through ReadTextLines and write them through WriteTextLines. Reading strips a
 * byte-order mark and trailing end-of-file bytes, and writing ends every line with CRLF through an
 * atomic writer. PathRefusal keeps out characters that would split an entry in the file format.
 * The Check and Validate functions walk a whole list and report the first row that fails, so the
 * caller can select it.
 */
#include "controllerapp/Lists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "common/SignName.h"
#include "common/Util.h"
#include "platform/AsciiCase.h"
#include "platform/BinaryFile.h"
#include "platform/InOutError.h"
#include "platform/TextLines.h"

namespace ctlapp {
namespace {

// Extensions fold by ASCII, whatever the locale.

}  // namespace

// Built once on first call. Tag 1 ("Date", with no abbreviation) is the one entry IsDayWord passes
// over.
const std::vector<DayWord>& DayWords() {
  static const std::vector<DayWord> words = {
      {1, "Date", ""},         {2, "Daily", "DLY"},     {3, "Sunday", "SUN"},   {4, "Monday", "MON"},
      {5, "Tuesday", "TUE"},   {6, "Wednesday", "WED"}, {7, "Thursday", "THU"}, {8, "Friday", "FRI"},
      {9, "Saturday", "SAT"},  {10, "Mon - Fri", "M-F"}, {11, "WeekEnd", "WKD"},
  };
  return words;
}

bool IsDayWord(const std::string& cell) {
  const std::string t = util::TrimBlanks(cell);
  for (const DayWord& w : DayWords()) {
    // Only the full word matches, compared exactly after trimming blanks. "Monday" passes; "MON",
    // "monday" and "Date" do not.
    if (w.tag != 1 && t == w.word) return true;
  }
  return false;
}

// Any separator anywhere counts, so a lone separator is "typed" too; IsEmptyDate tells that case
// apart.
bool IsTypedDate(const std::string& cell) { return cell.find(kDateSeparator) != std::string::npos; }

bool IsEmptyDate(const std::string& cell) {
  const std::string t = util::TrimBlanks(cell);
  // A bare separator is an untouched date template and counts as empty, like a blank cell.
  return t.empty() || t == std::string(1, kDateSeparator);
}

bool IsEmptyTime(const std::string& cell) {
  const std::string t = util::TrimBlanks(cell);
  // Likewise a bare ":" is an untouched time template.
  return t.empty() || t == ":";
}

std::string TitleText(const std::string& fileName, bool modified) {
  // The name FileNameOf returns, with " *" added while the list has unsaved changes.
  return FileNameOf(fileName) + (modified ? " *" : "");
}

std::string WithDefaultExtension(const std::string& name, const std::string& extension) {
  // Only the part FileNameOf returns is searched for a dot. So "plan" becomes "plan.seq",
  // "plan.txt" is kept, and a dot in a directory name does not count.
  if (FileNameOf(name).find('.') != std::string::npos) return name;
  return name + "." + extension;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  const std::vector<std::uint8_t> bytes = platform::ReadWholeFile(path, kMaxListFileBytes);
  // A view over bytes, so bytes must outlive every use of text below.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  platform::SkipByteOrderMark(text);
  // Editors of older systems end a text file with one or more end-of-file bytes.
  while (!text.empty() && text.back() == kEndOfFileByte) text.remove_suffix(1);
  std::vector<std::string> lines;
  // Each line is copied into its own string here, before bytes is released on return.
  for (const platform::TextLine& line : platform::SplitLines(text)) lines.emplace_back(line.text);
  return lines;
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  // Nothing is final until Commit below; an exception from a Write skips Commit.
  platform::AtomicFileWriter file(path);
  // A reader skips a mark at the start: a first line that begins with the
  // mark's bytes keeps them behind a mark of the file's own.
  if (!lines.empty() && lines.front().starts_with(platform::kByteOrderMark)) file.Write(platform::kByteOrderMark);
  for (const std::string& l : lines) {
    file.Write(l);
    // The last line gets a CRLF too, so an empty list writes an empty file.
    file.Write(std::string_view("\r\n"));
  }
  file.Commit();
}

// --- what the lists take ---

std::string PathRefusal(ListKind kind, const std::string& path) {
  // The system ends a path at a NUL: the entry would name one file and send another.
  if (path.find('\0') != std::string::npos) {
    // The path is cut at the NUL so the message itself holds none.
    return std::string("The ") + (kind == ListKind::Sequence ? "sequence" : "schedule") +
           " file cannot keep the path \"" + path.substr(0, path.find('\0')) + "\": a path in it may not hold a NUL byte.";
  }
  if (kind == ListKind::Sequence) {
    // A sequence file keeps one path per line, so only line breaks can split an entry.
    if (path.find_first_of("\r\n") == std::string::npos) return {};
    return "The sequence file cannot keep the path \"" + path + "\": a path in it may not hold a line break.";
  }
  // A schedule line is split on ';' into file, date and time (see ScheduleGrid::Load), so ';'
  // would shift the fields.
  if (path.find_first_of("\r\n;") == std::string::npos) return {};
  return "The schedule file cannot keep the path \"" + path + "\": a path in it may not hold a line break or \";\".";
}

std::string EntryRefusal(ListKind kind, const std::string& path) {
  // The file-format check comes first, then the sign's own name rules.
  if (std::string refusal = PathRefusal(kind, path); !refusal.empty()) return refusal;
  return signname::NameRefusal(path);
}

// Reports the index of the first refused name. When every name passes, it returns the
// default-constructed result.
ValidationResult CheckSignNames(const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (std::string refusal = signname::NameRefusal(paths[i]); !refusal.empty()) {
      return {false, static_cast<int>(i), std::move(refusal)};
    }
  }
  return {};
}

ValidationResult CheckSignNames(const std::vector<cmdfile::ScheduleRow>& rows) {
  std::vector<std::string> files;
  // The file column is copied in row order, so the index reported is the grid row.
  for (const cmdfile::ScheduleRow& r : rows) files.push_back(r.file);
  return CheckSignNames(files);
}

bool IsRealDate(const std::string& cell) {
  // Days of each month, February as in a leap year.
  static constexpr int kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Only the exact five-character "MMxDD" form, where x is kDateSeparator or '-'. "02-29" passes,
  // while "02-30" fails on the day (30 > 29) and "2-29" fails on length.
  if (cell.size() != 5 || (cell[2] != kDateSeparator && cell[2] != '-')) return false;
  for (const std::size_t i : {0, 1, 3, 4}) {
    if (!isDigit(cell[i])) return false;
  }
  // Month and day are built from their two ASCII digits, e.g. "12" gives 1*10+2 = 12.
  const int month = (cell[0] - '0') * 10 + (cell[1] - '0');
  const int day = (cell[3] - '0') * 10 + (cell[4] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= kDaysIn[month - 1];
}

ValidationResult CheckScheduleDates(const std::vector<cmdfile::ScheduleRow>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& date = rows[r].date;
    // An undated row adds no date to the record.
    if (util::TrimBlanks(date).empty()) continue;
    // IsDayWord trims blanks but IsRealDate does not, so " 01-02" fails while " Monday" passes.
    if (signname::BreaksAListEntry(date) || (!IsDayWord(date) && !IsRealDate(date))) {
      return {false, static_cast<int>(r), "Date format error!"};
    }
  }
  return {};
}

// --- sequence ---

void SequenceList::Select(int index) {
  // Any out-of-range index means "no selection" (-1).
  selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
}

bool SequenceList::Insert(const std::string& path) {
  if (!PathRefusal(ListKind::Sequence, path).empty()) return false;
  // Always appended at the end, whatever is selected; the first entry of an empty list becomes
  // selected.
  entries_.push_back(path);
  if (selected_ < 0) selected_ = 0;
  return true;
}

bool SequenceList::Replace(const std::string& path) {
  // With nothing selected, Replace behaves as Insert.
  if (selected_ < 0) return Insert(path);
  if (!PathRefusal(ListKind::Sequence, path).empty()) return false;
  entries_[static_cast<std::size_t>(selected_)] = path;
  return true;
}

bool SequenceList::Remove() {
  if (selected_ < 0) return false;
  entries_.erase(entries_.begin() + selected_);
  // Removing the last row selects the new last one: with 3 entries and row 2 selected, the
  // selection becomes 1. Removing the only entry gives -1.
  if (selected_ >= static_cast<int>(entries_.size())) selected_ = static_cast<int>(entries_.size()) - 1;
  return true;
}

bool SequenceList::Clear() {
  // Reports whether anything was removed.
  const bool changed = !entries_.empty();
  entries_.clear();
  selected_ = -1;
  return changed;
}

bool SequenceList::MoveUp() {
  // Fails at the top row and when nothing is selected.
  if (selected_ <= 0) return false;
  std::swap(entries_[static_cast<std::size_t>(selected_)], entries_[static_cast<std::size_t>(selected_ - 1)]);
  --selected_;
  return true;
}

bool SequenceList::MoveDown() {
  if (selected_ < 0 || selected_ + 1 >= static_cast<int>(entries_.size())) return false;
  std::swap(entries_[static_cast<std::size_t>(selected_)], entries_[static_cast<std::size_t>(selected_ + 1)]);
  ++selected_;
  return true;
}

bool SequenceList::MoveRow(int from, int to) {
  const int n = static_cast<int>(entries_.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  // The entry is taken out first, so `to` is its index in the final order: [a,b,c] with from 0 and
  // to 2 gives [b,c,a]. The moved row becomes selected.
  std::string entry = std::move(entries_[static_cast<std::size_t>(from)]);
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, std::move(entry));
  selected_ = to;
  return true;
}

std::vector<std::vector<std::string>> SequenceList::Cells() const {
  std::vector<std::vector<std::string>> cells;
  // One column per row, the same shape ScheduleGrid::Cells gives with three.
  for (const std::string& e : entries_) cells.push_back({e});
  return cells;
}

void SequenceList::SetEntries(std::vector<std::string> entries) {
  entries_ = std::move(entries);
  // A non-empty list starts with its first entry selected.
  selected_ = entries_.empty() ? -1 : 0;
}

namespace {

// A path read from a list file that the list could not have kept: the file is
// refused whole, and the list stays as it was.
void CheckReadPath(const std::string& file, std::size_t line, const std::string& path) {
  // The check only looks for a NUL; line is 0-based, so the message adds 1.
  if (path.find('\0') == std::string::npos) return;
  throw platform::InOutError(file, "line " + std::to_string(line + 1) +
                                       " names a path with a NUL byte, which no file name can hold.");
}

}  // namespace

void SequenceList::Load(const std::string& path) {
  std::vector<std::string> lines = ReadTextLines(path);
  // Every line is checked before SetEntries. A throw leaves entries_ and selected_ untouched.
  for (std::size_t i = 0; i < lines.size(); ++i) CheckReadPath(path, i, lines[i]);
  SetEntries(std::move(lines));
}

bool SequenceList::Save(const std::string& path) const {
  // An empty list is not written and the call returns false, so an existing file keeps its
  // contents.
  if (entries_.empty()) return false;
  WriteTextLines(path, entries_);
  return true;
}

// --- schedule ---

bool ParseTimeOfDay(const std::string& text, int& hour, int& minute) {
  // Accepts "H:M" or "H:M:S", with blanks around any part and up to three digits per part. " 9 : 5
  // " gives 9 and 5; "7:30:15" gives 7 and 30, with the seconds only range-checked.
  int parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  while (true) {
    skipBlanks();
    int digits = 0;
    int value = 0;
    // At most three digits are read, so "1234:00" reads 123 and then fails on '4' not being ':'.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 3) {
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
    }
    // An empty part ("12:" or ":30") and a fourth part ("1:2:3:4") are both refused.
    if (digits == 0 || count == 3) return false;
    parts[count++] = value;
    skipBlanks();
    if (i == text.size()) break;
    if (text[i] != ':') return false;
    ++i;
  }
  // A single number such as "12" is not a time.
  if (count < 2) return false;
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  hour = parts[0];
  minute = parts[1];
  return true;
}

ValidationResult ValidateSchedule(std::vector<cmdfile::ScheduleRow>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    cmdfile::ScheduleRow& row = rows[r];
    const int at = static_cast<int>(r);
    if (IsEmptyDate(row.date)) row.date.clear();
    // The first row must have both a date and a time; later rows may be undated.
    if (r == 0 && (row.date.empty() || IsEmptyTime(row.time))) {
      return {false, at, "Both date and time are necessary!"};
    }
    if (row.date.empty()) {
      // An undated row keeps no time, only the empty template.
      row.time = kEmptyTime;
      continue;
    }
    if (IsEmptyTime(row.time)) return {false, at, "Time is necessary!"};
    int hour = 0;
    int minute = 0;
    if (!ParseTimeOfDay(row.time, hour, minute)) return {false, at, "Time format error!"};
    char buf[8];
    // The %.2 precision zero-pads, so "9:5" is stored as "09:05". The ranges checked above keep
    // the text to five characters, which fits buf.
    std::snprintf(buf, sizeof buf, "%2.2d:%2.2d", hour, minute);
    row.time = buf;
  }
  return {};
}

void ScheduleGrid::SetCurrent(int row) {
  // rows_ is expected to hold at least one row, as Clear, Load and RemoveCurrent keep it. An empty
  // grid would give clamp an upper bound below its lower bound.
  current_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
}

bool ScheduleGrid::Clear() {
  // Always a single blank row; the return value reports a change every time.
  rows_.assign(1, cmdfile::ScheduleRow{});
  current_ = 0;
  return true;
}

std::vector<std::vector<std::string>> ScheduleGrid::Cells() const {
  std::vector<std::vector<std::string>> cells;
  for (const cmdfile::ScheduleRow& r : rows_) cells.push_back({r.file, r.date, r.time});
  return cells;
}

bool ScheduleGrid::Insert(const std::string& path) {
  if (!PathRefusal(ListKind::Schedule, path).empty()) return false;
  // A filled row is never written over: the entry then goes to a new last row.
  cmdfile::ScheduleRow* row = &rows_[static_cast<std::size_t>(current_)];
  // emplace_back can reallocate, so row is taken again from the new last element. current_ does
  // not move.
  if (!row->file.empty()) row = &rows_.emplace_back();
  *row = {path, "", kEmptyTime};
  return true;
}

bool ScheduleGrid::Replace(const std::string& path) {
  // Only the file changes; the row's date and time stay.
  if (!PathRefusal(ListKind::Schedule, path).empty()) return false;
  rows_[static_cast<std::size_t>(current_)].file = path;
  return true;
}

void ScheduleGrid::RemoveCurrent() {
  // The last remaining row is blanked instead of erased, so the grid never goes empty.
  if (rows_.size() < 2) {
    Clear();
    return;
  }
  rows_.erase(rows_.begin() + current_);
  // The same index now names the following row, or the new last row if the erased one was last.
  SetCurrent(current_);
}

bool ScheduleGrid::MoveUp() {
  if (current_ <= 0) return false;
  std::swap(rows_[static_cast<std::size_t>(current_)], rows_[static_cast<std::size_t>(current_ - 1)]);
  --current_;
  return true;
}

bool ScheduleGrid::MoveDown() {
  // Fails on the bottom row.
  if (current_ + 1 >= static_cast<int>(rows_.size())) return false;
  std::swap(rows_[static_cast<std::size_t>(current_)], rows_[static_cast<std::size_t>(current_ + 1)]);
  ++current_;
  return true;
}

bool ScheduleGrid::MoveRow(int from, int to) {
  const int n = static_cast<int>(rows_.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  // The row is copied out, then placed so that `to` is its final index, as in
  // SequenceList::MoveRow.
  cmdfile::ScheduleRow row = rows_[static_cast<std::size_t>(from)];
  rows_.erase(rows_.begin() + from);
  rows_.insert(rows_.begin() + to, std::move(row));
  current_ = to;
  return true;
}

void ScheduleGrid::SetDateTime(int row, const std::string& date, const std::string& time) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // An untouched date template is stored as empty. The time is stored as given and is checked only
  // by ValidateSchedule.
  rows_[static_cast<std::size_t>(row)].date = IsEmptyDate(date) ? std::string() : date;
  rows_[static_cast<std::size_t>(row)].time = time;
}

void ScheduleGrid::Load(const std::string& path) {
  const std::vector<std::string> lines = ReadTextLines(path);
  std::vector<cmdfile::ScheduleRow> rows;
  for (const std::string& line : lines) {
    // Fields 1 to 3 of a ';'-separated line, in the order Save writes them.
    rows.push_back({util::GetField(line, 1, "", ";"), util::GetField(line, 2, "", ";"),
                    util::GetField(line, 3, "", ";")});
    // The row index equals the line index, so the error names the line read.
    CheckReadPath(path, rows.size() - 1, rows.back().file);
  }
  // An empty file still gives one blank row, keeping the grid non-empty.
  if (rows.empty()) rows.push_back({});
  // Loading starts from a cleared grid, whose first row is current.
  rows_ = std::move(rows);
  current_ = 0;
}

bool ScheduleGrid::Save(const std::string& path) const {
  std::vector<std::string> lines;
  // Rows are written as they stand, without validation, even a lone blank row (";;"); the call
  // returns true.
  for (const cmdfile::ScheduleRow& r : rows_) lines.push_back(r.file + ";" + r.date + ";" + r.time);
  WriteTextLines(path, lines);
  return true;
}

}  // namespace ctlapp
