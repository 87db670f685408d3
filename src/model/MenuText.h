#pragma once

#include <wx/string.h>

#include <string>

#include "app/WxText.h"

namespace MenuText {

// A title as a menu label that shows it literally: "&" is not a mnemonic
// marker and a tab does not start an accelerator.
inline wxString label(const std::string& title) {
  wxString text = narrowToWx(title);
  text.Replace("&", "&&");
  text.Replace("\t", " ");
  return text;
}

}  // namespace MenuText
