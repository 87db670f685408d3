#pragma once

#include <wx/string.h>

#include <functional>
#include <string>

// Opens the published mini-review in the default web browser; reports a
// "Web browser error" box when the browser cannot be started.
void showMiniReview();

namespace MiniReview {
// Opens an address in a browser; true when the browser could be started.
using Launcher = std::function<bool(const wxString& address)>;
// What showMiniReview does, with the browser start left to `launch`.
void show(const Launcher& launch);
// The text of the "Web browser error" box.
std::string browserErrorText();
}  // namespace MiniReview
