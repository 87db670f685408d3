#include "platform/ChildProcess.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"

#ifdef _WIN32
#include <psapi.h>
#else
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ChildProcess {

namespace {
constexpr int kWhileWaitingMs = 20;

void callWhileWaiting() {
  if (const Platform::WhileWaiting* hook = Platform::WhileWaiting::innermost()) (*hook)();
}

bool isCalling(Waiting waiting) {
  return waiting == Waiting::CallingWhileWaiting && Platform::WhileWaiting::innermost();
}

// How long R may take to quit when asked, before everything is killed.
constexpr int kGraceMs = 2000;
constexpr int kGracePollMs = 10;
}  // namespace

bool cancelAsked() {
  const Platform::WhileWaiting* hook = Platform::WhileWaiting::innermost();
  return hook && hook->cancelled();
}

Platform::RunStatus statusOf(const Ended& ended) {
  switch (ended.end) {
    case End::Succeeded:
      return 0;
    case End::Cancelled:
      return Platform::kCancelled;
    case End::Failed:
      break;
  }
  return {1, ended.abnormalEnd};
}

#ifdef _WIN32

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), converted.data(), size);
  return converted;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string converted(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), converted.data(), size, nullptr,
                      nullptr);
  return converted;
}

bool isExecutableFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

Handle openInheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The program's path as the first word of a command line: in double quotes
// (a Windows file name cannot hold one).
std::wstring commandLine(const std::wstring& program) { return L"\"" + program + L"\" --vanilla"; }

// A job whose processes all end when its last handle is closed, should this
// program end before them.
Handle newJob() {
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.ok()) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

Handle openInheritableScript(const std::string& path) {
  return openInheritable(path, GENERIC_READ, OPEN_EXISTING);
}

Handle openInheritableTranscript(const std::string& path) {
  return openInheritable(path, GENERIC_WRITE, CREATE_ALWAYS);
}

Child spawnR(const std::string& program, HANDLE in, HANDLE out, const wchar_t* environment) {
  std::vector<HANDLE> inherited = {in};
  if (out != in) inherited.push_back(out);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return {};
  const bool listed =
      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = out;
  if (listed) startup.lpAttributeList = attributes;
  const std::wstring path = wide(program);
  std::wstring line = commandLine(path);
  PROCESS_INFORMATION started{};
  // Suspended until it is in its job, so that nothing it starts escapes it.
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                      (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL ok = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                 const_cast<wchar_t*>(environment), nullptr, &startup.StartupInfo, &started);
  DeleteProcThreadAttributeList(attributes);
  if (!ok) return {};
  Child child;
  child.process.reset(started.hProcess);
  child.job = newJob();
  if (child.job.ok() && !AssignProcessToJobObject(child.job.get(), started.hProcess)) child.job.reset();
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  return child;
}

namespace {

// An exit code of the error severity (the two high bits set) is the status
// of an exception or of a TerminateProcess from outside; R's own exit
// statuses are small numbers.
bool isExceptionStatus(DWORD status) { return (status & 0xC0000000u) == 0xC0000000u; }

}  // namespace

Ended waitForEnd(ChildRef child, Waiting waiting) {
  for (;;) {
    const bool calling = isCalling(waiting);
    const DWORD waited = WaitForSingleObject(child.process.get(), calling ? kWhileWaitingMs : INFINITE);
    if (waited == WAIT_OBJECT_0) break;
    if (waited != WAIT_TIMEOUT) return {End::Failed};
    callWhileWaiting();
    if (calling && cancelAsked()) {
      endAll(child);
      return {End::Cancelled};
    }
  }
  DWORD status = 1;
  if (!GetExitCodeProcess(child.process.get(), &status)) return {End::Failed};
  if (status == 0) return {End::Succeeded};
  return {End::Failed, isExceptionStatus(status) ? static_cast<std::uint32_t>(status) : 0u};
}

// Rterm has no signal to quit by; the job ends R and its workers at once.
void endAll(ChildRef child) {
  if (!child.job.ok() || !TerminateJobObject(child.job.get(), 1)) TerminateProcess(child.process.get(), 1);
  WaitForSingleObject(child.process.get(), INFINITE);
}

std::size_t residentBytes(ChildRef child) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return K32GetProcessMemoryInfo(child.process.get(), &counters, sizeof counters) ? counters.WorkingSetSize
                                                                                  : 0;
}

std::size_t physicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? static_cast<std::size_t>(status.ullTotalPhys) : 0;
}

#else

void Fd::reset(int fd) {
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = fd;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

pid_t spawnR(const std::string& program, int inFd, int outFd, char* const environment[]) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  char arg0[] = "R";
  char arg1[] = "--vanilla";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t child = -1;
  const int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environment);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : child;
}

Ended waitForEnd(ChildRef child, Waiting waiting) {
  int status = 0;
  for (;;) {
    const bool calling = isCalling(waiting);
    const pid_t waited = ::waitpid(child, &status, calling ? WNOHANG : 0);
    if (waited < 0 && errno == EINTR) continue;
    if (waited != 0) {
      if (waited != child) return {End::Failed};
      if (WIFSIGNALED(status)) return {End::Failed, static_cast<std::uint32_t>(WTERMSIG(status))};
      return {WIFEXITED(status) && WEXITSTATUS(status) == 0 ? End::Succeeded : End::Failed};
    }
    callWhileWaiting();
    if (calling && cancelAsked()) {
      endAll(child);
      return {End::Cancelled};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kWhileWaitingMs));
  }
}

namespace {

// Whether the child has ended, leaving it unreaped: while it is a zombie its
// id stays its process group's, which no other process can take.
bool hasEnded(pid_t child) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
    if (errno != EINTR) return true;
  return info.si_pid == child;
}

}  // namespace

// An interrupted R leaves what it computes; the script's error handler then
// quits it, and R removes its temporary folder. (R's SIGUSR2 was tried: it
// saves the workspace to the working folder first, which takes seconds.)
void endAll(ChildRef child) {
  ::kill(child, SIGINT);
  for (int waited = 0; waited < kGraceMs && !hasEnded(child); waited += kGracePollMs) {
    callWhileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(kGracePollMs));
  }
  // R's forked workers, socket workers and whatever else it started.
  ::killpg(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// From /proc where the system has it: the second field of statm counts the
// resident pages.
std::size_t residentBytes(ChildRef child) {
  std::ifstream statm("/proc/" + std::to_string(child) + "/statm");
  std::size_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) : 0;
}

#endif

}  // namespace ChildProcess
