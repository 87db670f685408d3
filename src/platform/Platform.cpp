#include "platform/Platform.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {
// Set only for the lifetime of a Platform::WhileWaiting on the stack.
const Platform::WhileWaiting* innermostWhileWaiting = nullptr;
}  // namespace

Platform::WhileWaiting::WhileWaiting(std::function<void()> call)
    : m_Call(std::move(call)), m_Outer(innermostWhileWaiting) {
  innermostWhileWaiting = this;
}

Platform::WhileWaiting::~WhileWaiting() { innermostWhileWaiting = m_Outer; }

const Platform::WhileWaiting* Platform::WhileWaiting::innermost() { return innermostWhileWaiting; }

std::string Platform::windowsRCommand(const std::string& scriptPath, const std::string& transcriptPath) {
  const std::string quote = "\"";
  return "cmd /S /C " + quote + "R --vanilla <" + quote + scriptPath + quote + "> " + quote + transcriptPath +
         quote + " 2>&1" + quote + "\n";
}

#ifdef _WIN32

void Platform::prependRBinToPath(const std::string& rFolder) {
  const char* old = std::getenv("Path");
  const std::string assignment = "Path=" + rFolder + "\\bin;" + (old ? old : "");
  _putenv(assignment.c_str());
}

int Platform::runR(const std::string& rFolder, const std::string& scriptPath,
                   const std::string& transcriptPath) {
  prependRBinToPath(rFolder);
  return std::system(windowsRCommand(scriptPath, transcriptPath).c_str()) == 0 ? 0 : 1;
}

std::string Platform::settingsFolder() {
  const char* profile = std::getenv("USERPROFILE");
  if (!profile) return {};
  return std::string(profile) + "\\Pelvox";
}

void Platform::createFolder(const std::string& folder) { CreateDirectoryA(folder.c_str(), nullptr); }

std::string Platform::joinPath(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

std::string Platform::rProgram(const std::string& rFolder) { return rFolder + "\\bin\\R"; }

#else

namespace {

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : m_Fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  int get() const { return m_Fd; }
  bool ok() const { return m_Fd >= 0; }

 private:
  int m_Fd;
};

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Starts the program with standard input from the first descriptor and both
// standard output and standard error to the second (the transcript is the
// whole record of the run, as R's batch mode keeps it); the child's id, or -1.
pid_t spawnWithRedirection(const std::string& program, int inFd, int outFd) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDERR_FILENO);
  char arg0[] = "R";
  char arg1[] = "--vanilla";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t child = -1;
  const int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : child;
}

// Blocks until the child ends; while a WhileWaiting lives, polls instead and
// calls it between short pauses.
pid_t waitFor(pid_t child, int& status) {
  for (;;) {
    const Platform::WhileWaiting* whileWaiting = Platform::WhileWaiting::innermost();
    const pid_t waited = ::waitpid(child, &status, whileWaiting ? WNOHANG : 0);
    if (waited < 0 && errno == EINTR) continue;
    if (waited != 0) return waited;
    (*whileWaiting)();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool endedWithSuccess(pid_t child) {
  int status = 0;
  return waitFor(child, status) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
  if (old && *old) path += std::string(":") + old;
  ::setenv("PATH", path.c_str(), 1);
}

std::string Platform::rProgram(const std::string& rFolder) { return rFolder + "/bin/R"; }

int Platform::runR(const std::string& rFolder, const std::string& scriptPath,
                   const std::string& transcriptPath) {
  prependRBinToPath(rFolder);
  // R is started from the chosen installation only: an R found elsewhere on
  // the search path would give results of an R the user did not choose.
  const std::string program = rProgram(rFolder);
  if (!isExecutableFile(program)) return 1;
  Fd script(::open(scriptPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!script.ok()) return 1;
  Fd transcript(::open(transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!transcript.ok()) return 1;
  const pid_t child = spawnWithRedirection(program, script.get(), transcript.get());
  if (child < 0) return 1;
  return endedWithSuccess(child) ? 0 : 1;
}

std::string Platform::settingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as the XDG rules say.
  if (config && config[0] == '/') return std::string(config) + "/Pelvox";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return std::string(home) + "/.config/Pelvox";
}

void Platform::createFolder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    makeFolder(folder.substr(0, slash));
  makeFolder(folder);
}

std::string Platform::joinPath(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

#endif

std::string Platform::pathForR(const std::string& path) {
#ifdef _WIN32
  std::string converted = path;
  for (char& c : converted)
    if (c == '\\') c = '/';
  return converted;
#else
  return path;
#endif
}

std::string Platform::guessedRFolder() {
#ifdef _WIN32
  return "C:\\Program Files\\R\\R-3.1.2";
#else
  return "/usr/lib/R";  // where Debian's r-base-core puts R
#endif
}
