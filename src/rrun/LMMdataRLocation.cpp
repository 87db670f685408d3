/*
 * Keeps the R folder between sessions as the first line of RDirectoryInfo.txt in the settings
 * folder, and sets the run options. A folder already in memory is used first, and the file is read
 * only while there is none. The option setters change memory alone.
 */
#include <algorithm>
#include <fstream>

#include "data/LMMdata.h"
#include "data/Txt.h"
#include "platform/Platform.h"

namespace {

const std::string kNotSet = "_NOT_SET_";
const std::string kFileNameNotSet = "_FileName_NOT_SET_";

// False when the user's profile folder is unknown, so there is no file.
bool haveLocationFile() { return LMMdata::m_RDirectoryInfoName != kFileNameNotSet; }

}  // namespace

void LMMdata::prepareRDirectoryName() {
  const std::string folder = Platform::settingsFolder();
  if (folder.empty()) {
    m_RDirectoryInfoName = kFileNameNotSet;
    return;
  }
  // The folder has to exist before setRDirectory writes, since opening an ofstream creates a file
  // but no folder.
  Platform::createFolder(folder);
  m_RDirectoryInfoName = Platform::joinPath(folder, "RDirectoryInfo.txt");
}

bool LMMdata::getRDirectory() {
  if (m_RDirectory != kNotSet) return true;
  prepareRDirectoryName();
  if (!haveLocationFile()) return false;
  std::ifstream file(m_RDirectoryInfoName);
  std::string line;
  if (!file || !std::getline(file, line)) return false;
  if (line == kNotSet) return false;
  m_RDirectory = line;
  return true;
}

void LMMdata::setRDirectory(std::string folder) {
  // Memory is set first, so the choice holds for this session even when no file can be written.
  m_RDirectory = std::move(folder);
  prepareRDirectoryName();
  if (!haveLocationFile()) return;
  std::ofstream file(m_RDirectoryInfoName, std::ios::out | std::ios::trunc);
  if (file) file << m_RDirectory << Txt::endl;
}

void LMMdata::setOffLine(bool workOffline) { m_WorkOffline = workOffline; }

void LMMdata::setCreateUserLibrary(bool createUserLibrary) { m_CreateUserLibrary = createUserLibrary; }

void LMMdata::setSmallSampleTest(bool smallSampleTest) { m_SmallSampleTest = smallSampleTest; }

void LMMdata::setBootstrapSimulations(unsigned simulations) {
  // A number out of range moves to the nearest limit instead of being refused.
  m_BootstrapSimulations = std::clamp(simulations, kFewestSimulations, kMostSimulations);
}

void LMMdata::setImageResolution(unsigned dpi) { m_ImageResolution = dpi; }
// Only the top is limited, because 0 is a valid choice: one worker for each core.
void LMMdata::setBootstrapWorkers(unsigned workers) { m_BootstrapWorkers = std::min(workers, kMostWorkers); }
