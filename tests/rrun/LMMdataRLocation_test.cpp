/*
 * Checks where the folder of R is stored, how it is read back and when it is remembered.
 * setRDirectory() keeps the folder in static memory and writes it as one line to a file below the
 * user's configuration folder; getRDirectory() turns to that file only while no folder is known.
 * The tests therefore reset the store, or start a second process, wherever the file itself has to
 * be read. Environment variables point to a temporary folder, which decides the path of the file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "support/TestFiles.h"
#include "support/TestProcess.h"

namespace {

using RRunTest::EnvGuard;

// The user's folders in the test's own temporary folder: HOME and
// XDG_CONFIG_HOME, or on Windows the profile folder (USERPROFILE), which
// exists on every Windows and is named here beyond ASCII, as "Zoë".
class RLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder remembered from an earlier test would be returned without a look at the file.
    TestFiles::resetDataStore();
    m_Dir = TestFiles::makeTempDir();
#ifdef _WIN32
    std::filesystem::create_directories(Platform::filePath(profile()));
    m_Home = std::make_unique<EnvGuard>("USERPROFILE", profile());
#else
    // Neither folder is created here, so a test that calls setRDirectory() first also shows that
    // missing folders are made.
    m_Home = std::make_unique<EnvGuard>("HOME", m_Dir + "/home");
    m_Config = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", m_Dir + "/config");
#endif
  }
  void TearDown() override {
    // The guards go in the reverse order of their making. On Windows m_Config was never filled,
    // and resetting an empty pointer does nothing.
    m_Config.reset();
    m_Home.reset();
    TestFiles::removeAll(m_Dir);
  }

#ifdef _WIN32
  // The separators are converted because the tests compare the location file's path as text, and a
  // mix of both slashes would not match.
  std::string profile() const { return windowsPath(m_Dir) + "\\Zo\xC3\xAB"; }
  std::string settingsFolder() const { return profile() + "\\Pelvox"; }
  // What a case removes to start again without the file: the settings
  // folder, as the profile folder always exists.
  std::string configFolder() const { return settingsFolder(); }
  std::string locationFile() const { return settingsFolder() + "\\RDirectoryInfo.txt"; }
  static std::string windowsPath(std::string path) {
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
#else
  std::string settingsFolder() const { return m_Dir + "/config/Pelvox"; }
  // One level above the settings folder, so that removing it leaves both levels to be created
  // again.
  std::string configFolder() const { return m_Dir + "/config"; }
  std::string locationFile() const { return m_Dir + "/config/Pelvox/RDirectoryInfo.txt"; }
#endif

  void writeLocationFile(const std::string& content) {
    // Folders that already exist are no error here, so a test may write the file more than once.
    std::filesystem::create_directories(Platform::filePath(settingsFolder()));
    TestFiles::writeFile(locationFile(), content);
  }

  std::string m_Dir;
  std::unique_ptr<EnvGuard> m_Home, m_Config;
};

TEST_F(RLocationTest, FirstLineOfTheFileDecides) {
  struct Case {
    const char* what;
    // No value means that there is no file at all, which differs from an empty string: a file
    // without content.
    std::optional<std::string> content;
    bool known;
    std::string folder;
  };
  // An empty first line counts as a known folder with an empty name, and the path on the second
  // line is ignored; a file with no line at all counts as not set.
  const Case cases[] = {
      {"no file", std::nullopt, false, "_NOT_SET_"},
      {"empty file", std::string(""), false, "_NOT_SET_"},
      {"not set", std::string("_NOT_SET_\n"), false, "_NOT_SET_"},
      {"empty first line", std::string("\n/usr/lib/R\n"), true, ""},
      {"a folder", std::string("/opt/R-4.2\nignored\n"), true, "/opt/R-4.2"},
      {"without line end", std::string("C:\\Program Files\\R\\R-3.1.2"), true,
       "C:\\Program Files\\R\\R-3.1.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this reset the folder found in one case would answer for the next one.
    TestFiles::resetDataStore();
    TestFiles::removeAll(configFolder());
    if (c.content) writeLocationFile(*c.content);
    EXPECT_EQ(LMMdata::getRDirectory(), c.known);
    EXPECT_EQ(LMMdata::m_RDirectory, c.folder);
    EXPECT_EQ(LMMdata::m_RDirectoryInfoName, locationFile());
  }
}

TEST_F(RLocationTest, SetWritesOneLineAndCreatesTheFolder) {
  // Three lines are there beforehand, so an exact match with one line shows that the old content
  // is replaced, not added to.
  writeLocationFile("/old/R\nmore\nlines\n");
  LMMdata::setRDirectory("C:\\Program Files\\R\\R-3.1.2");
  EXPECT_EQ(TestFiles::readText(locationFile()), "C:\\Program Files\\R\\R-3.1.2\n");

  TestFiles::removeAll(configFolder());
  LMMdata::setRDirectory("/usr/lib/R");
  EXPECT_EQ(TestFiles::readText(locationFile()), "/usr/lib/R\n");
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "/usr/lib/R");
}

TEST_F(RLocationTest, WithoutXdgTheFileLiesBelowHome) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no XDG folders: the file lies below the profile folder";
#endif
  // This guard ends with the test body, before TearDown releases the fixture's guard for the same
  // variable.
  EnvGuard config("XDG_CONFIG_HOME", std::nullopt);
  LMMdata::setRDirectory("/usr/lib/R");
  EXPECT_EQ(TestFiles::readText(m_Dir + "/home/.config/Pelvox/RDirectoryInfo.txt"), "/usr/lib/R\n");
}

TEST_F(RLocationTest, KnownFolderOutlivesTheFile) {
  writeLocationFile("/opt/R\n");
  ASSERT_TRUE(LMMdata::getRDirectory());
  TestFiles::removeAll(locationFile());
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "/opt/R");
  // A different folder in the file shows that memory wins: the answer stays /opt/R although the
  // file now says /elsewhere/R.
  writeLocationFile("/elsewhere/R\n");
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "/opt/R");
}

TEST_F(RLocationTest, UnknownProfileKeepsTheFolderForThisRunOnly) {
#ifdef _WIN32
  EnvGuard home("USERPROFILE", std::nullopt);
#else
  EnvGuard config("XDG_CONFIG_HOME", std::nullopt);
  EnvGuard home("HOME", std::nullopt);
#endif
  EXPECT_FALSE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "_NOT_SET_");
  LMMdata::setRDirectory("/usr/lib/R");
  EXPECT_EQ(LMMdata::m_RDirectoryInfoName, "_FileName_NOT_SET_");
  // The placeholder must not be taken for a relative file name, which would leave a file in the
  // working directory.
  EXPECT_FALSE(TestFiles::exists("_FileName_NOT_SET_"));
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "/usr/lib/R");
}

TEST_F(RLocationTest, UnwritableFileKeepsTheFolderForThisRun) {
  // A folder where the file should be: it cannot be opened for writing.
  std::filesystem::create_directories(locationFile());
  LMMdata::setRDirectory("/usr/lib/R");
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "/usr/lib/R");
}

// Run by the test below in a second process, with the environment it was
// given: reads the folder as a fresh start of the program does, and leaves a
// mark that it ran.
TEST(RLocationSecondProcess, ReadsTheFolder) {
  // In an ordinary run of all tests these variables are not set and the test skips itself.
  const char* expected = std::getenv("PELVOX_EXPECTED_R_FOLDER");
  const char* mark = std::getenv("PELVOX_SECOND_PROCESS_MARK");
  if (!expected || !mark) GTEST_SKIP() << "only run as the second process";
  TestFiles::resetDataStore();
  ASSERT_TRUE(LMMdata::getRDirectory());
  ASSERT_EQ(LMMdata::m_RDirectory, expected);
  // Written last: a failed assertion above returns early and leaves no mark.
  TestFiles::writeFile(mark, "read");
}

TEST_F(RLocationTest, FolderSetIsReadBackByASecondProcess) {
#ifdef _WIN32
  const std::string folder = "C:\\Users\\Zo\xC3\xAB\\R with blanks\\R-4.2.2";
#else
  const std::string folder = "/opt/R with blanks/R-4.2.2";
#endif
  const std::string mark = m_Dir + "/second-process-ran";
  LMMdata::setRDirectory(folder);

  // Starts this same test program with a filter for the one test above; a new process has nothing
  // in memory, so the folder can only come from the file.
  const std::optional<int> status = TestProcess::runThisProgram(
      {"--gtest_filter=RLocationSecondProcess.ReadsTheFolder"},
      {{"PELVOX_EXPECTED_R_FOLDER", folder}, {"PELVOX_SECOND_PROCESS_MARK", mark}});
  // Has to be fatal, as the next line reads the value.
  ASSERT_TRUE(status.has_value()) << "the second process did not start or did not exit";
  EXPECT_EQ(*status, 0);
  // Exit status 0 is not enough, because a skipped test also ends with 0; the mark shows that the
  // folder was really read and compared.
  EXPECT_EQ(TestFiles::readFile(mark), "read");
}

TEST_F(RLocationTest, RunOptionsAreStored) {
  // Both values are tried, so a setter that ignored its argument would fail one of the two rounds.
  LMMdata::setOffLine(true);
  LMMdata::setCreateUserLibrary(true);
  EXPECT_TRUE(LMMdata::m_WorkOffline);
  EXPECT_TRUE(LMMdata::m_CreateUserLibrary);
  LMMdata::setOffLine(false);
  LMMdata::setCreateUserLibrary(false);
  EXPECT_FALSE(LMMdata::m_WorkOffline);
  EXPECT_FALSE(LMMdata::m_CreateUserLibrary);
}

}  // namespace
