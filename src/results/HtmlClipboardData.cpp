#include "results/HtmlClipboardData.h"

#include <cstring>

#ifndef __WXMSW__

// The UTF-8 bytes may point into the string itself: it is kept alive while
// they are used.
size_t HtmlClipboardData::GetDataSize() const {
  const wxString html = GetHTML();
  return html.utf8_str().length();
}

bool HtmlClipboardData::GetDataHere(void* buffer) const {
  if (!buffer) return false;
  const wxString html = GetHTML();
  const wxScopedCharBuffer text = html.utf8_str();
  std::memcpy(buffer, text.data(), text.length());
  return true;
}

#endif
