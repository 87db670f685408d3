/*
 * Runs Platform::createNewFile in a temporary folder against a free name, a taken one and a
 * missing parent folder.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/TestFiles.h"

namespace {

TEST(PlatformFilesTest, ANewFileIsCreatedOnlyWhenNothingOfItsNameIsThere) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string path = dir + "/rt.csv.1.R";
  EXPECT_EQ(Platform::createNewFile(path), Platform::NewFile::Created);
  EXPECT_TRUE(TestFiles::exists(path));
  EXPECT_EQ(TestFiles::readFile(path), "");
  // The content tells this file from a newly created one, so a second call that emptied it would
  // fail the read below.
  TestFiles::writeFile(path, "kept");
  EXPECT_EQ(Platform::createNewFile(path), Platform::NewFile::Taken);
  EXPECT_EQ(TestFiles::readFile(path), "kept");
  Platform::createFolder(dir + "/folder");
  EXPECT_EQ(Platform::createNewFile(dir + "/folder"), Platform::NewFile::Taken);
  EXPECT_EQ(Platform::createNewFile(dir + "/no such folder/rt.csv.1.R"), Platform::NewFile::Failed);
  TestFiles::removeAll(dir);
}

}  // namespace
