/*
 * Exercises the Platform functions that compose the Windows command line, extend PATH, choose the
 * settings and cache folders, create folders and run R. The tests that depend on environment
 * variables set them through EnvGuard before the call, as the results follow the process's
 * environment. The run tests write a shell script as bin/R in a temporary folder and pass that
 * folder as R's, so they need no installed R.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../rrun/RRunTest.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

TEST(PlatformTest, WindowsCommandLineIsComposedPieceByPiece) {
  // With /S, cmd strips the first quote after /C and the last one on the line, so the quotes
  // around the two paths survive.
  EXPECT_EQ(
      Platform::windowsRCommand("C:/data/study/rt.csv.1.R", "C:/data/study/rt.csv.1.Rout"),
      "cmd /S /C \"R --vanilla <\"C:/data/study/rt.csv.1.R\"> \"C:/data/study/rt.csv.1.Rout\" 2>&1\"\n");
  EXPECT_EQ(Platform::windowsRCommand("", ""), "cmd /S /C \"R --vanilla <\"\"> \"\" 2>&1\"\n");
}

TEST(PlatformTest, EveryPrependPutsTheBinFolderInFrontAgain) {
  EnvGuard path("PATH", std::string("/usr/bin:/bin"));
  Platform::prependRBinToPath("/opt/R");
  EXPECT_STREQ(std::getenv("PATH"), "/opt/R/bin:/usr/bin:/bin");
  // The second call does not look for an entry already there, so PATH grows with each call.
  Platform::prependRBinToPath("/opt/R");
  EXPECT_STREQ(std::getenv("PATH"), "/opt/R/bin:/opt/R/bin:/usr/bin:/bin");
}

TEST(PlatformTest, PrependWithoutPathAddsNoEmptyEntry) {
  // An empty entry in PATH stands for the current folder, so a trailing colon here would let
  // programs be found wherever the process happens to run.
  EnvGuard path("PATH", std::nullopt);
  Platform::prependRBinToPath("/opt/R");
  EXPECT_STREQ(std::getenv("PATH"), "/opt/R/bin");
}

TEST(PlatformTest, SettingsFolderFollowsTheXdgRules) {
  struct Case {
    std::optional<std::string> config;
    std::optional<std::string> home;
    std::string folder;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset and HOME decides; an absolute one needs
  // no HOME. With neither usable, the result is an empty string, not a path relative to the
  // current folder.
  const Case cases[] = {
      {std::string("/cfg"), std::string("/home/u"), "/cfg/Pelvox"},
      {std::nullopt, std::string("/home/u"), "/home/u/.config/Pelvox"},
      {std::string(""), std::string("/home/u"), "/home/u/.config/Pelvox"},
      {std::string("relative/cfg"), std::string("/home/u"), "/home/u/.config/Pelvox"},
      {std::string("/cfg"), std::nullopt, "/cfg/Pelvox"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, std::string(""), ""},
  };
  for (const Case& c : cases) {
    EnvGuard config("XDG_CONFIG_HOME", c.config);
    EnvGuard home("HOME", c.home);
    EXPECT_EQ(Platform::settingsFolder(), c.folder)
        << c.config.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(PlatformTest, CacheFolderFollowsTheXdgRules) {
  struct Case {
    std::optional<std::string> cache;
    std::optional<std::string> home;
    std::string folder;
  };
  // The last part is lower case here but "Pelvox" for the settings, which are different names on a
  // case-sensitive file system.
  const Case cases[] = {
      {std::string("/cache"), std::string("/home/u"), "/cache/pelvox"},
      {std::nullopt, std::string("/home/u"), "/home/u/.cache/pelvox"},
      {std::string("relative/cache"), std::string("/home/u"), "/home/u/.cache/pelvox"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EnvGuard cache("XDG_CACHE_HOME", c.cache);
    EnvGuard home("HOME", c.home);
    EXPECT_EQ(Platform::cacheFolder(), c.folder)
        << c.cache.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(PlatformTest, CreateFolderMakesMissingParentsAndKeepsExistingOnes) {
  const std::string dir = TestFiles::makeTempDir();
  TestFiles::writeFile(dir + "/keep.txt", "x");
  Platform::createFolder(dir + "/a/b/Pelvox");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/a/b/Pelvox"));
  Platform::createFolder(dir);
  EXPECT_EQ(TestFiles::readFile(dir + "/keep.txt"), "x");
  TestFiles::removeAll(dir);
}

// Exit status, signals and redirection of the spawn itself, with a stand-in
// program in place of R; R's own runs are tested with the runner.
TEST(PlatformTest, RunJudgesTheProgramsEnd) {
  EnvGuard path("PATH", std::string("/usr/bin:/bin"));
  struct Case {
    const char* body;
    int status;
  };
  // The result is 0 or 1, not the program's own status: exit 3 gives 1, and so does an end by
  // signal 9, which has no exit status. Only the first body reads its input.
  const Case cases[] = {
      {"cat > /dev/null; exit 0", 0},
      {"exit 1", 1},
      {"exit 3", 1},
      {"kill -9 $$", 1},
  };
  const std::string dir = TestFiles::makeTempDir();
  std::filesystem::create_directories(dir + "/bin");
  TestFiles::writeFile(dir + "/in.R", "x\n");
  for (const Case& c : cases) {
    TestFiles::writeFile(dir + "/bin/R", std::string("#!/bin/sh\n") + c.body + "\n");
    ::chmod((dir + "/bin/R").c_str(), 0755);
    EXPECT_EQ(Platform::runR(dir, dir + "/in.R", dir + "/out.Rout"), c.status) << c.body;
  }
  TestFiles::removeAll(dir);
}

TEST(PlatformTest, RunFeedsTheScriptAndKeepsTheTranscript) {
  EnvGuard path("PATH", std::string("/usr/bin:/bin"));
  const std::string dir = TestFiles::makeTempDir();
  std::filesystem::create_directories(dir + "/bin");
  // One transcript shows the program's path and arguments, then its standard input copied by cat,
  // then that standard error lands in the same file.
  TestFiles::writeFile(dir + "/bin/R", "#!/bin/sh\necho \"$0 $*\"\ncat\necho 'on standard error' >&2\n");
  ::chmod((dir + "/bin/R").c_str(), 0755);
  TestFiles::writeFile(dir + "/in.R", "line one\nline two\n");
  // The comparison of the whole file below fails if a run appends to an old transcript instead of
  // replacing it.
  TestFiles::writeFile(dir + "/out.Rout", "an older and much longer transcript\n");

  EXPECT_EQ(Platform::runR(dir, dir + "/in.R", dir + "/out.Rout"), 0);
  EXPECT_EQ(TestFiles::readFile(dir + "/out.Rout"),
            dir + "/bin/R --vanilla\nline one\nline two\non standard error\n");
  // A script that cannot be read and a transcript that cannot be created give the same 1 as a
  // failed program.
  EXPECT_EQ(Platform::runR(dir, dir + "/missing.R", dir + "/out2.Rout"), 1);
  EXPECT_EQ(Platform::runR(dir, dir + "/in.R", dir + "/no/such/folder/out.Rout"), 1);
  TestFiles::removeAll(dir);
}

}  // namespace
