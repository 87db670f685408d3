#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

class RLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestFiles::resetDataStore();
    m_Dir = TestFiles::makeTempDir();
    m_Home = std::make_unique<EnvGuard>("HOME", m_Dir + "/home");
    m_Config = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", m_Dir + "/config");
  }
  void TearDown() override {
    m_Config.reset();
    m_Home.reset();
    TestFiles::removeAll(m_Dir);
  }

  std::string locationFile() const { return m_Dir + "/config/Pelvox/RDirectoryInfo.txt"; }

  void writeLocationFile(const std::string& content) {
    std::filesystem::create_directories(m_Dir + "/config/Pelvox");
    TestFiles::writeFile(locationFile(), content);
  }

  std::string m_Dir;
  std::unique_ptr<EnvGuard> m_Home, m_Config;
};

TEST_F(RLocationTest, FirstLineOfTheFileDecides) {
  struct Case {
    const char* what;
    std::optional<std::string> content;
    bool known;
    std::string folder;
  };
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
    TestFiles::resetDataStore();
    TestFiles::removeAll(m_Dir + "/config");
    if (c.content) writeLocationFile(*c.content);
    EXPECT_EQ(LMMdata::getRDirectory(), c.known);
    EXPECT_EQ(LMMdata::m_RDirectory, c.folder);
    EXPECT_EQ(LMMdata::m_RDirectoryInfoName, locationFile());
  }
}

TEST_F(RLocationTest, SetWritesOneLineAndCreatesTheFolder) {
  writeLocationFile("/old/R\nmore\nlines\n");
  LMMdata::setRDirectory("C:\\Program Files\\R\\R-3.1.2");
  EXPECT_EQ(TestFiles::readFile(locationFile()), "C:\\Program Files\\R\\R-3.1.2\n");

  TestFiles::removeAll(m_Dir + "/config");
  LMMdata::setRDirectory("/usr/lib/R");
  EXPECT_EQ(TestFiles::readFile(locationFile()), "/usr/lib/R\n");
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "/usr/lib/R");
}

TEST_F(RLocationTest, WithoutXdgTheFileLiesBelowHome) {
  EnvGuard config("XDG_CONFIG_HOME", std::nullopt);
  LMMdata::setRDirectory("/usr/lib/R");
  EXPECT_EQ(TestFiles::readFile(m_Dir + "/home/.config/Pelvox/RDirectoryInfo.txt"), "/usr/lib/R\n");
}

TEST_F(RLocationTest, KnownFolderOutlivesTheFile) {
  writeLocationFile("/opt/R\n");
  ASSERT_TRUE(LMMdata::getRDirectory());
  TestFiles::removeAll(locationFile());
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "/opt/R");
  writeLocationFile("/elsewhere/R\n");
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "/opt/R");
}

TEST_F(RLocationTest, UnknownProfileKeepsTheFolderForThisRunOnly) {
  EnvGuard config("XDG_CONFIG_HOME", std::nullopt);
  EnvGuard home("HOME", std::nullopt);
  EXPECT_FALSE(LMMdata::getRDirectory());
  EXPECT_EQ(LMMdata::m_RDirectory, "_NOT_SET_");
  LMMdata::setRDirectory("/usr/lib/R");
  EXPECT_EQ(LMMdata::m_RDirectoryInfoName, "_FileName_NOT_SET_");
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
  const char* expected = std::getenv("PELVOX_EXPECTED_R_FOLDER");
  const char* mark = std::getenv("PELVOX_SECOND_PROCESS_MARK");
  if (!expected || !mark) GTEST_SKIP() << "only run as the second process";
  TestFiles::resetDataStore();
  ASSERT_TRUE(LMMdata::getRDirectory());
  ASSERT_EQ(LMMdata::m_RDirectory, expected);
  TestFiles::writeFile(mark, "read");
}

TEST_F(RLocationTest, FolderSetIsReadBackByASecondProcess) {
  const std::string folder = "/opt/R with blanks/R-4.2.2";
  const std::string mark = m_Dir + "/second-process-ran";
  LMMdata::setRDirectory(folder);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("PELVOX_EXPECTED_R_FOLDER", folder.c_str(), 1);
    setenv("PELVOX_SECOND_PROCESS_MARK", mark.c_str(), 1);
    execl("/proc/self/exe", "pelvox_core_tests", "--gtest_filter=RLocationSecondProcess.ReadsTheFolder",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(TestFiles::readFile(mark), "read");
}

TEST_F(RLocationTest, RunOptionsAreStored) {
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
