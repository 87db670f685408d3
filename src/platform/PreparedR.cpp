#include "platform/PreparedR.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Platform.h"
#include "platform/PreparedRSources.h"

namespace {

// The packages R attaches at start-up when R_DEFAULT_PACKAGES is not set.
const std::string kRDefaultPackages = "datasets,utils,grDevices,graphics,stats,methods";
constexpr int kPollMs = 50;
constexpr int kQuitPolls = 20;  // of 5 ms: how long an unused R may take to quit when told
constexpr std::size_t kChunk = 64 * 1024;

std::string asLines(std::string text) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

// The prepared R's own R text (platform/r/session.R): its warm-up and the
// reset it makes after each script.
std::string sessionText() { return asLines(std::string(PreparedRSources::session)); }
const std::string kReadyLine = "PELVOX-READY\n";
// The line given after the warm-up and after each script: R prints the
// ready line, then resets.
const std::string kResetLine = ".PelvoxNextComparison()\n";

// What R reads first: its session, the caller's warm-up, the reset line.
// Sent as lines, whose echo is left out of the transcript.
std::string startText(const std::string& warmUp) { return sessionText() + asLines(warmUp) + kResetLine; }
const std::string kResetEcho = "> " + kResetLine;
// How a cold run's transcript ends, once R has read the whole script: the
// prompt for a line that never comes.
const std::string kColdEnd = "> \n";

// Measured on 100,000 rows (a 2.3 MB file, bench/KeptRBench): a heap of
// about 300 MB and 3 million cells took a fifth off the first comparison of
// an R and a twelfth off a later one; the sizes follow the file from there,
// within bounds that keep a large file's heap to a few GB.
constexpr std::uintmax_t kHeapFromBytes = 1 << 20;
constexpr std::uintmax_t kVectorBytesPerByte = 128;
constexpr std::uintmax_t kMostVectorBytes = std::uintmax_t{2} << 30;
constexpr std::uintmax_t kMostConsCells = 10'000'000;

using Variables = std::vector<std::pair<std::string, std::string>>;

// The variables R starts with beside the search path and its packages: the
// initial heap for the data file's size and the folder for the fits it keeps
// on disk (platform/r/session.R reads it, then removes it).
Variables startVariables(std::uintmax_t dataBytes) {
  Variables variables = PreparedR::initialHeap(dataBytes);
  const std::string cache = Platform::cacheFolder();
  variables.emplace_back("PELVOX_FIT_CACHE_FOLDER",
                         cache.empty() ? cache : Platform::joinPath(cache, "fits"));
  return variables;
}

// Where the wait for R lets the rest of the program do its work (redraw its
// windows): the innermost Platform::WhileWaiting, if any.
void whileWaiting() {
  if (const Platform::WhileWaiting* hook = Platform::WhileWaiting::innermost()) (*hook)();
}

// lme4 goes last, so that it is attached in front of the usual packages,
// where the script's require(lme4) puts it in a cold run. A value the user
// set is kept and lme4 added to it.
std::string defaultPackages() {
  const char* own = std::getenv("R_DEFAULT_PACKAGES");
  if (!own || !*own) return kRDefaultPackages + ",lme4";
  if (std::string(own) == "NULL") return "lme4";
  return std::string(own) + ",lme4";
}

// What a cold run's transcript starts with: R's banner, before the echo of
// the session's first line. `text` is what R wrote up to the ready line.
std::string bannerOf(const std::string& text) {
  const std::string session = sessionText();
  const std::size_t ready = text.find(kReadyLine);
  const std::size_t echo = text.rfind("> " + session.substr(0, session.find('\n')), ready);
  return text.substr(0, echo == std::string::npos ? ready : echo);
}

// What R wrote after the ready line (the prompt for the script, or part of it).
std::string afterReadyLine(const std::string& text) {
  const std::size_t ready = text.find(kReadyLine);
  return ready == std::string::npos ? std::string() : text.substr(ready + kReadyLine.size());
}

// What R writes while it runs a script. All of it goes to the transcript up
// to the echo of the reset line, which ends the transcript as a cold run's
// ends; the ready line after it says the script has run to its end. What R
// writes after that begins the next script's transcript.
class ScriptOutput {
 public:
  // The part of what R wrote next that the transcript gets now; a piece that
  // may be the start of the reset line's echo is held back.
  std::string take(const std::string& text) {
    m_Held += text;
    std::string out;
    if (!m_EchoSeen) {
      const std::size_t echo = m_Held.find(kResetEcho);
      if (echo == std::string::npos) {
        const std::size_t hold = std::min(m_Held.size(), kResetEcho.size() - 1);
        out = m_Held.substr(0, m_Held.size() - hold);
        m_Held.erase(0, m_Held.size() - hold);
        return out;
      }
      out = m_Held.substr(0, echo) + kColdEnd;
      m_Held.erase(0, echo + kResetEcho.size());
      m_EchoSeen = true;
    }
    const std::size_t ready = m_Held.find(kReadyLine);
    if (ready != std::string::npos) {
      m_Done = true;
      m_After = m_Held.substr(ready + kReadyLine.size());
      m_Held.clear();
    }
    return out;
  }
  // What was held back, once R's output ended before the reset line.
  std::string rest() { return m_EchoSeen ? std::string() : std::exchange(m_Held, {}); }
  bool done() const { return m_Done; }
  const std::string& after() const { return m_After; }

 private:
  std::string m_Held;
  std::string m_After;
  bool m_EchoSeen = false;
  bool m_Done = false;
};

// What R's standard input gets after the script: the reset line, on a line
// of its own.
std::string resetLineAfter(char lastOfScript) { return (lastOfScript == '\n' ? "" : "\n") + kResetLine; }

}  // namespace

#ifdef _WIN32

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <thread>

namespace {

using ChildProcess::Handle;

// A pipe whose other end only the child inherits; its buffer holds the
// session's text whole.
bool makePipe(Handle& readEnd, Handle& writeEnd, bool childReads) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE ends[2];
  if (!CreatePipe(&ends[0], &ends[1], &inheritable, static_cast<DWORD>(kChunk))) return false;
  readEnd.reset(ends[0]);
  writeEnd.reset(ends[1]);
  SetHandleInformation(childReads ? writeEnd.get() : readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  return true;
}

bool startsWithName(const wchar_t* entry, const std::wstring& name) {
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::towupper(entry[i]) != std::towupper(name[i])) return false;
  return entry[name.size()] == L'=';
}

// This process's environment with the R folder's bin first on Path (as
// Platform::prependRBinToPath puts it for a cold run) and lme4 among the
// packages loaded at start-up, and the initial heap's variables, as a
// UTF-16 block; the program's own environment is unchanged.
std::wstring childEnvironment(const std::string& rFolder, const Variables& heap) {
  const wchar_t* path = _wgetenv(L"Path");
  std::wstring block = L"Path=" + ChildProcess::wide(rFolder) + L"\\bin;" + (path ? path : L"");
  block += L'\0';
  block += L"R_DEFAULT_PACKAGES=" + ChildProcess::wide(defaultPackages()) + L'\0';
  std::vector<std::wstring> replaced = {L"Path", L"R_DEFAULT_PACKAGES"};
  for (const auto& [name, value] : heap) {
    block += ChildProcess::wide(name + "=" + value) + L'\0';
    replaced.push_back(ChildProcess::wide(name));
  }
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; entry && *entry; entry += wcslen(entry) + 1)
    if (std::none_of(replaced.begin(), replaced.end(),
                     [&](const std::wstring& name) { return startsWithName(entry, name); }))
      block += std::wstring(entry) + L'\0';
  if (own) FreeEnvironmentStringsW(own);
  return block + L'\0';
}

bool writeAll(HANDLE to, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(to, data, static_cast<DWORD>(std::min(size, kChunk)), &written, nullptr)) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Appends what R has written so far; false once R's output has ended.
bool readAvailable(HANDLE from, std::string& into) {
  DWORD available = 0;
  if (!PeekNamedPipe(from, nullptr, 0, nullptr, &available, nullptr)) return false;
  while (available > 0) {
    char buffer[kChunk];
    DWORD got = 0;
    if (!ReadFile(from, buffer, static_cast<DWORD>(std::min<std::size_t>(available, kChunk)), &got, nullptr))
      return false;
    into.append(buffer, got);
    available -= got;
  }
  return true;
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs)); }

}  // namespace

// What R reads first (startText) on its way to R's standard input, from a
// thread of its own with its own handle of the pipe: more than the pipe
// holds while R starts. It ends when all is written or R has gone.
class StartFeed {
 public:
  StartFeed(HANDLE input, std::string text) {
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return;
    m_Thread = std::thread(
        [own = Handle(own), text = std::move(text)] { writeAll(own.get(), text.data(), text.size()); });
  }
  StartFeed(const StartFeed&) = delete;
  StartFeed& operator=(const StartFeed&) = delete;
  ~StartFeed() { waitUntilWritten(); }
  void waitUntilWritten() {
    if (m_Thread.joinable()) m_Thread.join();
  }

 private:
  std::thread m_Thread;
};

struct PreparedR::Process {
  ChildProcess::Child child;
  Handle input;   // R's standard input
  Handle output;  // R's standard output and standard error, one pipe
  std::unique_ptr<StartFeed> startFeed;
  std::string early;
  std::string afterReady;  // what R wrote after its last ready line
  int runs = 0;
  bool worn = false;
  bool reaped = false;
  bool isReady() const { return early.find(kReadyLine) != std::string::npos; }
};

namespace {

// Ends the R of a cancelled run and everything it started.
int cancel(PreparedR::Process& r, std::thread* feed = nullptr) {
  ChildProcess::endAll(r.child);
  if (feed) feed->join();
  r.startFeed.reset();
  r.input.reset();
  r.output.reset();
  r.reaped = true;
  return Platform::kCancelled;
}

// The script, then the reset line, to R's standard input (blocking writes).
void feedScript(HANDLE input, Handle script) {
  char buffer[kChunk];
  DWORD got = 0;
  char last = '\n';
  while (ReadFile(script.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    last = buffer[got - 1];
    if (!writeAll(input, buffer, got)) return;
  }
  const std::string reset = resetLineAfter(last);
  writeAll(input, reset.data(), reset.size());
}

}  // namespace

std::unique_ptr<PreparedR> PreparedR::start(const std::string& rFolder, const std::string& settings,
                                            const KeptRLimits& limits, const std::string& warmUp,
                                            std::uintmax_t dataBytes) {
  const std::string program = Platform::rProgram(rFolder);
  if (!ChildProcess::isExecutableFile(program)) return nullptr;
  Handle inRead, inWrite, outRead, outWrite;
  if (!makePipe(inRead, inWrite, true) || !makePipe(outRead, outWrite, false)) return nullptr;
  const std::wstring environment = childEnvironment(rFolder, startVariables(dataBytes));
  ChildProcess::Child child =
      ChildProcess::spawnR(program, inRead.get(), outWrite.get(), environment.c_str());
  if (!child.ok()) return nullptr;
  auto process = std::make_unique<Process>();
  process->child = std::move(child);
  process->input = std::move(inWrite);
  process->output = std::move(outRead);
  const HANDLE input = process->input.get();
  auto prepared = std::make_unique<PreparedR>(Key{}, rFolder, settings, limits, std::move(process));
  prepared->m_Process->startFeed = std::make_unique<StartFeed>(input, startText(warmUp));
  return prepared;
}

PreparedR::~PreparedR() {
  if (!m_Process || m_Process->reaped) return;
  // Without its input R quits; without its output it cannot block on it.
  m_Process->input.reset();
  m_Process->output.reset();
  if (WaitForSingleObject(m_Process->child.process.get(), kQuitPolls * 10) != WAIT_OBJECT_0)
    ChildProcess::endAll(m_Process->child);
  m_Process->startFeed.reset();  // R has gone: its writes fail
}

bool PreparedR::alive() {
  if (!m_Process || m_Process->worn || m_Process->reaped) return false;
  if (WaitForSingleObject(m_Process->child.process.get(), 0) == WAIT_TIMEOUT) return true;
  m_Process->reaped = true;
  return false;
}

bool PreparedR::ready() {
  if (!alive()) return false;
  if (!m_Process->isReady()) readAvailable(m_Process->output.get(), m_Process->early);
  return m_Process->isReady();
}

Platform::RunStatus PreparedR::run(const std::string& scriptPath, const std::string& transcriptPath) {
  if (!alive()) return kNotUsable;
  Process& r = *m_Process;
  const bool first = !r.isReady();
  while (!r.isReady()) {
    if (!readAvailable(r.output.get(), r.early) && !r.isReady()) return kNotUsable;
    if (r.isReady()) break;
    whileWaiting();
    if (ChildProcess::cancelAsked()) return cancel(r);
    pause();
  }
  if (first) r.afterReady = afterReadyLine(r.early);
  r.startFeed.reset();  // R read all of it before its ready line
  // As in Platform::runR: a script or transcript that cannot be opened is a
  // failed run; the R stays ready for the next.
  Handle script(CreateFileW(ChildProcess::wide(scriptPath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!script.ok()) return 1;
  Handle transcript(CreateFileW(ChildProcess::wide(transcriptPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!transcript.ok()) return 1;
  const std::string start = bannerOf(r.early) + r.afterReady;
  writeAll(transcript.get(), start.data(), start.size());
  // The script goes to R from a thread of its own, so that neither a script
  // nor an output larger than a pipe's buffer can stall either side.
  std::thread feed(feedScript, r.input.get(), std::move(script));
  ScriptOutput output;
  bool cancelled = false, open = true;
  for (std::string text; !cancelled && !output.done() && (open = readAvailable(r.output.get(), text));
       text.clear()) {
    if (text.empty()) {
      whileWaiting();
      cancelled = ChildProcess::cancelAsked();
      pause();
    } else {
      const std::string kept = output.take(text);
      writeAll(transcript.get(), kept.data(), kept.size());
    }
  }
  // Once R is gone, the feed's writes fail and it ends; once R said the
  // script ran to its end, it has read all of it.
  if (cancelled) return cancel(r, &feed);
  feed.join();
  if (output.done()) {
    r.afterReady = output.after();
    ++r.runs;
    r.worn = wornOut();
    return 0;
  }
  const std::string rest = output.rest();
  writeAll(transcript.get(), rest.data(), rest.size());
  r.input.reset();
  r.output.reset();
  r.reaped = true;
  return ChildProcess::statusOf(ChildProcess::waitForEnd(r.child, ChildProcess::Waiting::Blocked));
}

int PreparedR::pid() const {
  return m_Process && m_Process->child.ok() ? static_cast<int>(GetProcessId(m_Process->child.process.get()))
                                            : -1;
}

bool PreparedR::wornOut() const {
  return m_Process->runs >= m_Limits.runs ||
         ChildProcess::residentBytes(m_Process->child) > mostResidentBytes();
}

#else

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

extern char** environ;

namespace {

using ChildProcess::Fd;

bool startsWith(const char* text, const std::string& prefix) {
  return std::string(text).rfind(prefix, 0) == 0;
}

// This process's environment with the R folder's bin first on PATH (as
// Platform::prependRBinToPath puts it for a cold run) and lme4 among the
// packages loaded at start-up, and the initial heap's variables; the
// program's own environment is unchanged.
std::vector<std::string> childEnvironment(const std::string& rFolder, const Variables& heap) {
  const char* path = std::getenv("PATH");
  std::string ownPath = "PATH=" + rFolder + "/bin";
  if (path && *path) ownPath += std::string(":") + path;
  std::vector<std::string> entries = {ownPath, "R_DEFAULT_PACKAGES=" + defaultPackages()};
  std::vector<std::string> replaced = {"PATH=", "R_DEFAULT_PACKAGES="};
  for (const auto& [name, value] : heap) {
    entries.push_back(name + "=" + value);
    replaced.push_back(name + "=");
  }
  for (char** entry = environ; *entry; ++entry)
    if (std::none_of(replaced.begin(), replaced.end(),
                     [&](const std::string& n) { return startsWith(*entry, n); }))
      entries.emplace_back(*entry);
  return entries;
}

// Both ends close on exec, so that no other child of this program holds R's
// standard input open (R would never see its end).
bool makePipe(Fd& readEnd, Fd& writeEnd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd.reset(ends[0]);
  writeEnd.reset(ends[1]);
  return true;
}

void setNonBlocking(const Fd& fd) { ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK); }

pid_t spawnR(const std::string& program, std::vector<std::string> environment, int inFd, int outFd) {
  std::vector<char*> env;
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  return ChildProcess::spawnR(program, inFd, outFd, env.data());
}

// Writes to R's standard input; an R that has ended gives EPIPE, not a
// SIGPIPE that would end this program.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  const ssize_t written = ::write(fd, data, size);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec none{};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return written;
}

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a full disk: R's own writes would fail alike
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The script on its way to R's standard input, a chunk at a time, and the
// reset line after it.
class ScriptFeed {
 public:
  explicit ScriptFeed(Fd script) : m_Script(std::move(script)) {}
  // Writes what R's standard input takes now; false when the whole script
  // and the reset line are written or R no longer reads.
  bool into(int fd) {
    if (m_Next == m_Buffer.size() && !refill()) return false;
    const ssize_t written = writeWithoutSigpipe(fd, m_Buffer.data() + m_Next, m_Buffer.size() - m_Next);
    if (written < 0) return errno == EAGAIN || errno == EINTR;
    m_Next += static_cast<std::size_t>(written);
    return true;
  }

 private:
  bool refill() {
    if (m_ResetGiven) return false;
    m_Buffer.resize(kChunk);
    ssize_t got;
    do {
      got = ::read(m_Script.get(), m_Buffer.data(), kChunk);
    } while (got < 0 && errno == EINTR);
    m_Buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    m_Next = 0;
    if (got > 0) {
      m_Last = m_Buffer.back();
      return true;
    }
    const std::string reset = resetLineAfter(m_Last);
    m_Buffer.assign(reset.begin(), reset.end());
    m_ResetGiven = true;
    return true;
  }

  Fd m_Script;
  std::vector<char> m_Buffer;
  std::size_t m_Next = 0;
  char m_Last = '\n';
  bool m_ResetGiven = false;
};

// Reads what R has written so far, calling `take` with each piece; false at
// the end of R's output.
template <typename Take>
bool readAvailable(int from, Take take) {
  char buffer[kChunk];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got > 0) {
      take(std::string(buffer, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

// What R writes before its first script: its banner, the session's echo and
// output, and the ready line.
class EarlyOutput {
 public:
  // Reads what R has written so far; false at the end of R's output.
  bool read(int fd) {
    const bool open = readAvailable(fd, [this](const std::string& text) { m_Text += text; });
    m_Ready = m_Text.find(kReadyLine) != std::string::npos;
    return open;
  }
  // Until R has run the warm-up; false when R ended before, or the run was
  // cancelled meanwhile.
  bool waitUntilReady(int fd) {
    while (!m_Ready) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, kPollMs) < 0 && errno != EINTR) return false;
      whileWaiting();
      if (ChildProcess::cancelAsked()) return false;
      if (!read(fd) && !m_Ready) return false;
    }
    return true;
  }
  bool ready() const { return m_Ready; }
  std::string banner() const { return bannerOf(m_Text); }
  std::string afterReady() const { return afterReadyLine(m_Text); }

 private:
  std::string m_Text;
  bool m_Ready = false;
};

}  // namespace

// What R reads first (startText) on its way to R's standard input, from a
// thread of its own: more than the pipe holds while R starts. It ends when
// all is written, R has gone, or it is destroyed.
class StartFeed {
 public:
  StartFeed(int input, std::string text)
      : m_Thread([this, input, text = std::move(text)] { write(input, text); }) {}
  StartFeed(const StartFeed&) = delete;
  StartFeed& operator=(const StartFeed&) = delete;
  ~StartFeed() {
    m_Stop = true;
    m_Thread.join();
  }

 private:
  void write(int input, const std::string& text) {
    for (std::size_t done = 0; done < text.size() && !m_Stop;) {
      pollfd writable{input, POLLOUT, 0};
      if (::poll(&writable, 1, kPollMs) <= 0) continue;
      const ssize_t written = writeWithoutSigpipe(input, text.data() + done, text.size() - done);
      if (written > 0) done += static_cast<std::size_t>(written);
      if (written < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
};

struct PreparedR::Process {
  pid_t id = -1;
  Fd input;                              // R's standard input
  Fd output;                             // R's standard output and standard error, one pipe
  std::unique_ptr<StartFeed> startFeed;  // destroyed before `input` closes
  EarlyOutput early;
  std::string afterReady;  // what R wrote after its last ready line
  int runs = 0;
  bool worn = false;
  bool reaped = false;
};

namespace {

enum class Exchange { Done, Ended, Cancelled };

// Feeds the script and the reset line, and copies R's output to the
// transcript until R says the script has run to its end, or closes its
// output; both pipes are non-blocking, so a script or an output larger than
// a pipe's buffer cannot stall either side.
Exchange exchange(PreparedR::Process& r, ScriptFeed& feed, ScriptOutput& output, int transcript) {
  const auto copy = [&](const std::string& text) {
    const std::string kept = output.take(text);
    writeAll(transcript, kept.data(), kept.size());
  };
  for (bool feeding = true, open = true; open && !output.done();) {
    pollfd fds[2] = {{r.output.get(), POLLIN, 0}, {feeding ? r.input.get() : -1, POLLOUT, 0}};
    const int ready = ::poll(fds, 2, kPollMs);
    whileWaiting();
    if (ChildProcess::cancelAsked()) return Exchange::Cancelled;
    if (ready < 0 && errno != EINTR) break;
    if (fds[1].revents && !feed.into(r.input.get())) feeding = false;
    if (fds[0].revents) open = readAvailable(r.output.get(), copy);
  }
  if (output.done()) return Exchange::Done;
  const std::string rest = output.rest();
  writeAll(transcript, rest.data(), rest.size());
  return Exchange::Ended;
}

// Ends the R of a cancelled run and everything it started; its output stays
// open until then, so that R quits as asked rather than of SIGPIPE.
int cancel(PreparedR::Process& r) {
  r.startFeed.reset();
  r.input.reset();
  ChildProcess::endAll(r.id);
  r.output.reset();
  r.reaped = true;
  return Platform::kCancelled;
}

}  // namespace

std::unique_ptr<PreparedR> PreparedR::start(const std::string& rFolder, const std::string& settings,
                                            const KeptRLimits& limits, const std::string& warmUp,
                                            std::uintmax_t dataBytes) {
  const std::string program = Platform::rProgram(rFolder);
  if (!ChildProcess::isExecutableFile(program)) return nullptr;
  Fd inRead, inWrite, outRead, outWrite;
  if (!makePipe(inRead, inWrite) || !makePipe(outRead, outWrite)) return nullptr;
  const pid_t child =
      spawnR(program, childEnvironment(rFolder, startVariables(dataBytes)), inRead.get(), outWrite.get());
  if (child < 0) return nullptr;
  setNonBlocking(inWrite);
  setNonBlocking(outRead);
  auto process = std::make_unique<Process>();
  process->id = child;
  process->input = std::move(inWrite);
  process->output = std::move(outRead);
  const int input = process->input.get();
  auto prepared = std::make_unique<PreparedR>(Key{}, rFolder, settings, limits, std::move(process));
  prepared->m_Process->startFeed = std::make_unique<StartFeed>(input, startText(warmUp));
  return prepared;
}

// An R that is not running a script has nothing to finish, and the end of
// its input alone would reach it only after its warm-up: it is interrupted
// as well, so that it leaves the warm-up, reads the end of its input and
// quits as R does there (no workspace saved, its session's temporary folder
// removed); killed should it still be there a moment later. Its output stays
// open until it has gone: R writing to a closed pipe would die of SIGPIPE
// before removing its folder.
PreparedR::~PreparedR() {
  if (!m_Process || m_Process->reaped) return;
  m_Process->startFeed.reset();
  m_Process->input.reset();
  ::kill(m_Process->id, SIGINT);
  const timespec fiveMs{0, 5 * 1000 * 1000};
  int status = 0;
  for (int i = 0; i < kQuitPolls; ++i) {
    if (::waitpid(m_Process->id, &status, WNOHANG) != 0) return;
    ::nanosleep(&fiveMs, nullptr);
  }
  ::kill(m_Process->id, SIGKILL);
  ChildProcess::waitForEnd(m_Process->id, ChildProcess::Waiting::Blocked);  // reaps it
}

bool PreparedR::alive() {
  if (!m_Process || m_Process->worn || m_Process->reaped) return false;
  int status = 0;
  const pid_t waited = ::waitpid(m_Process->id, &status, WNOHANG);
  if (waited == 0 || (waited < 0 && errno == EINTR)) return true;
  m_Process->reaped = true;
  return false;
}

bool PreparedR::ready() {
  if (!alive()) return false;
  if (!m_Process->early.ready()) m_Process->early.read(m_Process->output.get());
  return m_Process->early.ready();
}

Platform::RunStatus PreparedR::run(const std::string& scriptPath, const std::string& transcriptPath) {
  if (!alive()) return kNotUsable;
  Process& r = *m_Process;
  const bool first = !r.early.ready();
  if (!r.early.waitUntilReady(r.output.get())) return ChildProcess::cancelAsked() ? cancel(r) : kNotUsable;
  if (first) r.afterReady = r.early.afterReady();
  r.startFeed.reset();  // R read all of it before its ready line
  // As in Platform::runR: a script or transcript that cannot be opened is a
  // failed run; the R stays ready for the next.
  Fd script(::open(scriptPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!script.ok()) return 1;
  Fd transcript(::open(transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!transcript.ok()) return 1;
  const std::string start = r.early.banner() + r.afterReady;
  writeAll(transcript.get(), start.data(), start.size());
  ScriptFeed feed(std::move(script));
  ScriptOutput output;
  switch (exchange(r, feed, output, transcript.get())) {
    case Exchange::Cancelled:
      return cancel(r);
    case Exchange::Done:
      r.afterReady = output.after();
      ++r.runs;
      r.worn = wornOut();
      return 0;
    case Exchange::Ended:
      break;
  }
  r.input.reset();
  r.output.reset();
  r.reaped = true;
  return ChildProcess::statusOf(ChildProcess::waitForEnd(r.id, ChildProcess::Waiting::Blocked));
}

int PreparedR::pid() const { return m_Process ? static_cast<int>(m_Process->id) : -1; }

bool PreparedR::wornOut() const {
  return m_Process->runs >= m_Limits.runs || ChildProcess::residentBytes(m_Process->id) > mostResidentBytes();
}

#endif

int PreparedR::runs() const { return m_Process ? m_Process->runs : 0; }

PreparedR::PreparedR(Key, std::string rFolder, std::string settings, const KeptRLimits& limits,
                     std::unique_ptr<Process> process)
    : m_RFolder(std::move(rFolder)),
      m_Settings(std::move(settings)),
      m_Limits(limits),
      m_Process(std::move(process)) {}

Variables PreparedR::initialHeap(std::uintmax_t dataBytes) {
  if (dataBytes < kHeapFromBytes) return {};
  const std::uintmax_t vectorBytes = std::min(dataBytes * kVectorBytesPerByte, kMostVectorBytes);
  const std::uintmax_t consCells = std::min(dataBytes + dataBytes / 4, kMostConsCells);
  return {{"R_VSIZE", std::to_string(vectorBytes)}, {"R_NSIZE", std::to_string(consCells)}};
}

// A machine whose RAM cannot be told sets no limit of memory.
std::size_t PreparedR::mostResidentBytes() const {
  if (m_Limits.residentBytes) return m_Limits.residentBytes;
  const std::size_t ram = ChildProcess::physicalMemoryBytes();
  return ram ? ram / 2 : std::numeric_limits<std::size_t>::max();
}

bool PreparedR::fits(const std::string& rFolder, const std::string& settings) const {
  return rFolder == m_RFolder && settings == m_Settings;
}
