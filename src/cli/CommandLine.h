#pragma once

#include <optional>
#include <string>
#include <vector>

// Pelvox's command line: `pelvox [FILE]`, `pelvox --help`, `pelvox --version`.
// Read before the toolkit starts, so that help and version need no display.
namespace CommandLine {

enum class Action {
  Start,    // open the windows, with `file` when one was given
  Help,     // print helpText() and exit
  Version,  // print versionText() and exit
  Wrong,    // print `message` on standard error and exit with UsageErrorStatus
};

struct Request {
  Action action = Action::Start;
  std::optional<std::string> file;
  std::string message;
};

// Exit status for a command line Pelvox cannot use (as getopt-based tools do).
inline constexpr int UsageErrorStatus = 2;

// The arguments after the program's name, read in order: the first of
// --help, --version or a wrong argument decides; "--" makes every later
// argument a file name; "-" alone is a file name.
Request parse(const std::vector<std::string>& arguments);
Request parse(int argc, const char* const* argv);

std::string helpText();
std::string versionText();

// What stops a file named on the command line from being opened as if it had
// been chosen in the file dialog (which offers only existing files, never
// folders); an empty title when nothing does.
struct Problem {
  std::string title;
  std::string text;
};
Problem startFileProblem(const std::string& path);

// The full path of a file named on the command line, relative to the
// current folder unless already absolute (the file dialog gives full paths).
std::string fullPath(const std::string& path);

}  // namespace CommandLine
