#pragma once

#include <wx/image.h>

// wxImage's handler of PNG files on every system: it hands the file's bytes
// to the operating system's decoder (platform/PngDecoder.h: Windows' own
// imaging component there, libpng elsewhere) and fills the image with the
// pixels and their alpha. The Windows build's wxWidgets has no PNG support
// of its own, so the program installs this handler at start on every system
// in place of wx's: the Results window's R plots then go through the same
// code on Linux, where the tests run, as on Windows. It only reads.
class PngImageHandler : public wxImageHandler {
 public:
  PngImageHandler();

  // Makes this the handler of wxBITMAP_TYPE_PNG, removing one installed
  // before (wx's own included). Under wx's own name, so that a later
  // wxInitAllImageHandlers() keeps this one (wx refuses a second handler of
  // a name). Called once at start, before any PNG is loaded.
  static void install();

  bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;

 protected:
  bool DoCanRead(wxInputStream& stream) override;
};
