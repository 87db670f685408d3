#pragma once

#include <wx/icon.h>

// The program's icon (resource "sample" on Windows, an XPM elsewhere).
class PelvoxIcon {
 public:
  static wxIcon get();
};
