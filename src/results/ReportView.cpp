#include "results/ReportView.h"

#include <wx/dc.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <sstream>

#include "app/WxText.h"

namespace {

// The page's own tag for a thumbnail (the parser reads tag names in
// capitals), the links thumbnails carry, and the anchor after the first table.
const char* const kThumbnailTag = "PELVOXTHUMBNAIL";
const char* const kPictureLink = "picture:";
const char* const kFirstTableEnd = "first-table-end";
// In DIPs: around a thumbnail and between it and its caption.
constexpr int ThumbnailPadding = 6;

std::string escape(const std::string& text) { return ReportContent::escapeHtml(text); }

void appendTable(std::ostringstream& page, const ReportContent::Block& table) {
  if (!table.text.empty()) page << "<p><b>" << escape(table.text) << "</b></p>\n";
  page << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\">\n<tr>";
  for (const auto& cell : table.header) page << "<th>" << escape(cell) << "</th>";
  page << "</tr>\n";
  for (const auto& row : table.rows) {
    page << "<tr>";
    for (const auto& cell : row) page << "<td>" << escape(cell) << "</td>";
    page << "</tr>\n";
  }
  page << "</table>\n";
}

// The words of `text` in lines no wider than `width` in the DC's font; a
// word wider than that has a line of its own.
std::vector<wxString> wrapped(const wxString& text, wxDC& dc, int width) {
  std::vector<wxString> lines;
  wxString line;
  for (const wxString& word : wxSplit(text, ' ', '\0')) {
    if (word.empty()) continue;
    const wxString longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && dc.GetTextExtent(longer).x > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The smaller of the picture's own size and the largest thumbnail, its shape kept.
wxSize thumbnailSize(const wxSize& picture, const wxSize& largest) {
  if (picture.x <= largest.x && picture.y <= largest.y) return picture;
  const double scale =
      std::min(static_cast<double>(largest.x) / picture.x, static_cast<double>(largest.y) / picture.y);
  return wxSize(std::max(1, static_cast<int>(picture.x * scale)),
                std::max(1, static_cast<int>(picture.y * scale)));
}

}  // namespace

// A thumbnail with its caption centred below it, as wide as the largest
// thumbnail so that a row of them lines up; inline, so that thumbnails sit
// side by side as far as the width allows. A picture that could not be
// read is a framed empty place.
class ThumbnailCell : public wxHtmlCell {
 public:
  ThumbnailCell(const wxBitmap& bitmap, const wxString& caption, wxDC& dc, const wxSize& largest, int padding)
      : m_Bitmap(bitmap), m_Font(dc.GetFont()), m_Padding(padding) {
    m_Picture = m_Bitmap.IsOk() ? m_Bitmap.GetSize() : largest;
    m_Width = largest.x + 2 * padding;
    m_Lines = wrapped(caption, dc, largest.x);
    m_LineHeight = dc.GetCharHeight();
    m_Height = padding + m_Picture.y + padding + static_cast<int>(m_Lines.size()) * m_LineHeight + padding;
    m_Descent = 0;
  }

  // The picture's place within the cell.
  wxRect pictureRect() const { return wxRect(wxPoint((m_Width - m_Picture.x) / 2, m_Padding), m_Picture); }

  void Draw(wxDC& dc, int x, int y, int, int, wxHtmlRenderingInfo&) override {
    const wxRect picture = pictureRect();
    const wxPoint at(x + m_PosX + picture.x, y + m_PosY + picture.y);
    if (m_Bitmap.IsOk()) {
      dc.DrawBitmap(m_Bitmap, at);
    } else {
      dc.SetPen(*wxGREY_PEN);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(wxRect(at, picture.GetSize()));
    }
    dc.SetFont(m_Font);
    dc.SetTextForeground(*wxBLACK);
    int lineY = y + m_PosY + picture.GetBottom() + 1 + m_Padding;
    for (const wxString& line : m_Lines) {
      const int width = dc.GetTextExtent(line).x;
      dc.DrawText(line, x + m_PosX + (m_Width - width) / 2, lineY);
      lineY += m_LineHeight;
    }
  }

 private:
  wxBitmap m_Bitmap;
  wxFont m_Font;
  int m_Padding;
  wxSize m_Picture;
  std::vector<wxString> m_Lines;
  int m_LineHeight = 0;
};

// Makes the page's thumbnail tags into thumbnail cells of the view's pictures.
class ThumbnailTagHandler : public wxHtmlWinTagHandler {
 public:
  explicit ThumbnailTagHandler(ReportView& view) : m_View(view) {}

  wxString GetSupportedTags() override { return kThumbnailTag; }

  bool HandleTag(const wxHtmlTag& tag) override {
    int index = -1;
    if (!tag.GetParamAsInt("INDEX", &index) || index < 0 ||
        static_cast<std::size_t>(index) >= m_View.m_Thumbnails.size())
      return false;
    const auto i = static_cast<std::size_t>(index);
    wxDC& dc = *m_WParser->GetDC();
    const wxSize largest = m_View.FromDIP(wxSize(ReportView::kThumbnailWidth, ReportView::kThumbnailHeight));
    auto* cell = new ThumbnailCell(m_View.m_Thumbnails[i], narrowToWx(m_View.m_Captions[i]), dc, largest,
                                   m_View.FromDIP(ThumbnailPadding));
    m_WParser->ApplyStateToCell(cell);            // the link around it
    m_WParser->GetContainer()->InsertCell(cell);  // the page owns it
    m_View.m_Cells.push_back(cell);
    return false;
  }

 private:
  ReportView& m_View;
};

ReportView::ReportView(wxWindow* parent, std::function<void(std::size_t)> onPicture)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | wxBORDER_THEME),
      m_OnPicture(std::move(onPicture)) {
  SetStandardFonts();
  GetParser()->AddTagHandler(new ThumbnailTagHandler(*this));  // the parser owns it
  Bind(wxEVT_HTML_LINK_CLICKED, &ReportView::onLink, this);
}

std::string ReportView::pageFor(const ReportContent& content) {
  std::ostringstream page;
  page << "<html><body>\n";
  if (!content.headline.empty())
    page << "<p><font size=\"+2\"><b>" << escape(content.headline) << "</b></font></p>\n";
  bool tableSeen = false;
  bool inPictures = false;
  std::size_t picture = 0;
  for (const ReportContent::Block& block : content.blocks) {
    const bool isPicture = block.kind == ReportContent::Block::Kind::Image;
    if (inPictures && !isPicture) page << "</p>\n";
    if (isPicture && !inPictures) page << "<p>";
    inPictures = isPicture;
    switch (block.kind) {
      case ReportContent::Block::Kind::Note:
        page << "<p>" << escape(block.text) << "</p>\n";
        break;
      case ReportContent::Block::Kind::Heading:
        page << "<h3>" << escape(block.text) << "</h3>\n";
        break;
      case ReportContent::Block::Kind::Table:
        appendTable(page, block);
        if (!tableSeen) page << "<a name=\"" << kFirstTableEnd << "\"></a>\n";
        tableSeen = true;
        break;
      case ReportContent::Block::Kind::Image:
        page << "<a href=\"" << kPictureLink << picture << "\"><" << kThumbnailTag << " index=\"" << picture
             << "\"></a>";
        ++picture;
        break;
    }
  }
  if (inPictures) page << "</p>\n";
  page << "</body></html>\n";
  return page.str();
}

void ReportView::show(const ReportContent& content) {
  m_Thumbnails.clear();
  m_Captions.clear();
  m_Cells.clear();
  const wxSize largest = FromDIP(wxSize(kThumbnailWidth, kThumbnailHeight));
  for (const ReportContent::Block* block : content.images()) {
    wxImage image;
    {
      wxLogNull quiet;  // a picture that cannot be read is shown as an empty place
      image.LoadFile(narrowToWx(block->file), wxBITMAP_TYPE_PNG);
    }
    if (image.IsOk()) {
      const wxSize size = thumbnailSize(image.GetSize(), largest);
      m_Thumbnails.emplace_back(image.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
    } else {
      m_Thumbnails.emplace_back();
    }
    m_Captions.push_back(block->text);
  }
  SetPage(narrowToWx(pageFor(content)));
}

int ReportView::heightThroughFirstTable() const {
  const wxHtmlContainerCell* page = GetInternalRepresentation();
  if (!page) return 0;
  const wxString anchor = kFirstTableEnd;
  const wxHtmlCell* end = page->Find(wxHTML_COND_ISANCHOR, &anchor);
  return end ? end->GetAbsPos().y + FromDIP(10) : page->GetHeight();
}

int ReportView::pageHeight() const {
  const wxHtmlContainerCell* page = GetInternalRepresentation();
  return page ? page->GetHeight() : 0;
}

wxRect ReportView::thumbnailRect(std::size_t index) const {
  if (index >= m_Cells.size()) return wxRect();
  const wxRect inCell = m_Cells[index]->pictureRect();
  const wxPoint onPage = m_Cells[index]->GetAbsPos() + inCell.GetPosition();
  return wxRect(CalcScrolledPosition(onPage), inCell.GetSize());
}

void ReportView::onLink(wxHtmlLinkEvent& event) {
  const std::string href = wxToUtf8(event.GetLinkInfo().GetHref());
  const std::string prefix = kPictureLink;
  if (href.rfind(prefix, 0) != 0) return;  // the page has no other links; none is followed
  try {
    m_OnPicture(std::stoul(href.substr(prefix.size())));
  } catch (const std::exception&) {
  }
}
