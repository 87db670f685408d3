#include "platform/PreparedR.h"

#include <utility>

#include "platform/Platform.h"

#ifdef _WIN32

struct PreparedR::Process {};

std::unique_ptr<PreparedR> PreparedR::start(const std::string&, const std::string&) { return nullptr; }

PreparedR::~PreparedR() = default;

bool PreparedR::alive() { return false; }

bool PreparedR::ready() { return false; }

int PreparedR::run(const std::string&, const std::string&) { return kNotUsable; }

int PreparedR::pid() const { return -1; }

#else

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/ChildProcess.h"

extern char** environ;

namespace {

using ChildProcess::Fd;

// The packages R attaches at start-up when R_DEFAULT_PACKAGES is not set.
const std::string kRDefaultPackages = "datasets,utils,grDevices,graphics,stats,methods";
constexpr int kPollMs = 50;
constexpr int kQuitPolls = 200;  // of 10 ms: how long an unused R may take to quit
constexpr std::size_t kChunk = 64 * 1024;

// Run once lme4 is loaded, before the script: the first fit, summary,
// anova and lattice plot of an R session cost about 0.25 s more than later
// ones (lazy-loaded functions, S4 method caches, graphics set-up). All it
// makes is local; it draws no random numbers, leaves no device open, and
// its echo and output are left out of the transcript. Then R prints the
// ready line (built from two pieces, so that the echo does not hold it).
const std::string kWarmUp =
    "invisible(try(suppressWarnings(suppressMessages(local({"
    "d <- lme4::sleepstudy; "
    "a <- lme4::lmer(Reaction ~ Days + (Days | Subject), d, REML = FALSE); "
    "b <- lme4::lmer(Reaction ~ Days + (1 | Subject), d, REML = FALSE); "
    "utils::capture.output(summary(a), stats::anova(a, b), utils::installed.packages()); "
    "utils::read.table(text = \"a,b\\n1,2\", sep = \",\", header = TRUE); "
    "grDevices::pdf(NULL); tryCatch({print(plot(a, type = c(\"p\", \"smooth\"))); "
    "graphics::hist(stats::residuals(a))}, finally = grDevices::dev.off())}))), silent = TRUE)); "
    "cat(paste0(\"PELVOX\", \"-READY\"), \"\\n\", sep = \"\")\n";
const std::string kReadyLine = "PELVOX-READY\n";

// Where the wait for R lets the rest of the program do its work (redraw its
// windows): the innermost Platform::WhileWaiting, if any.
void whileWaiting() {
  if (const Platform::WhileWaiting* hook = Platform::WhileWaiting::innermost()) (*hook)();
}

bool startsWith(const char* text, const std::string& prefix) {
  return std::string(text).rfind(prefix, 0) == 0;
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

// This process's environment with the R folder's bin first on PATH (as
// Platform::prependRBinToPath puts it for a cold run) and lme4 among the
// packages loaded at start-up; the program's own environment is unchanged.
std::vector<std::string> childEnvironment(const std::string& rFolder) {
  const char* path = std::getenv("PATH");
  std::string ownPath = "PATH=" + rFolder + "/bin";
  if (path && *path) ownPath += std::string(":") + path;
  std::vector<std::string> entries = {ownPath, "R_DEFAULT_PACKAGES=" + defaultPackages()};
  for (char** entry = environ; *entry; ++entry)
    if (!startsWith(*entry, "PATH=") && !startsWith(*entry, "R_DEFAULT_PACKAGES="))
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

bool endedWithSuccess(pid_t child) {
  return ChildProcess::endedWithSuccess(child, ChildProcess::Waiting::Blocked);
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

// The script on its way to R's standard input, a chunk at a time.
class ScriptFeed {
 public:
  explicit ScriptFeed(Fd script) : m_Script(std::move(script)) {}
  // Writes what R's standard input takes now; false when the whole script
  // is written or R no longer reads.
  bool into(int fd) {
    if (m_Next == m_Buffer.size() && !refill()) return false;
    const ssize_t written = writeWithoutSigpipe(fd, m_Buffer.data() + m_Next, m_Buffer.size() - m_Next);
    if (written < 0) return errno == EAGAIN || errno == EINTR;
    m_Next += static_cast<std::size_t>(written);
    return true;
  }

 private:
  bool refill() {
    m_Buffer.resize(kChunk);
    ssize_t got;
    do {
      got = ::read(m_Script.get(), m_Buffer.data(), kChunk);
    } while (got < 0 && errno == EINTR);
    m_Buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    m_Next = 0;
    return got > 0;
  }

  Fd m_Script;
  std::vector<char> m_Buffer;
  std::size_t m_Next = 0;
};

// Copies what R has written so far to the transcript; false at its end.
bool copyAvailable(int from, int to) {
  char buffer[kChunk];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got > 0) {
      writeAll(to, buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

// What R writes before the script: its banner, the warm-up's echo and
// output, and the ready line.
class EarlyOutput {
 public:
  // Reads what R has written so far; false at the end of R's output.
  bool read(int fd) {
    char buffer[kChunk];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        m_Text.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      m_Ready = m_Text.find(kReadyLine) != std::string::npos;
      return got < 0 && errno == EAGAIN;
    }
  }
  // Until R has run the warm-up; false when R ended before.
  bool waitUntilReady(int fd) {
    while (!m_Ready) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, kPollMs) < 0 && errno != EINTR) return false;
      whileWaiting();
      if (!read(fd) && !m_Ready) return false;
    }
    return true;
  }
  bool ready() const { return m_Ready; }
  // What a cold run's transcript starts with: R's banner, then the prompt R
  // printed after the ready line; the warm-up's echo and output between
  // them are left out.
  std::string banner() const {
    const std::size_t ready = m_Text.find(kReadyLine);
    const std::size_t echo = m_Text.rfind("> " + kWarmUp, ready);
    return m_Text.substr(0, echo == std::string::npos ? ready : echo) +
           m_Text.substr(ready + kReadyLine.size());
  }

 private:
  std::string m_Text;
  bool m_Ready = false;
};

}  // namespace

struct PreparedR::Process {
  pid_t id;
  Fd input;   // R's standard input
  Fd output;  // R's standard output and standard error, one pipe
  EarlyOutput early;
  bool used = false;
  bool reaped = false;
};

namespace {

// Feeds the script and copies R's output until R closes its output; both
// pipes are non-blocking, so a script or an output larger than a pipe's
// buffer cannot stall either side.
void exchange(Fd& input, Fd& output, ScriptFeed& feed, int transcript) {
  for (bool open = true; open;) {
    pollfd fds[2] = {{output.get(), POLLIN, 0}, {input.ok() ? input.get() : -1, POLLOUT, 0}};
    const int ready = ::poll(fds, 2, kPollMs);
    whileWaiting();
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents && !feed.into(input.get())) input.reset();  // R reads to the end of its input
    if (fds[0].revents) open = copyAvailable(output.get(), transcript);
  }
}

}  // namespace

std::unique_ptr<PreparedR> PreparedR::start(const std::string& rFolder, const std::string& settings) {
  const std::string program = Platform::rProgram(rFolder);
  if (!ChildProcess::isExecutableFile(program)) return nullptr;
  Fd inRead, inWrite, outRead, outWrite;
  if (!makePipe(inRead, inWrite) || !makePipe(outRead, outWrite)) return nullptr;
  const pid_t child = spawnR(program, childEnvironment(rFolder), inRead.get(), outWrite.get());
  if (child < 0) return nullptr;
  setNonBlocking(inWrite);
  setNonBlocking(outRead);
  auto process = std::make_unique<Process>(Process{child, std::move(inWrite), std::move(outRead), {}});
  const int input = process->input.get();
  auto prepared = std::make_unique<PreparedR>(Key{}, rFolder, settings, std::move(process));
  // Under a kilobyte: the empty pipe takes it whole. Should it not, the
  // destructor ends the R.
  if (writeWithoutSigpipe(input, kWarmUp.data(), kWarmUp.size()) != static_cast<ssize_t>(kWarmUp.size()))
    return nullptr;
  return prepared;
}

PreparedR::~PreparedR() {
  if (!m_Process || m_Process->reaped) return;
  // Without its input R quits; without its output it cannot block on it.
  m_Process->input.reset();
  m_Process->output.reset();
  const timespec tenMs{0, 10 * 1000 * 1000};
  int status = 0;
  for (int i = 0; i < kQuitPolls; ++i) {
    if (::waitpid(m_Process->id, &status, WNOHANG) != 0) return;
    ::nanosleep(&tenMs, nullptr);
  }
  ::kill(m_Process->id, SIGKILL);
  endedWithSuccess(m_Process->id);
}

bool PreparedR::alive() {
  if (!m_Process || m_Process->used || m_Process->reaped) return false;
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

int PreparedR::run(const std::string& scriptPath, const std::string& transcriptPath) {
  if (!alive()) return kNotUsable;
  m_Process->used = true;
  if (!m_Process->early.waitUntilReady(m_Process->output.get())) return kNotUsable;
  // As in Platform::runR: a script or transcript that cannot be opened is a
  // failed run. The destructor ends the R that was not given a script.
  Fd script(::open(scriptPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!script.ok()) return 1;
  Fd transcript(::open(transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!transcript.ok()) return 1;
  const std::string banner = m_Process->early.banner();
  writeAll(transcript.get(), banner.data(), banner.size());
  ScriptFeed feed(std::move(script));
  exchange(m_Process->input, m_Process->output, feed, transcript.get());
  m_Process->input.reset();
  m_Process->output.reset();
  m_Process->reaped = true;
  return endedWithSuccess(m_Process->id) ? 0 : 1;
}

int PreparedR::pid() const { return m_Process ? static_cast<int>(m_Process->id) : -1; }

#endif

PreparedR::PreparedR(Key, std::string rFolder, std::string settings, std::unique_ptr<Process> process)
    : m_RFolder(std::move(rFolder)), m_Settings(std::move(settings)), m_Process(std::move(process)) {}

bool PreparedR::fits(const std::string& rFolder, const std::string& settings) const {
  return rFolder == m_RFolder && settings == m_Settings;
}
