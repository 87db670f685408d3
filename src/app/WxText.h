#pragma once

#include <wx/string.h>

#include <string>

// The program's narrow text (column titles, paths, messages, R's output) as a
// toolkit string. Titles and R's files are UTF-8; a path may be in the
// locale's encoding (Windows' code page, say). So: UTF-8 when the bytes are
// UTF-8, else the locale's encoding, else byte for byte as Latin-1, so that
// nothing is ever shown as an empty string.
inline wxString narrowToWx(const std::string& text) {
  if (text.empty()) return wxString();
  wxString converted = wxString::FromUTF8(text.data(), text.size());
  if (converted.empty()) converted = wxString(text.c_str(), wxConvLibc);
  if (converted.empty()) converted = wxString::From8BitData(text.data(), text.size());
  return converted;
}

// A toolkit string (a chosen data file's path, say) as narrow text in the C
// library's locale encoding, as the file is opened; empty when the locale
// cannot spell it.
inline std::string wxToLocale(const wxString& text) { return text.ToStdString(wxConvLibc); }

// The same through the toolkit's current conversion (wxConvCurrent), as R's
// folder is stored; empty when it cannot be converted.
inline std::string wxToCurrentConversion(const wxString& text) {
  const wxScopedCharBuffer narrow = text.mb_str(*wxConvCurrent);
  if (!text.empty() && narrow.length() == 0) return {};
  return std::string(narrow.data(), narrow.length());
}

// A toolkit string (what the user typed, a link) as UTF-8.
inline std::string wxToUtf8(const wxString& text) { return text.utf8_string(); }
