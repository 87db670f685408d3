#pragma once
// An R installation folder for tests whose R starts this machine's R with
// every package library outside R's own taken away, so that lme4 cannot be
// found while base R still runs.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Platform.h"
#include "rrun/RRunTest.h"
#include "support/TestFiles.h"

namespace FaultR {

#ifdef _WIN32
// Makes `folder`\bin\x64\Rterm.exe, a copy of the stand-in R, with the R_*
// variables that take the libraries away in the stand-in's environment
// file beside it, and an empty library folder; returns `folder`. The Linux
// R runs in a folder where "C:" names drive C, so the library's Windows
// path names it for R too.
inline std::string makeRWithoutLme4(const std::string& folder) {
  const std::string empty = folder + "/empty-library";
  const std::filesystem::path bin = Platform::filePath(folder + "/bin/x64");
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(Platform::filePath(empty));
  std::filesystem::copy_file(Platform::filePath(Platform::rProgram(RRunTest::kRFolder)), bin / "Rterm.exe");
  const std::string library = Platform::pathForR(empty);
  TestFiles::writeFile(folder + "/bin/x64/Rterm.environment",
                       "R_LIBS=\nR_LIBS_SITE=" + library + "\nR_LIBS_USER=" + library + "\n");
  return folder;
}

// What R started from `folder` prints for `code`: Rterm.exe is the only R
// a Windows program can start, so the output goes to a file of its own,
// away from R's echo of the script.
inline std::string rSays(const std::string& folder, const std::string& code) {
  const std::string scratch = TestFiles::makeTempDir();  // never inside an R installation
  const std::string script = scratch + "/probe.R";
  const std::string out = scratch + "/probe.out";
  TestFiles::writeFile(script, "sink(\"" + RName::escapeString(out) + "\")\n" + code + "\nsink()\n");
  Platform::runR(folder, script, scratch + "/probe.Rout");
  const std::string output = TestFiles::readFile(out);
  TestFiles::removeAll(scratch);
  return output;
}
#else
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
#endif

}  // namespace FaultR
