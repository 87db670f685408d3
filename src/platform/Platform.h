#pragma once

#include <functional>
#include <string>

// What the R side needs from the operating system: the search path, starting
// R on a script, and the per-user settings folder. Windows uses the command
// interpreter and the profile folder; other systems start R directly and use
// the XDG configuration folder.
class Platform {
 public:
  // The command line that runs R through the Windows command interpreter:
  // cmd /S /C "R --vanilla <"script"> "transcript" 2>&1" and a line feed.
  static std::string windowsRCommand(const std::string& scriptPath, const std::string& transcriptPath);

  // Puts the bin folder of the R installation in front of the process's search
  // path ("Path" on Windows, "PATH" elsewhere); every call prepends it again.
  static void prependRBinToPath(const std::string& rFolder);

  // Runs R --vanilla with the script on standard input and standard output
  // and standard error written to the transcript, and waits for it. 0 when R ended with exit
  // status 0; 1 when R could not be started, was killed or failed.
  static int runR(const std::string& rFolder, const std::string& scriptPath,
                  const std::string& transcriptPath);

  // While an object of this class lives, runR calls its function over and
  // over while it waits for R (about fifty times a second), so that the
  // caller can keep its windows drawn. The innermost living object counts.
  // On Windows the command interpreter is waited for without calls.
  class WhileWaiting {
   public:
    explicit WhileWaiting(std::function<void()> call);
    ~WhileWaiting();
    WhileWaiting(const WhileWaiting&) = delete;
    WhileWaiting& operator=(const WhileWaiting&) = delete;

    // The innermost living object, or null.
    static const WhileWaiting* innermost();
    void operator()() const { m_Call(); }

   private:
    std::function<void()> m_Call;
    const WhileWaiting* m_Outer;
  };

  // The per-user folder that holds the R location file, or empty when the
  // user's profile folder is unknown.
  static std::string settingsFolder();
  // Creates the folder (and on POSIX its missing parents); failures ignored.
  static void createFolder(const std::string& folder);
  // The folder and a file name joined with the platform's separator.
  static std::string joinPath(const std::string& folder, const std::string& name);

  // The path as R code and the output names carry it: on Windows every
  // backslash becomes a forward slash; elsewhere a backslash is an ordinary
  // character of a file name and the path stays as it is.
  static std::string pathForR(const std::string& path);

  // The folder where R is usually installed, offered when the user has not
  // said where R is.
  static std::string guessedRFolder();

  // The R program that runR starts for this R folder ("<folder>/bin/R").
  static std::string rProgram(const std::string& rFolder);
};
