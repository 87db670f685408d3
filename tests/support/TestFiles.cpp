/*
 * Gives tests temporary folders and whole-file reading and writing, and puts the members of
 * LMMdata back when resetDataStore() is called. Making a folder or writing a file throws on
 * failure, while reading and removing stay silent. The reset runs a list of closures, each holding
 * a reference to a member and a copy of its value; a GoogleTest environment builds that list
 * before the first test, so the copies are start-up values.
 */
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "data/LMMdata.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace TestFiles {

std::string makeTempDir() {
  const std::string folder = Platform::makeTemporaryFolder("pelvox-test-");
  // An empty name must not get through: joined with "/slurm.conf" it would point at the root of
  // the file system.
  if (folder.empty()) throw std::runtime_error("cannot make a temporary folder");
  // With forward slashes on Windows too (which Windows takes as well), so
  // that the tests' paths joined with "/" read the same on every system.
  return Platform::pathForR(folder);
}

void writeFile(const std::string& path, const std::string& content) {
  // Binary mode writes "\n" unchanged on every system. A failed open leaves the stream failed, so
  // the check below covers it too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // An unreadable file inserts nothing, so it looks the same as an empty one; exists() can tell a
  // missing file apart.
  text << in.rdbuf();
  return text.str();
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) { return fs::exists(path); }

void removeAll(const std::string& path) {
  // With an error code, remove_all reports a failure there instead of throwing, which matters to
  // callers such as destructors.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

namespace {

// Puts one member back to the value it had when the store was taken.
template <typename T>
std::function<void()> keep(T& member) {
  // The copy stays in the closure, so it can be put back any number of times: a member that was
  // 1000 when captured and is 50 after a test becomes 1000 again.
  return [&member, value = member] { member = value; };
}

// The members the program changes while it runs, each kept as it was at
// start-up: taken once, before the first test, when nothing has run yet.
const std::vector<std::function<void()>>& startUpValues() {
  // Built by the first call and shared by later ones. A member that is not listed keeps what one
  // test left in it for the next, so one that the program starts to change has to be added here.
  static const std::vector<std::function<void()>> values = {keep(LMMdata::m_InputFilePath),
                                                            keep(LMMdata::m_VirgulePath),
                                                            keep(LMMdata::m_ColumnTitleVec),
                                                            keep(LMMdata::m_RandomNames),
                                                            keep(LMMdata::m_MaxLengthFactorName),
                                                            keep(LMMdata::m_Separator),
                                                            keep(LMMdata::m_FileEncoding),
                                                            keep(LMMdata::m_iDependent),
                                                            keep(LMMdata::m_iParticipant),
                                                            keep(LMMdata::m_ChosenModels),
                                                            keep(LMMdata::m_iRandom),
                                                            keep(LMMdata::m_iContinuous),
                                                            keep(LMMdata::m_ResponseKind),
                                                            keep(LMMdata::m_Link),
                                                            keep(LMMdata::m_iTrials),
                                                            keep(LMMdata::m_NVariables),
                                                            keep(LMMdata::m_WorkOffline),
                                                            keep(LMMdata::m_CreateUserLibrary),
                                                            keep(LMMdata::m_SmallSampleTest),
                                                            keep(LMMdata::m_BootstrapSimulations),
                                                            keep(LMMdata::m_ImageResolution),
                                                            keep(LMMdata::m_BootstrapWorkers),
                                                            keep(LMMdata::m_AnyWarnings),
                                                            keep(LMMdata::m_IComparison),
                                                            keep(LMMdata::m_LastErrorR),
                                                            keep(LMMdata::m_LastAbnormalEnd),
                                                            keep(LMMdata::m_LastInputWritten),
                                                            keep(LMMdata::m_RDirectoryInfoName),
                                                            keep(LMMdata::m_RDirectory),
                                                            keep(LMMdata::m_FirstColumnRowNames)};
  return values;
}

class TakeStartUpValues : public testing::Environment {
 public:
  // Called only to build the list. Were the first call a reset after some test, the values that
  // test had changed would be kept as the start-up ones.
  void SetUp() override { startUpValues(); }
};

// Initialised before main, so the environment is registered by the time the tests run.
[[maybe_unused]] testing::Environment* const kTakeStartUpValues =
    testing::AddGlobalTestEnvironment(std::make_unique<TakeStartUpValues>().release());  // gtest owns it

}  // namespace

void resetDataStore() {
  for (const std::function<void()>& restore : startUpValues()) restore();
}

}  // namespace TestFiles
