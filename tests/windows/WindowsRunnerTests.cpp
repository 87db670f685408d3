// The Windows runner and R's location on Windows, under Wine: R is started
// as Rterm.exe with CreateProcessW, the script as its standard input and the
// transcript as its standard output and error. The R folder's Rterm.exe is
// the stand-in that runs the real (Linux) R, so these runs are R's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cli/CommandLine.h"
#include "platform/Platform.h"
#include "platform/PreparedR.h"
#include "rrun/RRunTest.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using RRunTest::EnvGuard;

// The stand-in R copied into a folder whose name has spaces, quotes or
// letters beyond ASCII, as users' folders do.
std::string rFolderIn(const std::string& parent, const std::string& name) {
  // The names are read as UTF-8 whatever the code page. A name may hold a backslash and then makes
  // nested folders. copy_file throws when the target exists, so a test can use a name once per
  // parent folder.
  const fs::path folder = fs::u8path(parent) / fs::u8path(name);
  fs::create_directories(folder / "bin" / "x64");
  fs::copy_file(fs::u8path(Platform::rProgram(RRunTest::kRFolder)), folder / "bin" / "x64" / "Rterm.exe");
  return folder.u8string();
}

TEST(WindowsRunnerTest, RunsRtermFromTheChosenFolder) {
  // Only the text of the path is compared; no such folder has to exist.
  EXPECT_EQ(Platform::rProgram("C:\\Program Files\\R\\R-4.3.2"),
            "C:\\Program Files\\R\\R-4.3.2\\bin\\x64\\Rterm.exe");
}

// 65001 is UTF-8. The tests hand UTF-8 names to narrow calls such as the std::ofstream in
// TestFiles::writeFile, which under another code page would name a different file.
TEST(WindowsRunnerTest, ActiveCodePageIsUtf8ByTheManifest) { EXPECT_EQ(GetACP(), 65001u); }

struct RunCase {
  const char* name;
  const char* folder;  // of the R installation and of the script
  const char* script;
  // What runR must return, which differs from R's own status: q(status = 3) is expected as 1.
  int status;
  const char* inTranscript;
};

// The "e" after \xA9 is written \x65 because a hex escape takes in every hex digit that follows,
// and "e" is one. "answer 42" stands in none of the scripts, so finding it shows that R computed 6
// * 7 and did not merely echo its input. The ExitStatus script prints nothing, so there the echoed
// line itself is looked for.
const RunCase kRunCases[] = {
    {"Success", "plain", "x <- 6 * 7\ncat('answer', x, '\\n')\n", 0, "answer 42"},
    {"FailingScript", "plain", "cat('before\\n')\nstop('deliberate failure')\ncat('after\\n')\n", 1,
     "deliberate failure"},
    {"ExitStatus", "plain", "q(status = 3)\n", 1, "q(status = 3)"},
    {"Spaces", "My Data Folder", "cat('answer', 6 * 7, '\\n')\n", 0, "answer 42"},
    {"QuotesAndBrackets", "Zo\xC3\xAB's data (copy) & more", "cat('answer', 6 * 7, '\\n')\n", 0, "answer 42"},
    {"NonAscii", "Zo\xC3\xAB\\Donn\xC3\xA9\x65s \xE6\x97\xA5\xE6\x9C\xAC", "cat('answer', 6 * 7, '\\n')\n", 0,
     "answer 42"},
};

class WindowsRunnerRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(WindowsRunnerRun, RealRGivesItsStatusAndTranscript) {
  const RunCase& c = GetParam();
  const std::string dir = TestFiles::makeTempDir();
  const std::string rFolder = rFolderIn(dir, c.folder);
  const std::string script = rFolder + "\\run.R";
  const std::string transcript = rFolder + "\\run.Rout";
  TestFiles::writeFile(script, c.script);
  // An earlier transcript is put in place so that a run which wrote over its start without
  // emptying it would leave "older" behind.
  TestFiles::writeFile(transcript, "an older and much longer transcript\n");

  EXPECT_EQ(Platform::runR(rFolder, script, transcript), c.status);
  const std::string text = TestFiles::readFile(transcript);
  EXPECT_NE(text.find(c.inTranscript), std::string::npos) << text;
  EXPECT_EQ(text.find("older"), std::string::npos) << text;
  // Matters for FailingScript: R must stop at stop(), so neither the echo nor the output of the
  // third line may appear.
  EXPECT_EQ(text.find("after"), std::string::npos) << text;
  TestFiles::removeAll(dir);
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsRunnerRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsRunnerTest, RScriptWritesItsFilesWhereTheWindowsPathSays) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string rFolder = rFolderIn(dir, "Zo\xC3\xAB");
  const std::string result = rFolder + "\\r\xC3\xA9sultat.txt";
  // R gets the path from pathForR because a backslash in an R string starts an escape. The same
  // file is read back below under its Windows spelling.
  TestFiles::writeFile(rFolder + "\\run.R",
                       "writeLines(format(sum(1:10)), '" + Platform::pathForR(result) + "')\n");
  EXPECT_EQ(Platform::runR(rFolder, rFolder + "\\run.R", rFolder + "\\run.Rout"), 0);
  EXPECT_EQ(TestFiles::readFile(result), "55\n");
  TestFiles::removeAll(dir);
}

TEST(WindowsRunnerTest, MissingRScriptOrTranscriptFolderFails) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string rFolder = rFolderIn(dir, "R");
  TestFiles::writeFile(dir + "\\in.R", "cat(1)\n");
  // Each of the three runs lacks one thing: the R folder, the script, then the transcript's
  // folder.
  EXPECT_EQ(Platform::runR(dir + "\\no R here", dir + "\\in.R", dir + "\\out.Rout"), 1);
  // Checked before the next run, which names the same transcript and might create it.
  EXPECT_FALSE(TestFiles::exists(dir + "\\out.Rout"));
  EXPECT_EQ(Platform::runR(rFolder, dir + "\\missing.R", dir + "\\out.Rout"), 1);
  EXPECT_EQ(Platform::runR(rFolder, dir + "\\in.R", dir + "\\no\\such\\folder\\out.Rout"), 1);
  TestFiles::removeAll(dir);
}

TEST(WindowsRunnerTest, EveryRunPutsTheBinFolderInFrontOfPath) {
  EnvGuard path("Path", std::string("C:\\windows\\system32"));
  Platform::prependRBinToPath("C:\\R\\R-3.1.2");
  // The second call is meant to add the folder again: an entry already in front is not recognised
  // and skipped.
  Platform::prependRBinToPath("C:\\R\\R-3.1.2");
  wchar_t value[256];
  // Read from the process's Windows environment, which is what a started child inherits. The
  // expected text has 53 characters, well within the buffer.
  GetEnvironmentVariableW(L"Path", value, 256);
  EXPECT_EQ(std::wstring(value), L"C:\\R\\R-3.1.2\\bin;C:\\R\\R-3.1.2\\bin;C:\\windows\\system32");
}

TEST(WindowsRunnerTest, SettingsFolderIsBelowTheProfile) {
  {
    // The braces end this guard before the next one takes the same variable.
    EnvGuard profile("USERPROFILE", std::string("C:\\Users\\Zo\xC3\xAB"));
    EXPECT_EQ(Platform::settingsFolder(), "C:\\Users\\Zo\xC3\xAB\\Pelvox");
  }
  // Without a profile the settings folder is expected to be empty, not a path relative to the
  // current folder.
  EnvGuard profile("USERPROFILE", std::nullopt);
  EXPECT_EQ(Platform::settingsFolder(), "");
}

TEST(WindowsPathsTest, DataFileNamedBeyondAsciiIsFoundFromTheCommandLine) {
  const std::string dir = TestFiles::makeTempDir();
  // Quote, brackets, ampersand, dollar and semicolon all mean something to a shell; here they must
  // stay plain parts of a name.
  const std::string folder = dir + "/Zo\xC3\xAB's Donn\xC3\xA9\x65s (1) & $(x); y";
  fs::create_directories(fs::u8path(folder));
  const std::string data = folder + "/r\xC3\xA9sultats.csv";
  TestFiles::writeFile(data, "rt,subject\n1,2\n");
  // An empty title means that nothing is wrong with the file.
  EXPECT_EQ(CommandLine::startFileProblem(data).title, "");
  EXPECT_EQ(CommandLine::startFileProblem(folder).title, "Not a data file");
  EXPECT_EQ(CommandLine::startFileProblem(folder + "/absent.csv").title, "File not found");
  // Compared as paths, not as text, because Windows paths are equal whether their separators are
  // "/" or "\\".
  EXPECT_EQ(Platform::filePath(CommandLine::fullPath(data)), fs::u8path(data));
  TestFiles::removeAll(dir);
}

// The prepared R on Windows: Rterm.exe on two pipes, lme4 loaded and warmed
// up before the script comes.
TEST(WindowsPreparedRTest, RunsOneScriptWithLme4AlreadyAttached) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string rFolder = rFolderIn(dir, "Zo\xC3\xAB");
  std::unique_ptr<PreparedR> r = PreparedR::start(rFolder, "settings");
  ASSERT_NE(nullptr, r);
  EXPECT_TRUE(r->fits(rFolder, "settings"));
  // The 200000 characters are far more than a pipe usually buffers, so R would block if its output
  // were not read while it runs. strrep keeps the long text out of the script, so an echo of the
  // line cannot satisfy the check.
  TestFiles::writeFile(rFolder + "/run.R",
                       "cat('attached:', 'package:lme4' %in% search(), '\\n')\n"
                       "cat(strrep('x', 200000), '\\n')\nq(status = 0)\n");
  EXPECT_EQ(r->run(rFolder + "/run.R", rFolder + "/run.Rout"), 0);
  const std::string transcript = TestFiles::readFile(rFolder + "/run.Rout");
  // A failure shows the first 2000 characters, not the whole long transcript.
  EXPECT_NE(transcript.find("attached: TRUE"), std::string::npos) << transcript.substr(0, 2000);
  EXPECT_NE(transcript.find(std::string(200000, 'x')), std::string::npos);
  // Neither this word nor "sleepstudy", a data set of lme4, is in the script, so either one would
  // have come from the time before it.
  EXPECT_EQ(transcript.find("PELVOX-READY"), std::string::npos);
  EXPECT_EQ(transcript.find("sleepstudy"), std::string::npos);
  // A prepared R serves one script; a second run must be refused with kNotUsable.
  EXPECT_EQ(r->run(rFolder + "/run.R", rFolder + "/again.Rout"), PreparedR::kNotUsable);
  TestFiles::removeAll(dir);
}

// Kept after a script that ran to its end, Rterm.exe runs the next one with
// nothing of the first left, until its limit wears it out.
TEST(WindowsPreparedRTest, KeptRRunsTheNextScriptFreshUntilItsLimit) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string rFolder = rFolderIn(dir, "R");
  std::unique_ptr<PreparedR> r = PreparedR::start(rFolder, "", KeptRLimits{2});
  ASSERT_NE(nullptr, r);
  TestFiles::writeFile(rFolder + "/first.R",
                       "x <- 1\noptions(pelvoxOwn = TRUE)\nset.seed(1)\nlibrary(splines)\n"
                       "cat(strrep('y', 100000), '\\n')\n");
  TestFiles::writeFile(rFolder + "/second.R",
                       "cat('left:', exists('x'), is.null(getOption('pelvoxOwn')), exists('.Random.seed'),"
                       " 'package:splines' %in% search(), '\\n')\n");
  ASSERT_EQ(r->run(rFolder + "/first.R", rFolder + "/first.Rout"), 0);
  EXPECT_NE(TestFiles::readFile(rFolder + "/first.Rout").find(std::string(100000, 'y')), std::string::npos);
  EXPECT_TRUE(r->alive());
  const int pid = r->pid();
  ASSERT_EQ(r->run(rFolder + "/second.R", rFolder + "/second.Rout"), 0);
  const std::string second = TestFiles::readFile(rFolder + "/second.Rout");
  EXPECT_NE(second.find("left: FALSE TRUE FALSE FALSE"), std::string::npos) << second;
  EXPECT_EQ(second.find("PELVOX-READY"), std::string::npos) << second;
  EXPECT_EQ(r->pid(), pid);
  EXPECT_FALSE(r->alive()) << "worn out after two scripts";
  EXPECT_EQ(r->run(rFolder + "/second.R", rFolder + "/third.Rout"), PreparedR::kNotUsable);
  r.reset();
  TestFiles::removeAll(dir);
}

TEST(WindowsPreparedRTest, FailingScriptIsAFailedRunAndNoRIsNone) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string rFolder = rFolderIn(dir, "R");
  // A folder without R gives null at the start, before there is any run to fail.
  EXPECT_EQ(nullptr, PreparedR::start(dir + "/no R here", ""));
  std::unique_ptr<PreparedR> r = PreparedR::start(rFolder, "");
  ASSERT_NE(nullptr, r);
  TestFiles::writeFile(rFolder + "/run.R", "stop('deliberate failure')\n");
  EXPECT_EQ(r->run(rFolder + "/run.R", rFolder + "/run.Rout"), 1);
  EXPECT_NE(TestFiles::readFile(rFolder + "/run.Rout").find("deliberate failure"), std::string::npos);
  // One left unused is ended with its owner.
  std::unique_ptr<PreparedR> unused = PreparedR::start(rFolder, "");
  ASSERT_NE(nullptr, unused);
  EXPECT_TRUE(unused->alive());
  // Ended before the folder is removed, since Windows does not delete the file of a running
  // program.
  unused.reset();
  TestFiles::removeAll(dir);
}

// A run cancelled while R runs: Rterm.exe (here the stand-in, in its job)
// is ended and the run gives Platform::kCancelled, for a cold start and for
// the prepared R. The script writes a file once it runs, then keeps writing,
// so that the Linux R behind the stand-in ends too once its output is gone.
TEST(WindowsRunnerTest, CancelledRunEndsRtermAndSaysSo) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string rFolder = rFolderIn(dir, "R");
  const std::string started = rFolder + "/started.txt";
  const std::string script = rFolder + "/long.R";
  // The loop has no end of its own, so the run returns only if the cancelling works.
  TestFiles::writeFile(script, "writeLines('yes', '" + Platform::pathForR(started) +
                                   "')\nrepeat { cat('.\\n'); flush(stdout()); Sys.sleep(0.05) }\n");
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared R" : "cold start");
    // Without this the file from the cold start would cancel the prepared run before its script
    // began.
    fs::remove(fs::u8path(started));
    // The callback needs the object that is being built from it, so it reaches it through this
    // pointer, set right after. The file is absent until the script runs, so an earlier call would
    // not touch the null pointer.
    Platform::WhileWaiting* waiting = nullptr;
    // Neither run is given the watch as an argument: it works by being alive, so it must be made
    // before the run and outlast it.
    Platform::WhileWaiting watch([&] {
      if (fs::exists(fs::u8path(started))) waiting->cancel();
    });
    waiting = &watch;
    if (prepared) {
      std::unique_ptr<PreparedR> r = PreparedR::start(rFolder, "");
      ASSERT_NE(nullptr, r);
      EXPECT_EQ(r->run(script, rFolder + "/prepared.Rout"), Platform::kCancelled);
      EXPECT_FALSE(r->alive());
      // Null usually means that the process is gone already. An ended process can still be opened
      // while another handle to it exists, so the wait of 0 ms then tells whether it has ended.
      const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(r->pid()));
      if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "Rterm.exe still runs";
        CloseHandle(process);
      }
    } else {
      EXPECT_EQ(Platform::runR(rFolder, script, rFolder + "/cold.Rout"), Platform::kCancelled);
    }
    EXPECT_TRUE(watch.cancelled());
  }
  TestFiles::removeAll(dir);
}

// Rterm.exe ended from outside while it runs, as TerminateProcess ends a
// process with an exception status: the run is a failed one that says how R
// was ended, never one of an R that could not be started.
TEST(WindowsRunnerTest, RtermEndedWithAnExceptionStatusSaysSo) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string rFolder = rFolderIn(dir, "R");
  const std::string started = rFolder + "/started.txt";
  const std::string script = rFolder + "/long.R";
  TestFiles::writeFile(script, "writeLines('yes', '" + Platform::pathForR(started) +
                                   "')\nrepeat { cat('.\\n'); flush(stdout()); Sys.sleep(0.05) }\n");
  std::unique_ptr<PreparedR> r = PreparedR::start(rFolder, "");
  ASSERT_NE(nullptr, r);
  bool ended = false;
  Platform::WhileWaiting watch([&] {
    if (ended || !fs::exists(fs::u8path(started))) return;
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(r->pid()));
    ASSERT_NE(process, nullptr);
    ended = TerminateProcess(process, 0xC0000005) != 0;
    CloseHandle(process);
  });
  const Platform::RunStatus status = r->run(script, rFolder + "/ended.Rout");
  EXPECT_TRUE(ended);
  EXPECT_EQ(status.status, 1);
  EXPECT_EQ(status.abnormalEnd, 0xC0000005u);
  EXPECT_EQ(Platform::abnormalEndText(status.abnormalEnd),
            "exception status 0xC0000005, an invalid memory access");
  TestFiles::removeAll(dir);
}

// R's location as Windows installs record it. The cases write and delete
// the registry's R-core entries, so they run only under Wine, in the test's
// own Wine prefix, never on a Windows whose R they would unregister.
bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Every case starts with no R recorded under either registry root and with an empty folder of its
// own, which the cases pass off as Program Files through ProgramW6432.
class WindowsRLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp here, before m_Dir is set and before anything is deleted.
    if (!underWine()) GTEST_SKIP() << "changes the registry's R entries: runs under Wine only";
    m_Dir = TestFiles::makeTempDir();
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
  }
  void TearDown() override {
    // TearDown runs even after a skip. The empty m_Dir marks that case and keeps the deletions
    // below from a real Windows registry.
    if (m_Dir.empty()) return;
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
    TestFiles::removeAll(m_Dir);
  }
  static void record(HKEY root, const std::wstring& folder) {
    // The size is in bytes and includes the closing zero: 10 characters give 22. The call creates
    // the key when it is absent.
    RegSetKeyValueW(root, kKey, L"InstallPath", REG_SZ, folder.c_str(),
                    static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  }
  void installIn(const std::string& name) {
    // The folder stays empty, without an Rterm.exe, so the guess is tested on names alone.
    fs::create_directories(fs::u8path(m_Dir) / "R" / fs::u8path(name));
  }

  static constexpr const wchar_t* kKey = L"SOFTWARE\\R-core\\R";
  std::string m_Dir;
};

TEST_F(WindowsRLocationTest, HighestVersionInProgramFilesWithoutARecord) {
  EnvGuard w6432("ProgramW6432", m_Dir);
  // As text "R-4.9.1" sorts after "R-4.10.0", so the parts must be compared as numbers. The two
  // names without a version must not win either.
  for (const char* name : {"R-3.6.3", "R-4.10.0", "R-4.9.1", "Rtools", "R-devel"}) installIn(name);
  EXPECT_EQ(Platform::guessedRFolder(), m_Dir + "\\R\\R-4.10.0");
}

TEST_F(WindowsRLocationTest, RecordedFolderComesFirst) {
  EnvGuard w6432("ProgramW6432", m_Dir);
  installIn("R-4.3.2");
  // The recorded folder need not exist, and it wins although the installed 4.3.2 is newer.
  record(HKEY_CURRENT_USER, L"D:\\Users\\Zo\u00eb\\R\\R-4.1.0");
  EXPECT_EQ(Platform::guessedRFolder(), "D:\\Users\\Zo\xC3\xAB\\R\\R-4.1.0");
  // Added while the user's record is still there, to show that the machine's record goes first.
  record(HKEY_LOCAL_MACHINE, L"C:\\Program Files\\R\\R-4.2.0");
  EXPECT_EQ(Platform::guessedRFolder(), "C:\\Program Files\\R\\R-4.2.0");
}

TEST_F(WindowsRLocationTest, NoRAnywhereOffersTheUsualFolder) {
  EnvGuard w6432("ProgramW6432", m_Dir);
  // With no record and no R folder below m_Dir, the answer is a fixed path that need not exist.
  EXPECT_EQ(Platform::guessedRFolder(), "C:\\Program Files\\R\\R-3.1.2");
}

}  // namespace
