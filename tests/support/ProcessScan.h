#pragma once
// What the system's process table (/proc) says about the processes a test
// started: R's process, its workers and whatever else they started.

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ProcessScan {

struct Entry {
  pid_t pid = -1;
  char state = '?';
  pid_t parent = -1;
  pid_t group = -1;
};

// Every process the system lists now.
inline std::vector<Entry> all() {
  std::vector<Entry> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // it has just ended
    // After the command name in parentheses, which may hold anything.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    Entry e;
    e.pid = static_cast<pid_t>(pid);
    rest >> e.state >> e.parent >> e.group;
    found.push_back(e);
  }
  ::closedir(proc);
  return found;
}

// The processes of this process group that have not ended (a zombie has).
inline std::vector<pid_t> liveInGroup(pid_t group) {
  std::vector<pid_t> live;
  for (const Entry& e : all())
    if (e.group == group && e.state != 'Z' && e.state != 'X') live.push_back(e.pid);
  return live;
}

// This process's children that have not ended.
inline std::vector<pid_t> liveChildrenOf(pid_t parent) {
  std::vector<pid_t> live;
  for (const Entry& e : all())
    if (e.parent == parent && e.state != 'Z' && e.state != 'X') live.push_back(e.pid);
  return live;
}

// Waits until no process of the group lives, for `timeout` at most (a killed
// process takes a moment to end); whether none lives.
inline bool groupEnds(pid_t group, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!liveInGroup(group).empty()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace ProcessScan
