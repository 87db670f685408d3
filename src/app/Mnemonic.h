#pragma once

#include <string>

// The letters Alt reaches a window's buttons and labels by.
namespace Mnemonic {

// `label` with "&" before its underlined letter: the first letter (or digit)
// of a word that is not in `taken`, else another of its letters, from the
// last word back, that is not; `taken` (lower case) gains the letter chosen.
// A label with no free letter gets none; one marked already keeps its
// letter, which joins `taken`.
std::string mark(const std::string& label, std::string& taken);

}  // namespace Mnemonic
