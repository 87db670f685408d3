/*
 * Checks how command line arguments become a request, what help and version print, which start
 * paths are reported as problems, and how a relative path is completed. These parts are tested by
 * direct calls. Outside Windows, the built program is also run through a shell, and its exit
 * status and two output streams are compared with the texts the same functions return. Tests that
 * need files take a fresh temporary folder from the StartFile fixture, which Program extends.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "PelvoxConfig.h"
#include "support/TestFiles.h"

namespace {

using CommandLine::Action;
using Args = std::vector<std::string>;

// The closing line of every message expected for a wrong command line.
const char* const kTryHelp = "Try 'pelvox --help' for more information.\n";

TEST(CommandLine, EachArgumentListGivesItsRequest) {
  struct Case {
    Args arguments;
    Action action;
    std::optional<std::string> file;
    std::string message;
  };
  // The first argument that decides wins: --version --help gives Version, --help --bogus gives
  // Help, and --bogus --help is wrong. After -- everything is a file name, even --help. An empty
  // argument is a file named "", which differs from no file at all.
  const Case cases[] = {
      {{}, Action::Start, std::nullopt, ""},
      {{"rt.csv"}, Action::Start, "rt.csv", ""},
      {{"/home/ana/study data/rt.csv"}, Action::Start, "/home/ana/study data/rt.csv", ""},
      {{""}, Action::Start, "", ""},
      {{"-"}, Action::Start, "-", ""},
      {{"--help"}, Action::Help, std::nullopt, ""},
      {{"-h"}, Action::Help, std::nullopt, ""},
      {{"--version"}, Action::Version, std::nullopt, ""},
      {{"-V"}, Action::Version, std::nullopt, ""},
      {{"rt.csv", "--help"}, Action::Help, std::nullopt, ""},
      {{"--version", "--help"}, Action::Version, std::nullopt, ""},
      {{"--help", "--bogus"}, Action::Help, std::nullopt, ""},
      {{"--", "-rt.csv"}, Action::Start, "-rt.csv", ""},
      {{"--", "--help"}, Action::Start, "--help", ""},
      {{"--", "--"}, Action::Start, "--", ""},
      {{"--"}, Action::Start, std::nullopt, ""},
      {{"--bogus"},
       Action::Wrong,
       std::nullopt,
       std::string("pelvox: unknown option '--bogus'\n") + kTryHelp},
      {{"-x", "rt.csv"},
       Action::Wrong,
       std::nullopt,
       std::string("pelvox: unknown option '-x'\n") + kTryHelp},
      {{"--help=all"},
       Action::Wrong,
       std::nullopt,
       std::string("pelvox: unknown option '--help=all'\n") + kTryHelp},
      {{"-hV"}, Action::Wrong, std::nullopt, std::string("pelvox: unknown option '-hV'\n") + kTryHelp},
      {{"--Version"},
       Action::Wrong,
       std::nullopt,
       std::string("pelvox: unknown option '--Version'\n") + kTryHelp},
      {{"--bogus", "--help"},
       Action::Wrong,
       std::nullopt,
       std::string("pelvox: unknown option '--bogus'\n") + kTryHelp},
      {{"a.csv", "b.csv"},
       Action::Wrong,
       std::nullopt,
       std::string("pelvox: one data file at a time: 'a.csv' and 'b.csv' were given\n") + kTryHelp},
      {{"a.csv", "--", "b.csv"},
       Action::Wrong,
       std::nullopt,
       std::string("pelvox: one data file at a time: 'a.csv' and 'b.csv' were given\n") + kTryHelp},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep an empty argument visible as [] and show where one with spaces ends.
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const CommandLine::Request request = CommandLine::parse(c.arguments);
    EXPECT_EQ(request.action, c.action) << shown;
    EXPECT_EQ(request.file, c.file) << shown;
    EXPECT_EQ(request.message, c.message) << shown;
  }
}

TEST(CommandLine, ArgcArgvSkipsTheProgramName) {
  const char* const argv[] = {"/usr/bin/pelvox", "rt.csv", nullptr};
  const CommandLine::Request request = CommandLine::parse(2, argv);
  EXPECT_EQ(request.action, Action::Start);
  EXPECT_EQ(request.file, "rt.csv");
  // With a count of 1 the rt.csv still in the array must be left alone: argc sets the end, not the
  // null pointer.
  EXPECT_EQ(CommandLine::parse(1, argv).file, std::nullopt);
}

TEST(CommandLine, VersionIsTheProjectVersion) {
  EXPECT_EQ(CommandLine::versionText(), std::string("pelvox ") + PelvoxConfig::version + "\n");
  // Filled in from the CMake project's version when configured.
  EXPECT_TRUE(std::regex_match(PelvoxConfig::version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")))
      << PelvoxConfig::version;
}

TEST(CommandLine, HelpNamesUsageEveryOptionAndTheHelpPage) {
  const std::string help = CommandLine::helpText();
  // rfind with start 0 can match only at the very beginning, so the usage line has to come first.
  EXPECT_EQ(help.rfind("Usage: pelvox [OPTION] [FILE]\n", 0), 0u) << help;
  // The spaces around the options are part of the search, so "  -- " cannot be satisfied by the
  // start of --help.
  for (const char* piece :
       {"  -h, --help ", "  -V, --version ", "  -- ", "Classify Variables", "Select File", "DATA.N.Choices"})
    EXPECT_NE(help.find(piece), std::string::npos) << piece;
  EXPECT_NE(help.find(std::string("Help: ") + PelvoxConfig::helpPageAddress + "\n"), std::string::npos);
  // Every option the help names is one the parser takes.
  for (const char* option : {"-h", "--help"})
    EXPECT_EQ(CommandLine::parse(Args{option}).action, Action::Help);
  for (const char* option : {"-V", "--version"})
    EXPECT_EQ(CommandLine::parse(Args{option}).action, Action::Version);
}

// Gives each test its own folder, removed afterwards with all that the test wrote in it.
class StartFile : public testing::Test {
 protected:
  void SetUp() override { m_Dir = TestFiles::makeTempDir(); }
  void TearDown() override { TestFiles::removeAll(m_Dir); }
  std::string m_Dir;
};

// An empty title and text mean that the path may be opened. The content is not judged here: an
// empty file passes too.
TEST_F(StartFile, OnlyMissingPathsAndFoldersAreProblems) {
  TestFiles::writeFile(m_Dir + "/rt.csv", "rt;subject\n");
  TestFiles::writeFile(m_Dir + "/empty.csv", "");
  std::filesystem::create_directory(m_Dir + "/study");
  struct Case {
    std::string path;
    std::string title;
    std::string firstLine;
  };
  const std::string missing = "The data file given on the command line does not exist:";
  const std::string folder = "The path given on the command line is a folder, not a data file:";
  // A path that goes on below a regular file, as in rt.csv/rt.csv, counts as missing, and so does
  // the empty path. A folder is reported as one with or without its trailing slash.
  std::vector<Case> cases = {
      {m_Dir + "/rt.csv", "", ""},
      {m_Dir + "/empty.csv", "", ""},
      {m_Dir + "/nothing.csv", "File not found", missing},
      {m_Dir + "/nothing/rt.csv", "File not found", missing},
      {m_Dir + "/rt.csv/rt.csv", "File not found", missing},
      {"", "File not found", missing},
      {m_Dir + "/study", "Not a data file", folder},
      {m_Dir + "/study/", "Not a data file", folder},
      {m_Dir, "Not a data file", folder},
  };
#ifndef _WIN32
  // Symbolic links need an administrator's right on Windows.
  std::filesystem::create_symlink(m_Dir + "/rt.csv", m_Dir + "/link.csv");
  // The target gone.csv is never created. The link itself exists, but the check has to follow it
  // and find nothing.
  std::filesystem::create_symlink(m_Dir + "/gone.csv", m_Dir + "/dangling.csv");
  cases.push_back({m_Dir + "/link.csv", "", ""});
  cases.push_back({m_Dir + "/dangling.csv", "File not found", missing});
#endif
  for (const Case& c : cases) {
    const CommandLine::Problem problem = CommandLine::startFileProblem(c.path);
    EXPECT_EQ(problem.title, c.title) << c.path;
    // The path is quoted exactly as it was given, on its own line between the reason and the
    // advice.
    const std::string text =
        c.title.empty()
            ? ""
            : c.firstLine + "\n" + c.path +
                  "\n\nPlease check the name and the folder, or choose the data file with Select File.";
    EXPECT_EQ(problem.text, text) << c.path;
  }
}

TEST_F(StartFile, FullPathIsTakenFromTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is put back at the end, before TearDown
  // removes the folder the test moved into.
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(m_Dir);
  // Read back instead of using m_Dir, because the system may report the same folder under another
  // spelling, for example when the temporary path runs through a symbolic link.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string given;
    std::string full;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"rt.csv", here + "\\rt.csv"},
      {"data\\rt.csv", here + "\\data\\rt.csv"},
      {"D:\\study\\rt.csv", "D:\\study\\rt.csv"},
      {"D:\\study data\\r\xC3\xA9ponse.csv", "D:\\study data\\r\xC3\xA9ponse.csv"},
      {"r\xC3\xA9ponse.csv", here + "\\r\xC3\xA9ponse.csv"},
  };
#else
  // Absolute paths come back unchanged, and relative ones get the current folder in front. None of
  // these files exists, so the path has to be built without looking for them. The \xC3\xA9 bytes
  // are é in UTF-8 and must survive unchanged.
  const Case cases[] = {
      {"rt.csv", here + "/rt.csv"},
      {"data/rt.csv", here + "/data/rt.csv"},
      {"/srv/study/rt.csv", "/srv/study/rt.csv"},
      {"/srv/study data/r\xC3\xA9ponse.csv", "/srv/study data/r\xC3\xA9ponse.csv"},
      {"r\xC3\xA9ponse.csv", here + "/r\xC3\xA9ponse.csv"},
  };
#endif
  for (const Case& c : cases) EXPECT_EQ(CommandLine::fullPath(c.given), c.full) << c.given;
  std::filesystem::current_path(saved);
}

#ifndef _WIN32
// The real program, started as from a terminal without a display: help,
// version and wrong arguments answer there and then, and no window opens.
// (On Windows pelvox.exe is a windowed program, which has no terminal to
// answer in.)
class Program : public StartFile {
 protected:
  // The status stays -1 unless the command ended by a normal exit. No real exit status can be -1,
  // since those run from 0 to 255.
  struct Run {
    int status = -1;
    std::string out;
    std::string err;
  };

  // The first parent_path drops the test's file name and the second drops the tests folder.
  // /proc/self/exe makes the result independent of the current folder, but it needs a system with
  // Linux's /proc.
  static std::string binary() {
    // The tests are built in <build>/tests, the program in <build>.
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/pelvox";
  }

  // The arguments go to the shell unquoted, so "rt.csv --help" reaches the program as two
  // arguments.
  Run run(const std::string& arguments) const {
    const std::string out = m_Dir + "/out.txt";
    const std::string err = m_Dir + "/err.txt";
    // Both display variables are removed for the child only. The quotes keep paths with spaces
    // whole, and the empty standard input stops the program from waiting on the terminal.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + binary() + "' " + arguments + " >'" +
                                out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    Run result;
    // std::system returns a wait status, not the exit status, so it has to be decoded before it
    // can be compared with 0 or 2.
    if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    result.out = TestFiles::readFile(out);
    result.err = TestFiles::readFile(err);
    return result;
  }
};

TEST_F(Program, AnswersWithoutADisplay) {
  // Without the program every case would fail with the shell's own error, so the test stops here
  // and names the path it looked for.
  ASSERT_TRUE(TestFiles::exists(binary())) << binary();
  struct Case {
    std::string arguments;
    int status;
    std::string out;
    std::string err;
  };
  // Answers that were asked for go to standard output with status 0. Mistakes go to standard error
  // with status 2, and the other stream stays empty.
  const Case cases[] = {
      {"--version", 0, CommandLine::versionText(), ""},
      {"-V", 0, CommandLine::versionText(), ""},
      {"--help", 0, CommandLine::helpText(), ""},
      {"-h", 0, CommandLine::helpText(), ""},
      {"rt.csv --help", 0, CommandLine::helpText(), ""},
      {"--bogus", 2, "", std::string("pelvox: unknown option '--bogus'\n") + kTryHelp},
      {"--bogus rt.csv", 2, "", std::string("pelvox: unknown option '--bogus'\n") + kTryHelp},
      {"a.csv b.csv", 2, "",
       std::string("pelvox: one data file at a time: 'a.csv' and 'b.csv' were given\n") + kTryHelp},
  };
  for (const Case& c : cases) {
    const Run result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, c.out) << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
  }
}

#endif

}  // namespace
