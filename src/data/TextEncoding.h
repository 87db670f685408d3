#pragma once

#include <string>

// Byte-level facts about the text of data files, shared by the header reader,
// the script generator and the windows.
namespace TextEncoding {

// The UTF-8 byte-order mark that "CSV UTF-8" exports put first.
extern const std::string kUtf8Bom;

bool isValidUtf8(const std::string& bytes);
// Windows-1252 (a superset of Latin-1 for printable text) as UTF-8.
std::string windows1252ToUtf8(const std::string& bytes);

}  // namespace TextEncoding
