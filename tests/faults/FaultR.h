#pragma once
// An R installation folder for tests whose bin/R starts this machine's R
// with every package library outside R's own taken away, so that lme4
// cannot be found while base R still runs.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestFiles.h"

namespace FaultR {

inline const std::string kRealR = "/usr/lib/R/bin/R";

// Makes `folder`/bin/R and an empty library folder beside it; returns
// `folder`. Debian's Renviron keeps R_LIBS_SITE and R_LIBS_USER when they
// are already set, so the wrapper's values replace the site libraries
// (where lme4 is installed) and the user library.
inline std::string makeRWithoutLme4(const std::string& folder) {
  const std::string empty = folder + "/empty-library";
  std::filesystem::create_directories(folder + "/bin");
  std::filesystem::create_directories(empty);
  const std::string wrapper = folder + "/bin/R";
  TestFiles::writeFile(wrapper,
                       "#!/bin/sh\n"
                       "unset R_LIBS\n"
                       "R_LIBS_SITE='" +
                           empty +
                           "'\n"
                           "R_LIBS_USER='" +
                           empty +
                           "'\n"
                           "export R_LIBS_SITE R_LIBS_USER\n"
                           "exec " +
                           kRealR + " \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  return folder;
}

// What R started through `folder`/bin/R prints for `code`.
inline std::string rSays(const std::string& folder, const std::string& code) {
  const std::string scratch = TestFiles::makeTempDir();  // never inside an R installation
  const std::string script = scratch + "/probe.R";
  TestFiles::writeFile(script, code + "\n");
  const std::string command = "'" + folder + "/bin/R' --vanilla --slave < '" + script + "' 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  TestFiles::removeAll(scratch);
  return output;
}

}  // namespace FaultR
