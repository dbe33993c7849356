/*
 * Picks apart '/'-separated paths: the name after the last slash, a test of that name's suffix
 * from its last dot, and a relative name joined onto a directory.
 */
#include "common/PathNames.h"

#include "common/Util.h"
#include "platform/AsciiCase.h"

namespace pathnames {

std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool HasExtension(std::string_view path, std::string_view extension) {
  const std::string name = FileNameOf(path);
  // Searching the name, not the whole path, ignores dots in directory names.
  const std::size_t dot = name.find_last_of('.');
  return dot != std::string::npos && platform::AsciiEqualsNoCase(std::string_view(name).substr(dot), extension);
}

std::string AbsolutePath(const std::string& directory, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return util::JoinPath(directory, name);
}

}  // namespace pathnames
