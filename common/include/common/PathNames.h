#pragma once
// The parts of a path the programs look at, in one place: the file name, the
// extension (its letter case folded by ASCII alone, platform/AsciiCase.h) and
// a name made absolute.
#include <string>
#include <string_view>

namespace pathnames {

// The last component of a path: what follows its last '/'.
std::string FileNameOf(std::string_view path);
// Whether the file name of `path` has `extension` (".MSG"), whatever the
// case: "x.MsG" has ".msg", "/dir.msg/readme" has none.
bool HasExtension(std::string_view path, std::string_view extension);
// `name` joined to `directory` unless it is absolute already.
std::string AbsolutePath(const std::string& directory, const std::string& name);

}  // namespace pathnames
