#pragma once
// For two-user tests, which run as root: a group of the machine's group
// database, made for the test with the system's own tool and removed again
// when the object goes, so the machine is left as it was. Its name carries
// the process's id, so tests running at once never share one; the groups of
// a test process that was killed before it could remove them are removed by
// the next one.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class ScopedGroup {
 public:
  // A group whose members in the database are `members` (user names, comma
  // separated; "" for none).
  explicit ScopedGroup(const std::string& members) {
    static std::atomic<int> made{0};
    RemoveThoseOfEndedProcesses();
    name_ = kPrefix + std::to_string(::getpid()) + "x" + std::to_string(made++);
    const std::string users = members.empty() ? "" : " -U '" + members + "'";
    if (Run("groupadd" + users + " '" + name_ + "'") != 0) {
      throw std::runtime_error("groupadd could not make the test's group " + name_);
    }
    made_ = true;
    const group* entry = ::getgrnam(name_.c_str());
    if (entry == nullptr) throw std::runtime_error("the group " + name_ + " was made but cannot be found");
    gid_ = entry->gr_gid;
  }
  ~ScopedGroup() {
    if (made_) (void)Run("groupdel '" + name_ + "'");
  }
  ScopedGroup(const ScopedGroup&) = delete;
  ScopedGroup& operator=(const ScopedGroup&) = delete;

  gid_t gid() const { return gid_; }
  const std::string& name() const { return name_; }

 private:
  static constexpr char kPrefix[] = "ledsigns";

  // Groups named by this helper whose process no longer runs.
  static void RemoveThoseOfEndedProcesses() {
    std::vector<std::string> ended;
    ::setgrent();
    while (const group* entry = ::getgrent()) {
      const std::string name = entry->gr_name;
      const std::size_t x = name.find('x', sizeof kPrefix - 1);
      if (name.rfind(kPrefix, 0) != 0 || x == std::string::npos || x == sizeof kPrefix - 1) continue;
      const std::string pid = name.substr(sizeof kPrefix - 1, x - (sizeof kPrefix - 1));
      if (pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) continue;
      if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) ended.push_back(name);
    }
    ::endgrent();
    for (const std::string& name : ended) (void)Run("groupdel '" + name + "'");
  }

  // The tools live in /usr/sbin, which a test's PATH may leave out.
  static int Run(const std::string& command) {
    const int status = std::system(("PATH=/usr/sbin:/sbin:/usr/bin:/bin " + command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string name_;
  gid_t gid_ = static_cast<gid_t>(-1);
  bool made_ = false;
};

}  // namespace testsupport
