#pragma once

// An R session with lme4 loaded that stays, the baseline of "R already
// running with lme4": each piece of code is fed to its standard input,
// followed by a line that prints a mark, and feed() waits for the mark.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "BenchSupport.h"

namespace Bench {

class RunningR {
 public:
  explicit RunningR(const std::string& rFolder) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    const std::string program = rFolder + "/bin/R";
    char arg0[] = "R", arg1[] = "--vanilla";
    char* argv[] = {arg0, arg1, nullptr};
    const int failed = posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_In = in[1];
    m_Out = out[0];
    if (failed) throw std::runtime_error("cannot start R");
    feed("suppressMessages(library(lme4))\n");
  }
  RunningR(const RunningR&) = delete;
  RunningR& operator=(const RunningR&) = delete;
  ~RunningR() {
    ::close(m_In);
    ::close(m_Out);
    int status = 0;
    ::waitpid(m_Pid, &status, 0);
  }

  // Feeds the code, waits until R has run it and returns what R wrote
  // meanwhile (its echo of the code included).
  std::string feed(const std::string& code) {
    // The mark is pasted together so that R's echo of this line is not it.
    const std::string all = code + "\ncat(paste0('<<', 'pelvox-bench-done', '>>'), '\\n')\n";
    std::thread writer([this, &all] {
      for (std::size_t done = 0; done < all.size();) {
        const ssize_t n = ::write(m_In, all.data() + done, all.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
      }
    });
    std::string output;
    char buffer[65536];
    std::size_t mark = std::string::npos;
    while ((mark = output.find(kDone)) == std::string::npos) {
      const ssize_t n = ::read(m_Out, buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<std::size_t>(n));
    }
    writer.join();
    if (mark == std::string::npos) throw std::runtime_error("the running R ended");
    return output.substr(0, mark);
  }

 private:
  static constexpr const char* kDone = "<<pelvox-bench-done>>";
  pid_t m_Pid = -1;
  int m_In = -1, m_Out = -1;
};

}  // namespace Bench
