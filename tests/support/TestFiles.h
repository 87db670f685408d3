#pragma once

#include <string>

// Helpers for tests that work on real files.
namespace TestFiles {
// A fresh, empty folder below the system's temporary folder.
std::string makeTempDir();
void writeFile(const std::string& path, const std::string& content);
// The whole file as bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// The whole file as text, with the system's line ends read as "\n" (on
// Windows "\r\n"; elsewhere the same as readFile).
std::string readText(const std::string& path);
bool exists(const std::string& path);
void removeAll(const std::string& path);
// Puts every member of the data store back to its start-up value.
void resetDataStore();
}  // namespace TestFiles
