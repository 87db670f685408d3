#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

// When a kept R is replaced: after this many scripts, or once it holds more
// than this much memory at the end of a script (0: half the machine's RAM;
// R keeps the memory of its largest comparison so far).
struct KeptRLimits {
  int runs = 100;
  std::size_t residentBytes = 0;
};

// An R started ahead of a comparison, with lme4 already loaded, waiting on
// its standard input for a script, and kept for the next ones: after each
// script it is put back as it was when it got ready (its reset, in
// platform/r/session.R: no objects, the options, random number generator,
// working folder, environment variables and attached packages it had then),
// so that nothing of one comparison reaches the next; it is worn out after
// the limits and then no longer alive. The same program as Platform::runR
// starts (R --vanilla from the chosen folder); lme4 is attached last at
// start-up, so the script's require(lme4) finds it there and the search path
// is as in a cold run. Then it runs a small local warm-up (a fit, summary and
// plots of lme4's own data) whose output stays out of the transcript.
//
// On Windows the R is Rterm.exe (Platform::rProgram) on two pipes.
class PreparedR {
 public:
  // What run() returns when the prepared R cannot take the script (it died,
  // or is worn out): nothing was written, start R cold instead.
  static constexpr int kNotUsable = -1;

  // Starts <rFolder>/bin/R --vanilla with <rFolder>/bin first on its PATH;
  // null when it cannot be started. `settings` is the caller's text of the
  // run options the R was prepared for (see fits). `warmUp` is R code of
  // the caller's run after the R's own warm-up, before the R is ready; its
  // echo and output stay out of the transcripts, and the reset after it
  // leaves nothing of it but what it loaded.
  // `dataBytes`, the size of the data file, sets R's initial heap
  // (initialHeap).
  static std::unique_ptr<PreparedR> start(const std::string& rFolder, const std::string& settings,
                                          const KeptRLimits& limits = KeptRLimits(),
                                          const std::string& warmUp = std::string(),
                                          std::uintmax_t dataBytes = 0);

  // The environment variables that start R with a heap fitted to a data
  // file of this size (R_VSIZE, R_NSIZE: R collects no garbage below them,
  // so a large file is read and fitted without growing the heap step by
  // step); none for a file under a megabyte, where R's own start suffices.
  static std::vector<std::pair<std::string, std::string>> initialHeap(std::uintmax_t dataBytes);

  PreparedR(const PreparedR&) = delete;
  PreparedR& operator=(const PreparedR&) = delete;
  // An R that is not running a script is told to quit at once and, failing
  // that within a tenth of a second, killed; either way it is reaped.
  ~PreparedR();

  // True when it was prepared for this R folder and these settings.
  bool fits(const std::string& rFolder, const std::string& settings) const;
  // True while the R is running and not worn out.
  bool alive();

  // True once R has loaded lme4 and run its warm-up (see PreparedR.cpp), so
  // that run() starts on the script at once; never blocks.
  bool ready();

  // Runs the script as Platform::runR does: the transcript gets everything R
  // writes to standard output and standard error, its banner first, and ends
  // as a cold run's. 0 when R ran the script to its end (R then says so on
  // its output at once and stays for the next script) or exited with status
  // 0; 1 when it failed, quit with another status or was killed (it is then
  // gone; how it was ended as Platform::runR gives it); Platform::kCancelled
  // when the run was cancelled (Platform::WhileWaiting), also while it waited
  // for the warm-up: R and everything it started are ended; kNotUsable when
  // it was not alive or ended before its warm-up (the transcript is then left
  // untouched). Waits for the warm-up first.
  Platform::RunStatus run(const std::string& scriptPath, const std::string& transcriptPath);

  // The scripts it ran to their end.
  int runs() const;

  // The R process's id (for tests), or -1.
  int pid() const;

  // The R process and its pipes (PreparedR.cpp).
  struct Process;

 private:
  // Only start() makes one.
  struct Key {
    explicit Key() = default;
  };

 public:
  PreparedR(Key, std::string rFolder, std::string settings, const KeptRLimits& limits,
            std::unique_ptr<Process> process);

 private:
  // After a script ran to its end: whether the limits are reached.
  bool wornOut() const;
  std::size_t mostResidentBytes() const;

  std::string m_RFolder;
  std::string m_Settings;
  KeptRLimits m_Limits;
  std::unique_ptr<Process> m_Process;
};
