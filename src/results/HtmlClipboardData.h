#pragma once

#include <wx/dataobj.h>

// HTML for the clipboard. wxGTK 3.2's own HTML data object says it needs as
// many bytes as the text has and then copies the text with its closing NUL,
// one byte past what GTK gave it; this one hands over exactly the text's
// bytes. On Windows wx's own form stays, with the header Windows' HTML
// format needs.
class HtmlClipboardData : public wxHTMLDataObject {
 public:
  explicit HtmlClipboardData(const wxString& html) : wxHTMLDataObject(html) {}

#ifndef __WXMSW__
  using wxHTMLDataObject::GetDataHere;
  using wxHTMLDataObject::GetDataSize;
  size_t GetDataSize() const override;
  bool GetDataHere(void* buffer) const override;
#endif
};
