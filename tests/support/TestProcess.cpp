/*
 * Runs the current executable again with other arguments and waits, without a time limit, for its
 * exit status. Both versions drop the shard variables before they set the caller's, so a caller
 * may still set one of them for the child. On Windows the child inherits this process's
 * environment, which is therefore changed for the call and restored after it; elsewhere the forked
 * child changes its own copy.
 */
#include "support/TestProcess.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#else
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include "platform/Platform.h"

namespace TestProcess {

namespace {
// GoogleTest's variables that give a program a share of its tests.
const char* const kShardVariables[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"};
}  // namespace

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& text) {
  // UTF-16 never needs more units than UTF-8 has bytes. "Zo\xC3\xAB" has 4 bytes, so the buffer
  // holds 5; the call returns 4 with the closing zero, and 3 remain.
  std::wstring result(text.size() + 1, L'\0');
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), static_cast<int>(result.size()));
  result.resize(size > 0 ? static_cast<std::size_t>(size - 1) : 0);
  return result;
}

// The variables set (or removed) for the child only: this process's values
// put back afterwards.
class ChildVariables {
 public:
  explicit ChildVariables(const Variables& added) {
    for (const char* name : kShardVariables) change(name, std::nullopt);
    for (const auto& [name, value] : added) change(name, value);
  }
  ChildVariables(const ChildVariables&) = delete;
  ChildVariables& operator=(const ChildVariables&) = delete;
  ~ChildVariables() {
    // Backwards, because a name can be changed twice. With GTEST_SHARD_INDEX at "1", removed and
    // then added as "0", the entries are "1" and none; undoing the last first ends at "1".
    for (auto old = m_Old.rbegin(); old != m_Old.rend(); ++old)
      Platform::setEnvironment(old->first, old->second);
  }

 private:
  void change(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    // Copied before the change below, which may invalidate the pointer from getenv.
    m_Old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Platform::setEnvironment(name, value);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> m_Old;
};

}  // namespace

std::optional<int> runThisProgram(const std::vector<std::string>& arguments, const Variables& added) {
  wchar_t program[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  // A path that does not fit is cut and gives the full buffer size, MAX_PATH + 1.
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  // The arguments are the test's own words, without blanks or quotes.
  std::wstring commandLine = L"\"" + std::wstring(program, length) + L"\"";
  for (const std::string& argument : arguments) commandLine += L" " + wide(argument);
  // Must stand before CreateProcessW, whose null environment argument hands the child this
  // process's variables as they are at that moment.
  const ChildVariables variables(added);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &child))
    return std::nullopt;
  CloseHandle(child.hThread);
  DWORD status = STILL_ACTIVE;
  // The exit code is final only after the wait; before that it reads STILL_ACTIVE.
  const bool ended = WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  if (!ended) return std::nullopt;
  return static_cast<int>(status);
}

#else

std::optional<int> runThisProgram(const std::vector<std::string>& arguments, const Variables& added) {
  std::vector<std::string> words = {"pelvox_core_tests"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These point into `words`, which must not change before execv.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    for (const char* name : kShardVariables) unsetenv(name);
    for (const auto& [name, value] : added) setenv(name.c_str(), value.c_str(), 1);
    execv("/proc/self/exe", argv.data());
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(127);
  }
  int status = 0;
  // A child ended by a signal has no exit status and gives none.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

#endif

}  // namespace TestProcess
