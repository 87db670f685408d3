#pragma once

#include <wx/string.h>

#include <string>

// Column titles arrive as the data file's bytes. These turn them into text for
// the window: UTF-8 when the bytes are UTF-8, else the user's locale, else
// Latin-1, so that no title is shown as an empty string.
namespace MenuText {

inline wxString toWx(const std::string& text) {
  if (text.empty()) return wxString();
  wxString converted = wxString::FromUTF8(text.data(), text.size());
  if (converted.empty()) converted = wxString(text.c_str(), wxConvLibc);
  if (converted.empty()) converted = wxString::From8BitData(text.data(), text.size());
  return converted;
}

// A title as a menu label that shows it literally: "&" is not a mnemonic
// marker and a tab does not start an accelerator.
inline wxString label(const std::string& title) {
  wxString text = toWx(title);
  text.Replace("&", "&&");
  text.Replace("\t", " ");
  return text;
}

}  // namespace MenuText
