/*
 * Gives the program one set of operating system services, written once for Windows and once for
 * POSIX and chosen at compile time by _WIN32. A run puts the R folder's bin on the search path,
 * checks the R program, opens script and transcript, spawns R on them and waits for its end. The
 * shared state is the process environment, which a run changes for good, and the pointer to the
 * innermost WhileWaiting, a stack linked through m_Outer. Failures come back as values: status 1,
 * an empty string or NewFile::Failed.
 */
#include "platform/Platform.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/ChildProcess.h"

#ifdef _WIN32
#include <cstdio>
#include <cwchar>
#include <vector>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;
#endif

namespace {
// Set only for the lifetime of a Platform::WhileWaiting on the stack.
const Platform::WhileWaiting* innermostWhileWaiting = nullptr;
}  // namespace

Platform::WhileWaiting::WhileWaiting(std::function<void()> call)
    : m_Call(std::move(call)), m_Outer(innermostWhileWaiting) {
  // The initializer list has already saved the former pointer in m_Outer, so the new object can
  // take its place without losing the outer one. The pointer has no lock: objects of this class
  // and calls of innermost() belong on one thread.
  innermostWhileWaiting = this;
}

// Right only when objects die in the reverse order of their making, as stack objects do; otherwise
// an outer object's end would drop an inner one still alive.
Platform::WhileWaiting::~WhileWaiting() { innermostWhileWaiting = m_Outer; }

const Platform::WhileWaiting* Platform::WhileWaiting::innermost() { return innermostWhileWaiting; }

std::string Platform::windowsRCommand(const std::string& scriptPath, const std::string& transcriptPath) {
  const std::string quote = "\"";
  // With /S, cmd removes the first and the last quote after /C and leaves the inner ones alone.
  // For a.R and a.txt it then runs: R --vanilla <"a.R"> "a.txt" 2>&1. Without the outer pair it
  // would remove quotes that belong to the paths.
  return "cmd /S /C " + quote + "R --vanilla <" + quote + scriptPath + quote + "> " + quote + transcriptPath +
         quote + " 2>&1" + quote + "\n";
}

#ifdef _WIN32

namespace {

const std::wstring kPathVariable = L"Path";

std::wstring environmentValue(const std::wstring& name) {
  // This reads the runtime library's copy of the environment, not the process's own. An unset
  // variable and an empty one look the same to callers.
  const wchar_t* value = _wgetenv(name.c_str());
  return value ? value : L"";
}

// The value of a registry entry that holds text, or empty.
std::wstring registryText(HKEY root, const wchar_t* key, const wchar_t* name) {
  DWORD size = 0;
  // An entry of another type counts as a failure, and the 64-bit view of the registry is read even
  // from a 32-bit process.
  const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
  // The first call has no buffer and only asks for the size, in bytes and with the terminator.
  if (RegGetValueW(root, key, name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) return {};
  std::wstring value(size / sizeof(wchar_t), L'\0');
  // A value that grew between the two calls no longer fits and gives empty.
  if (RegGetValueW(root, key, name, flags, nullptr, value.data(), &size) != ERROR_SUCCESS) return {};
  // Drops the terminator: "C:" comes as 6 bytes, so 3 characters, and is cut to 2 here. Left in,
  // it would sit in the middle of any path built from the value.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

// Where R's installer records the R it installed last: for all users, else
// for the current user.
std::wstring registeredRFolder() {
  const wchar_t* const key = L"SOFTWARE\\R-core\\R";
  std::wstring folder = registryText(HKEY_LOCAL_MACHINE, key, L"InstallPath");
  if (folder.empty()) folder = registryText(HKEY_CURRENT_USER, key, L"InstallPath");
  return folder;
}

// The numbers of a version such as "4.3.2", compared number by number.
std::vector<long> versionNumbers(const std::wstring& version) {
  std::vector<long> numbers;
  const wchar_t* next = version.c_str();
  while (*next) {
    wchar_t* end = nullptr;
    const long number = std::wcstol(next, &end, 10);
    // No digits here: "devel" gives an empty list, and "4.3.2patched" gives 4, 3, 2, because the
    // check for a dot below ends the loop after the 2.
    if (end == next) break;
    numbers.push_back(number);
    next = *end == L'.' ? end + 1 : end;
    if (*end != L'.') break;
  }
  return numbers;
}

// The highest version among the R-* folders of Program Files\R, or empty.
std::wstring highestRInProgramFiles() {
  // In a 32-bit process ProgramFiles names the folder for 32-bit programs; ProgramW6432 names the
  // 64-bit one, so it is asked first.
  std::wstring programFiles = environmentValue(L"ProgramW6432");
  if (programFiles.empty()) programFiles = environmentValue(L"ProgramFiles");
  if (programFiles.empty()) return {};
  const std::wstring parent = programFiles + L"\\R\\";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((parent + L"R-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::wstring best;
  std::vector<long> bestVersion;
  do {
    // In a do-while loop, continue goes to the condition, so the search still moves on to the next
    // entry.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // Skips the "R-" in front of the version.
    const std::vector<long> version = versionNumbers(found.cFileName + 2);
    // Comparing numbers puts 4.10.0 above 4.9.3, which comparing text would not. Folders without a
    // version are passed over, and of equal versions the first found stays.
    if (!version.empty() && (best.empty() || version > bestVersion)) {
      best = found.cFileName;
      bestVersion = version;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return best.empty() ? best : parent + best;
}

}  // namespace

void Platform::prependRBinToPath(const std::string& rFolder) {
  const std::wstring value = ChildProcess::wide(rFolder) + L"\\bin;" + environmentValue(kPathVariable);
  // Both the runtime library's copy of the environment and the process's
  // own, which children inherit.
  _wputenv_s(kPathVariable.c_str(), value.c_str());
  SetEnvironmentVariableW(kPathVariable.c_str(), value.c_str());
}

Platform::RunStatus Platform::runR(const std::string& rFolder, const std::string& scriptPath,
                                   const std::string& transcriptPath) {
  // Has to come before the spawn, since a child gets its environment when it is created.
  prependRBinToPath(rFolder);
  // R is started from the chosen installation only, and without the command
  // interpreter: no command text that a path could break.
  const std::string program = rProgram(rFolder);
  // The plain 1 becomes a RunStatus with abnormalEnd 0: R did not start, so no signal or exception
  // is reported.
  if (!ChildProcess::isExecutableFile(program)) return 1;
  const ChildProcess::Handle script = ChildProcess::openInheritableScript(scriptPath);
  if (!script.ok()) return 1;
  const ChildProcess::Handle transcript = ChildProcess::openInheritableTranscript(transcriptPath);
  if (!transcript.ok()) return 1;
  const ChildProcess::Child child = ChildProcess::spawnR(program, script.get(), transcript.get());
  if (!child.ok()) return 1;
  return ChildProcess::statusOf(ChildProcess::waitForEnd(child, ChildProcess::Waiting::CallingWhileWaiting));
}

std::string Platform::settingsFolder() {
  const std::wstring profile = environmentValue(L"USERPROFILE");
  // Without this check the result would be "\Pelvox", a folder at the root of the current drive.
  if (profile.empty()) return {};
  return ChildProcess::narrow(profile) + "\\Pelvox";
}

std::string Platform::cacheFolder() {
  const std::wstring local = environmentValue(L"LOCALAPPDATA");
  if (local.empty()) return {};
  return ChildProcess::narrow(local) + "\\Pelvox";
}

void Platform::createFolder(const std::string& folder) {
  // Makes the last folder of the path only; its parent must be there already.
  CreateDirectoryW(ChildProcess::wide(folder).c_str(), nullptr);
}

std::string Platform::joinPath(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

std::string Platform::rProgram(const std::string& rFolder) { return rFolder + "\\bin\\x64\\Rterm.exe"; }

std::filesystem::path Platform::filePath(const std::string& path) {
  return std::filesystem::path(ChildProcess::wide(path));
}

std::string Platform::narrowPath(const std::filesystem::path& path) {
  return ChildProcess::narrow(path.wstring());
}

std::string Platform::makeTemporaryFolder(const std::string& prefix) {
  wchar_t temporary[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
  // On success the length leaves out the terminator; for a buffer too small it is the size needed,
  // which is above MAX_PATH. The path ends in a backslash, so the prefix can follow directly.
  if (length == 0 || length > MAX_PATH) return {};
  const std::wstring base = std::wstring(temporary, length) + ChildProcess::wide(prefix);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  // With process 1234 and counter 5000 the names end in 1234-5000, 1234-5001 and so on. Creation
  // fails for a name in use, so success means the folder is new.
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::wstring folder =
        base + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter.QuadPart + attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return ChildProcess::narrow(folder);
    // Only a name already taken is worth another try; any other error would meet the next name
    // too.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

void Platform::setEnvironment(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wideName = ChildProcess::wide(name);
  const std::wstring wideValue = value ? ChildProcess::wide(*value) : std::wstring();
  // An empty value removes the runtime library's entry; the process's own
  // keeps an empty one.
  _wputenv_s(wideName.c_str(), wideValue.c_str());
  // Comes second so that it has the last word on the process's own copy: null removes the
  // variable, while a given empty value stays as an empty entry.
  SetEnvironmentVariableW(wideName.c_str(), value ? wideValue.c_str() : nullptr);
}

namespace {

// What the commonest exception statuses mean, for the user.
const char* exceptionMeaning(std::uint32_t status) {
  // Each text starts with a comma because abnormalEndText appends it to the number; an unlisted
  // status adds nothing and the sentence still reads whole.
  switch (status) {
    case 0xC0000005:
      return ", an invalid memory access";
    case 0xC0000017:
    case 0xC000012D:
      return ", which Windows gives when memory runs out";
    case 0xC00000FD:
      return ", a stack overflow";
    case 0xC0000409:
      return ", a broken stack";
    case 0xC000013A:
      return ", which Ctrl+C or closing the console gives";
    default:
      return "";
  }
}

}  // namespace

std::string Platform::abnormalEndText(std::uint32_t abnormalEnd) {
  char hex[16];
  // Ten characters and the terminator fit the 16: status 5 prints as 0x00000005.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(abnormalEnd));
  return std::string("exception status ") + hex + exceptionMeaning(abnormalEnd);
}

Platform::NewFile Platform::createNewFile(const std::string& path) {
  const ChildProcess::Handle file(CreateFileW(ChildProcess::wide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  // The file was opened only to create it; callers get the outcome, not a handle.
  if (file.ok()) return NewFile::Created;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::Taken : NewFile::Failed;
}

std::string Platform::guessedRFolder() {
  std::wstring folder = registeredRFolder();
  if (folder.empty()) folder = highestRInProgramFiles();
  // A last resort that is not checked to exist; runR finds out through isExecutableFile.
  if (folder.empty()) return "C:\\Program Files\\R\\R-3.1.2";
  return ChildProcess::narrow(folder);
}

#else

namespace {

// The result of mkdir is ignored, since for the parents of a path "already exists" is the usual
// answer.
void makeFolder(const std::string& folder) {
  if (folder.empty()) return;
  ::mkdir(folder.c_str(), 0755);
}

}  // namespace

void Platform::prependRBinToPath(const std::string& rFolder) {
  const char* old = std::getenv("PATH");
  // Without an old value there is no trailing ":", which would add the
  // current folder to the search path.
  std::string path = rFolder + "/bin";
  // Copies the old value before setenv runs, which may invalidate the pointer getenv gave.
  if (old && *old) path += std::string(":") + old;
  ::setenv("PATH", path.c_str(), 1);
}

std::string Platform::rProgram(const std::string& rFolder) { return rFolder + "/bin/R"; }

Platform::RunStatus Platform::runR(const std::string& rFolder, const std::string& scriptPath,
                                   const std::string& transcriptPath) {
  using ChildProcess::Fd;
  prependRBinToPath(rFolder);
  // R is started from the chosen installation only: an R found elsewhere on
  // the search path would give results of an R the user did not choose.
  const std::string program = rProgram(rFolder);
  if (!ChildProcess::isExecutableFile(program)) return 1;
  Fd script(::open(scriptPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!script.ok()) return 1;
  // Opened after the script because O_TRUNC empties the file: a script that cannot be read leaves
  // an earlier transcript untouched.
  Fd transcript(::open(transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!transcript.ok()) return 1;
  // environ is read here, after prependRBinToPath, because setenv may move the whole array.
  const pid_t child = ChildProcess::spawnR(program, script.get(), transcript.get(), environ);
  if (child < 0) return 1;
  return ChildProcess::statusOf(ChildProcess::waitForEnd(child, ChildProcess::Waiting::CallingWhileWaiting));
}

std::string Platform::settingsFolder() {
  // An empty value fails the test for a leading slash as a relative one does, and both fall back
  // to HOME.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as the XDG rules say.
  if (config && config[0] == '/') return std::string(config) + "/Pelvox";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return std::string(home) + "/.config/Pelvox";
}

std::string Platform::cacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // The folder's name is in lower case here, unlike the settings folder's; on a file system that
  // tells case apart, another spelling would lose sight of the files kept so far.
  if (cache && cache[0] == '/') return std::string(cache) + "/pelvox";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return std::string(home) + "/.cache/pelvox";
}

void Platform::createFolder(const std::string& folder) {
  // Starts at 1 to pass over the leading slash. "/a/b/c" makes "/a", then "/a/b", and the call
  // after the loop makes "/a/b/c".
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    makeFolder(folder.substr(0, slash));
  makeFolder(folder);
}

std::string Platform::joinPath(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

namespace {

// What the commonest signals mean, for the user.
const char* signalMeaning(std::uint32_t signal) {
  // Uses the signal names because their numbers differ between systems; an unlisted signal is
  // reported by number alone.
  switch (signal) {
    case SIGKILL:
      return ", which the system sends when memory runs out";
    case SIGSEGV:
      return ", an invalid memory access";
    case SIGABRT:
      return ", R's own abort";
    case SIGTERM:
      return ", which asks a program to end";
    case SIGBUS:
      return ", an invalid memory access";
    default:
      return "";
  }
}

}  // namespace

std::string Platform::abnormalEndText(std::uint32_t abnormalEnd) {
  return "killed by signal " + std::to_string(abnormalEnd) + signalMeaning(abnormalEnd);
}

Platform::NewFile Platform::createNewFile(const std::string& path) {
  // O_EXCL also refuses a symbolic link, even one that points nowhere, so nothing is created
  // through it.
  const ChildProcess::Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.ok()) return NewFile::Created;
  return errno == EEXIST ? NewFile::Taken : NewFile::Failed;
}

std::string Platform::guessedRFolder() {
  return "/usr/lib/R";  // where Debian's r-base-core puts R
}

std::filesystem::path Platform::filePath(const std::string& path) { return std::filesystem::path(path); }

std::string Platform::narrowPath(const std::filesystem::path& path) { return path.string(); }

std::string Platform::makeTemporaryFolder(const std::string& prefix) {
  const char* temporary = std::getenv("TMPDIR");
  // mkdtemp needs the six X at the very end and writes the chosen letters over them, so the string
  // must be modifiable and is returned only after the call.
  std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/" + prefix + "XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

void Platform::setEnvironment(const std::string& name, const std::optional<std::string>& value) {
  // A given empty string sets the variable to empty; only a missing value removes it.
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

#endif

std::string Platform::pathForR(const std::string& path) {
#ifdef _WIN32
  // In R text a backslash starts an escape, so C:\data\a.csv becomes C:/data/a.csv. Going byte by
  // byte is right for UTF-8, where no byte of a longer character equals a backslash.
  std::string converted = path;
  for (char& c : converted)
    if (c == '\\') c = '/';
  return converted;
#else
  return path;
#endif
}
