#pragma once
// Internal to src/platform: what Platform::runR (a cold R) and PreparedR
// share to start R as a child process and to judge its end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/Platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>
#endif

namespace ChildProcess {

#ifdef _WIN32

// A handle that closes itself.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : m_Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : m_Handle(std::exchange(other.m_Handle, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_Handle, nullptr));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset(HANDLE handle = nullptr) {
    if (m_Handle) CloseHandle(m_Handle);
    m_Handle = handle;
  }
  HANDLE get() const { return m_Handle; }
  bool ok() const { return m_Handle != nullptr; }

 private:
  HANDLE m_Handle = nullptr;
};

// The program's narrow text (the active code page, UTF-8 by the program's
// manifest) as UTF-16, and back.
std::wstring wide(const std::string& text);
std::string narrow(const std::wstring& text);

bool isExecutableFile(const std::string& path);

// Opens the script for the child to read and the transcript (replaced
// whole) for it to write, both inheritable; empty when they cannot be opened.
Handle openInheritableScript(const std::string& path);
Handle openInheritableTranscript(const std::string& path);

// R's process and the job object that holds it and every process it starts
// (no job when the system refuses one: then only R itself can be ended).
// Closing the job ends whatever is still in it.
struct Child {
  Handle process;
  Handle job;
  bool ok() const { return process.ok(); }
};
using ChildRef = const Child&;

// Starts `program --vanilla` with standard input from `in` and standard
// output and standard error to `out`, without a console window, in this
// process's environment or the given one (a UTF-16 environment block), in a
// job of its own before it runs; empty when it cannot be started. Only these
// handles are inherited, so no other child holds them open.
Child spawnR(const std::string& program, HANDLE in, HANDLE out, const wchar_t* environment = nullptr);

#else

// A descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_Fd(fd) {}
  Fd(Fd&& other) noexcept : m_Fd(std::exchange(other.m_Fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_Fd, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset(int fd = -1);
  int get() const { return m_Fd; }
  bool ok() const { return m_Fd >= 0; }

 private:
  int m_Fd = -1;
};

bool isExecutableFile(const std::string& path);

using ChildRef = pid_t;

// Starts `program` as "R --vanilla" with standard input from `inFd` and both
// standard output and standard error to `outFd` (the transcript is the
// whole record of the run, as R's batch mode keeps it), in the given
// environment, in a process group of its own (whose id is the child's, and
// which R's workers share); the child's id, or -1.
pid_t spawnR(const std::string& program, int inFd, int outFd, char* const environment[]);

#endif

// How the wait for R's end passes its time.
enum class Waiting {
  Blocked,             // the calling thread waits, nothing else runs
  CallingWhileWaiting  // the innermost Platform::WhileWaiting is called about fifty times a second
};

enum class End { Succeeded, Failed, Cancelled };

// How the child ended; for a child ended from outside (Failed), how: the
// signal (POSIX) or the exception status (Windows), as
// Platform::RunStatus::abnormalEnd holds it.
struct Ended {
  End end;
  std::uint32_t abnormalEnd = 0;
  bool operator==(End other) const { return end == other; }
};

// Waits for the child to end: Succeeded when it exited with status 0 (a
// killed child or one that cannot be waited for Failed). While calling the
// innermost Platform::WhileWaiting, a cancel asked of it ends the child and
// everything it started (endAll): Cancelled.
Ended waitForEnd(ChildRef child, Waiting waiting);

// Whether the innermost Platform::WhileWaiting was asked to cancel the run.
bool cancelAsked();

// Ends R and every process it started, and reaps R. On POSIX R is first
// interrupted (the comparison script then quits R through its error handler,
// and R removes its temporary folder), and its whole process group is killed
// once R has gone or after a grace of two seconds, during which the innermost
// Platform::WhileWaiting is still called; on Windows its job is terminated.
void endAll(ChildRef child);

// The run's status as Platform::runR gives it.
Platform::RunStatus statusOf(const Ended& ended);

// The memory the child holds in RAM now, in bytes; 0 when it cannot be told.
std::size_t residentBytes(ChildRef child);

// The machine's RAM, in bytes; 0 when it cannot be told.
std::size_t physicalMemoryBytes();

}  // namespace ChildProcess
