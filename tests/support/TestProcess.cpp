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

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& text) {
  std::wstring result(text.size() + 1, L'\0');
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), static_cast<int>(result.size()));
  result.resize(size > 0 ? static_cast<std::size_t>(size - 1) : 0);
  return result;
}

// The variables set for the child only: this process's values put back
// afterwards.
class AddedVariables {
 public:
  explicit AddedVariables(const Variables& added) {
    for (const auto& [name, value] : added) {
      const char* old = std::getenv(name.c_str());
      m_Old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      Platform::setEnvironment(name, value);
    }
  }
  AddedVariables(const AddedVariables&) = delete;
  AddedVariables& operator=(const AddedVariables&) = delete;
  ~AddedVariables() {
    for (const auto& [name, value] : m_Old) Platform::setEnvironment(name, value);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_Old;
};

}  // namespace

std::optional<int> runThisProgram(const std::vector<std::string>& arguments, const Variables& added) {
  wchar_t program[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  // The arguments are the test's own words, without blanks or quotes.
  std::wstring commandLine = L"\"" + std::wstring(program, length) + L"\"";
  for (const std::string& argument : arguments) commandLine += L" " + wide(argument);
  const AddedVariables variables(added);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &child))
    return std::nullopt;
  CloseHandle(child.hThread);
  DWORD status = STILL_ACTIVE;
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
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    for (const auto& [name, value] : added) setenv(name.c_str(), value.c_str(), 1);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

#endif

}  // namespace TestProcess
