#include "support/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/LMMdata.h"

namespace fs = std::filesystem;

namespace TestFiles {

std::string makeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "pelvox-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) { return fs::exists(path); }

void removeAll(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

void resetDataStore() {
  LMMdata::m_InputFilePath = "_NO_PATH_ENTERED_";
  LMMdata::m_VirgulePath = "_NO_PATH_CONVERTED_";
  LMMdata::m_ColumnTitleVec.clear();
  LMMdata::m_RandomNames.clear();
  LMMdata::m_MaxLengthFactorName = 0;
  LMMdata::m_Separator.clear();
  LMMdata::m_FileEncoding = LMMdata::kUtf8;
  LMMdata::m_iDependent = 0;
  LMMdata::m_iRandom.clear();
  LMMdata::m_iContinuous.clear();
  LMMdata::m_NVariables = 0;
  LMMdata::m_WorkOffline = false;
  LMMdata::m_CreateUserLibrary = false;
  LMMdata::m_AnyWarnings = false;
  LMMdata::m_IComparison = 0;
  LMMdata::m_LastErrorR = 0;
  LMMdata::m_LastInputWritten = false;
  LMMdata::m_RDirectoryInfoName = "_FileName_NOT_SET_";
  LMMdata::m_RDirectory = "_NOT_SET_";
}

}  // namespace TestFiles
