#pragma once

#include <wx/window.h>

#include <string>

// Opens an earlier comparison again from its "<data file>.<N>.Choices" file:
// the data file beside it is read, its roles, kind and run options are put
// back, and a Model Creation window opens with both models, in place of the
// windows of the file open before. A file that cannot be read, is damaged or
// is not a choices file, or whose data file's titles have changed since,
// gets a box saying why, and nothing changes.
namespace OpenComparison {

// The file dialog's filter: choices files, then all files.
extern const char* const FileWildcard;

// Asks for the choices file, then opens it; false after Cancel or a refusal.
bool askAndOpen(wxWindow* parent);
bool open(wxWindow* parent, const std::string& choicesPath);

// The caption of the box that says why a comparison was not opened.
extern const char* const RefusedCaption;

}  // namespace OpenComparison
