#pragma once

#include <wx/icon.h>

// The icon of the program's windows, the same on every system. (On Windows
// the executable also carries it as an .ico for Explorer and shortcuts.)
class PelvoxIcon {
 public:
  static wxIcon get();
};
