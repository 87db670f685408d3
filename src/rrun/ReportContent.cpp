/*
 * Reads the content file of a comparison into a headline and a list of blocks, and writes these
 * out again as plain text or HTML. parse checks the first line, then cleans and splits one line at
 * a time and hands the fields to a Reader, which adds the blocks in file order. The Reader keeps
 * state between records, because a table spreads over several of them and becomes a block only
 * when it ends. finish must therefore follow the last record.
 */
#include "rrun/ReportContent.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

const char* const kFormatName = "pelvox-report";
const char* const kCopyStart = "<!--copy-->";
const char* const kCopyEnd = "<!--/copy-->";
const char* const kReplacement = "\xEF\xBF\xBD";  // U+FFFD, for bytes that are not UTF-8

// The result has at least one field, even for an empty line, so take can read fields[0] unchecked.
// Empty fields are kept: a row with cells a, nothing and b gives four fields, the type included.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The length of the UTF-8 sequence starting at `at`, or 0 when the bytes
// there are not one.
std::size_t utf8SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  // The leads C0 and C1 could only start overlong forms, and those from F5 up would lie beyond
  // U+10FFFF, so they fall through to 0, as does a continuation byte with no lead.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return 0;
  // A sequence cut short by the end of the line; this check also keeps the loop below inside the
  // text.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // Four leads narrow the range of their second byte: after E0 and F0 a lower one would be an
  // overlong form, after ED a higher one a surrogate, after F4 a higher one a value above
  // U+10FFFF.
  const unsigned char second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

// The line as valid UTF-8: a stray byte becomes the replacement character,
// so that one bad byte never costs the rest of the window its text.
std::string validUtf8(const std::string& line) {
  std::string text;
  text.reserve(line.size());
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t length = utf8SequenceLength(line, at);
    if (length == 0) {
      text += kReplacement;
      // One byte forward only, so that good text right behind a bad byte is kept: the bytes E9 74
      // give the replacement character and then t.
      ++at;
    } else {
      text.append(line, at, length);
      at += length;
    }
  }
  return text;
}

bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();  // R on Windows writes CR LF
  // Done before the line is split. Tabs are single-byte characters and pass unchanged, so the
  // number of fields stays the same.
  line = validUtf8(line);
  return true;
}

std::string fieldOr(const std::vector<std::string>& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : std::string();
}

// A picture's name without any folder: only files beside the content file are shown.
std::string nameOnly(const std::string& file) {
  // Both kinds of slash count, so ../other/plot.png and other\plot.png both give plot.png. A name
  // ending in a slash gives an empty one, and take then skips the picture.
  const std::string::size_type slash = file.find_last_of("/\\");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("/\\");
  // A bare file name gives ".", so that joining folder, slash and picture name still makes a
  // relative path.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The line is taken by value because a leading byte order mark is cut from it. Any version made of
// digits passes, 2 as well as 1; 1a or an empty one does not.
bool isVersionLine(std::string line) {
  const std::string bom = "\xEF\xBB\xBF";
  if (line.rfind(bom, 0) == 0) line.erase(0, bom.size());
  const std::vector<std::string> fields = fieldsOf(line);
  return fields.size() >= 2 && fields[0] == kFormatName && !fields[1].empty() &&
         std::all_of(fields[1].begin(), fields[1].end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every row as wide as the widest, header included.
void squareUp(ReportContent::Block& table) {
  // A header of 2 cells over a row of 3 gets an empty third cell, and shorter rows are filled up
  // the same way.
  std::size_t width = table.header.size();
  for (const auto& row : table.rows) width = std::max(width, row.size());
  table.header.resize(width);
  for (auto& row : table.rows) row.resize(width);
}

// Takes the records one by one and appends to the content it was given. It is either between
// records or inside a table, and m_InTable says which.
class Reader {
 public:
  Reader(ReportContent& content, std::string folder) : m_Content(content), m_Folder(std::move(folder)) {}

  void take(const std::vector<std::string>& fields) {
    const std::string& type = fields[0];
    if (m_InTable) {
      takeInTable(type, fields);
      return;
    }
    // The first headline with text is the headline; one that comes later is kept as a note instead
    // of replacing it.
    if (type == "headline" && m_Content.headline.empty()) {
      m_Content.headline = fieldOr(fields, 1);
    } else if (type == "headline" || type == "note") {
      add(ReportContent::Block::Kind::Note, fieldOr(fields, 1));
    } else if (type == "heading") {
      add(ReportContent::Block::Kind::Heading, fieldOr(fields, 1));
    } else if (type == "table") {
      // The table is built up here and joins the blocks in endTable, once its width is known.
      m_Table = ReportContent::Block{ReportContent::Block::Kind::Table, fieldOr(fields, 1), {}, {}, {}};
      m_InTable = true;
      m_HeaderRead = false;
    } else if (type == "image") {
      const std::string name = nameOnly(fieldOr(fields, 1));
      if (name.empty()) return;
      ReportContent::Block image{
          ReportContent::Block::Kind::Image, fieldOr(fields, 2), m_Folder + "/" + name, {}, {}};
      m_Content.blocks.push_back(std::move(image));
    }
  }

  // A table the file left open at its end is taken as it is.
  void finish() { endTable(); }

 private:
  void takeInTable(const std::string& type, const std::vector<std::string>& fields) {
    if (type == "row") {
      // The first field is the record type, not a cell.
      std::vector<std::string> cells(fields.begin() + 1, fields.end());
      if (!m_HeaderRead) {
        m_Table.header = std::move(cells);
        m_HeaderRead = true;
      } else {
        m_Table.rows.push_back(std::move(cells));
      }
      return;
    }
    endTable();
    // endTable has cleared m_InTable, so take handles the record as one outside a table and cannot
    // come back here with it.
    if (type != "end") take(fields);  // a record after a table missing its end
  }

  void endTable() {
    if (!m_InTable) return;
    m_InTable = false;
    // A table with no row at all is dropped, its caption too.
    if (!m_HeaderRead) return;
    squareUp(m_Table);
    m_Content.blocks.push_back(std::move(m_Table));
  }

  void add(ReportContent::Block::Kind kind, const std::string& text) {
    if (text.empty()) return;
    m_Content.blocks.push_back(ReportContent::Block{kind, text, {}, {}, {}});
  }

  // A reference, so the content has to outlive the Reader.
  ReportContent& m_Content;
  std::string m_Folder;
  ReportContent::Block m_Table;
  bool m_InTable = false;
  bool m_HeaderRead = false;
};

void appendTableText(std::ostringstream& text, const ReportContent::Block& table) {
  const auto row = [&text](const std::vector<std::string>& cells) {
    // The tab goes before each cell but the first, so no row ends in one and pasted rows keep
    // their column count.
    for (std::size_t i = 0; i < cells.size(); ++i) text << (i ? "\t" : "") << cells[i];
    text << "\n";
  };
  if (!table.text.empty()) text << table.text << "\n";
  row(table.header);
  for (const auto& cells : table.rows) row(cells);
}

void appendTableHtml(std::ostringstream& html, const ReportContent::Block& table) {
  html << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">";
  if (!table.text.empty()) html << "<caption>" << ReportContent::escapeHtml(table.text) << "</caption>";
  html << "<tr>";
  for (const auto& cell : table.header) html << "<th>" << ReportContent::escapeHtml(cell) << "</th>";
  html << "</tr>";
  for (const auto& cells : table.rows) {
    html << "<tr>";
    for (const auto& cell : cells) html << "<td>" << ReportContent::escapeHtml(cell) << "</td>";
    html << "</tr>";
  }
  html << "</table>\n";
}

}  // namespace

ReportContent ReportContent::read(const std::string& path) {
  // Binary mode leaves the line ends as they were written; readLine drops the carriage return
  // itself.
  std::ifstream in(path, std::ios::binary);
  // A default ReportContent has the status Missing, so a file that can't be opened needs no more
  // than this.
  if (!in) return ReportContent{};
  return parse(in, folderOf(path));
}

ReportContent ReportContent::parse(std::istream& in, const std::string& folder) {
  ReportContent content;
  // Damaged stands until the first line has proved right, so an empty file ends up Damaged, not
  // Missing.
  content.status = Status::Damaged;
  std::string line;
  if (!readLine(in, line) || !isVersionLine(line)) return content;
  content.status = Status::Read;
  Reader reader(content, folder);
  while (readLine(in, line)) {
    if (line.empty()) continue;
    reader.take(fieldsOf(line));
  }
  // Without this a table whose end record is missing at the end of the file would be lost.
  reader.finish();
  return content;
}

// The pointers lead into blocks: they hold only while this object lives and its blocks are not
// added to or removed.
std::vector<const ReportContent::Block*> ReportContent::images() const {
  std::vector<const Block*> found;
  for (const Block& block : blocks)
    if (block.kind == Block::Kind::Image) found.push_back(&block);
  return found;
}

std::string ReportContent::plainText() const {
  std::ostringstream text;
  if (!headline.empty()) text << headline << "\n";
  for (const Block& block : blocks) {
    switch (block.kind) {
      case Block::Kind::Note:
      case Block::Kind::Heading:
        text << "\n" << block.text << "\n";
        break;
      case Block::Kind::Table:
        // A blank line goes before each block, tables included, to set it off from the one above.
        text << "\n";
        appendTableText(text, block);
        break;
      case Block::Kind::Image:
        break;
    }
  }
  return text.str();
}

std::string ReportContent::html() const {
  std::ostringstream html;
  if (!headline.empty()) html << "<p><b>" << escapeHtml(headline) << "</b></p>\n";
  for (const Block& block : blocks) {
    switch (block.kind) {
      case Block::Kind::Note:
        html << "<p>" << escapeHtml(block.text) << "</p>\n";
        break;
      case Block::Kind::Heading:
        html << "<h3>" << escapeHtml(block.text) << "</h3>\n";
        break;
      case Block::Kind::Table:
        appendTableHtml(html, block);
        break;
      case Block::Kind::Image:
        break;
    }
  }
  return html.str();
}

std::string ReportContent::copyFragment(const std::string& page) {
  const std::string::size_type start = page.find(kCopyStart);
  if (start == std::string::npos) return {};
  const std::string::size_type from = start + std::string(kCopyStart).size();
  // Searched from behind the start mark, so an end mark earlier in the page is passed over. The
  // part is returned as it stands in the page, without escaping.
  const std::string::size_type end = page.find(kCopyEnd, from);
  if (end == std::string::npos) return {};
  return page.substr(from, end - from);
}

// One pass over the input, so the & of an entity just written is not escaped again: a<b gives
// a&lt;b. Bytes of UTF-8 letters pass unchanged.
std::string ReportContent::escapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}
