#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// What the R side needs from the operating system: the search path, starting
// R on a script, the per-user settings folder and where R is installed.
// Windows starts Rterm.exe directly (CreateProcessW, UTF-16 paths) and uses
// the profile folder; other systems start R directly and use the XDG
// configuration folder. Narrow strings hold paths in the active code page,
// which is UTF-8 on Windows by the program's manifest.
class Platform {
 public:
  // The command line that runs R through the Windows command interpreter:
  // cmd /S /C "R --vanilla <"script"> "transcript" 2>&1" and a line feed.
  // Only composed: runR starts R without the command interpreter, whose
  // exit status under system() does not tell whether R ran at all.
  static std::string windowsRCommand(const std::string& scriptPath, const std::string& transcriptPath);

  // Puts the bin folder of the R installation in front of the process's search
  // path ("Path" on Windows, "PATH" elsewhere); every call prepends it again.
  static void prependRBinToPath(const std::string& rFolder);

  // What runR and PreparedR::run return for a run that was cancelled
  // (WhileWaiting::cancel): R and every process it started were ended.
  static constexpr int kCancelled = 2;

  // How a run of R ended, as runR and PreparedR::run give it: the status
  // (0 when R ended with exit status 0; 1 when R could not be started, failed
  // or was ended from outside; kCancelled) and, when R was ended from outside
  // (by the system for want of memory, say), how.
  struct RunStatus {
    RunStatus(int runStatus = 1, std::uint32_t howEnded = 0) : status(runStatus), abnormalEnd(howEnded) {}
    operator int() const { return status; }
    int status;
    // The signal that ended R (POSIX), or the exception status R ended with
    // (Windows: an error status such as 0xC0000005, as an exception or
    // TerminateProcess leaves it); 0 when R ended by itself.
    std::uint32_t abnormalEnd;
  };
  // An abnormal end in words: "killed by signal 9, which the system sends
  // when memory runs out", "exception status 0xC0000005, an invalid memory
  // access".
  static std::string abnormalEndText(std::uint32_t abnormalEnd);

  // Runs R --vanilla (rProgram) with the script on standard input and standard output
  // and standard error written to the transcript, and waits for it (see RunStatus).
  // R runs in a process group of its own (on Windows in a job object of its
  // own), so that a cancel reaches every process it starts.
  static RunStatus runR(const std::string& rFolder, const std::string& scriptPath,
                        const std::string& transcriptPath);

  // While an object of this class lives, runR calls its function over and
  // over while it waits for R (about fifty times a second), so that the
  // caller can keep its windows drawn. The innermost living object counts.
  // Once cancel() was called, the wait ends R and everything R started
  // (R is interrupted, then its whole process group is killed a moment
  // later; on Windows its job is terminated) and the run gives kCancelled.
  class WhileWaiting {
   public:
    explicit WhileWaiting(std::function<void()> call);
    ~WhileWaiting();
    WhileWaiting(const WhileWaiting&) = delete;
    WhileWaiting& operator=(const WhileWaiting&) = delete;

    // The innermost living object, or null.
    static const WhileWaiting* innermost();
    void operator()() const { m_Call(); }

    void cancel() { m_Cancelled = true; }
    bool cancelled() const { return m_Cancelled; }

   private:
    std::function<void()> m_Call;
    const WhileWaiting* m_Outer;
    bool m_Cancelled = false;
  };

  // Creates the file, empty, only when nothing of that name is there, in one
  // step of the file system (exclusive creation), so that of processes asking
  // for the same name at the same moment exactly one gets it: Created, Taken
  // (something of that name is there), or Failed (the folder cannot be
  // written, say).
  enum class NewFile { Created, Taken, Failed };
  static NewFile createNewFile(const std::string& path);

  // The per-user folder that holds the R location file, or empty when the
  // user's profile folder is unknown.
  static std::string settingsFolder();
  // The per-user folder for files the program can make again (the fits a
  // kept R keeps on disk): %LOCALAPPDATA%\Pelvox on Windows,
  // $XDG_CACHE_HOME/pelvox or ~/.cache/pelvox elsewhere; empty when unknown.
  static std::string cacheFolder();
  // Creates the folder (and on POSIX its missing parents); failures ignored.
  static void createFolder(const std::string& folder);
  // The folder and a file name joined with the platform's separator.
  static std::string joinPath(const std::string& folder, const std::string& name);

  // The path as R code and the output names carry it: on Windows every
  // backslash becomes a forward slash; elsewhere a backslash is an ordinary
  // character of a file name and the path stays as it is.
  static std::string pathForR(const std::string& path);

  // The folder where R is usually installed, offered when the user has not
  // said where R is. On Windows the one R's installer recorded (the
  // registry's R-core InstallPath, for all users, then for this user), else
  // the highest version among Program Files\R\R-*, else R 3.1.2's folder.
  static std::string guessedRFolder();

  // The R program that runR starts for this R folder ("<folder>/bin/R";
  // on Windows "<folder>\bin\x64\Rterm.exe").
  static std::string rProgram(const std::string& rFolder);

  // A narrow path as the file system library takes it, and back. On Windows
  // the library would read narrow text in the C locale and lose every letter
  // beyond ASCII; these convert through UTF-16.
  static std::filesystem::path filePath(const std::string& path);
  static std::string narrowPath(const std::filesystem::path& path);

  // A new, empty folder of its own below the system's temporary folder
  // (whose name starts with `prefix`); empty when none can be made.
  static std::string makeTemporaryFolder(const std::string& prefix);
  // Sets an environment variable of this process (the process's own copy
  // on Windows as well as the runtime library's), or removes it.
  static void setEnvironment(const std::string& name, const std::optional<std::string>& value);
};
