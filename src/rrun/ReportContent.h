#pragma once

#include <istream>
#include <string>
#include <vector>

// What the Results window shows of one comparison, as R wrote it to the
// content file "<data>.N.Report.txt": the headline, then notes, headings,
// tables and pictures in the order R gave them. Every number is R's text;
// nothing here reads or reformats one.
//
// The file: UTF-8, one record a line, fields separated by a tab, the first
// line "pelvox-report<TAB>1". Records: headline, note, heading (one text
// each); table CAPTION, then rows (the first the header) up to "end";
// image FILE CAPTION (FILE a name beside the content file). Records of
// other types are skipped, so that a later R script's file still reads.
struct ReportContent {
  struct Block {
    enum class Kind { Note, Heading, Table, Image };
    Kind kind = Kind::Note;
    // A note's or heading's text, a table's caption, a picture's caption.
    std::string text;
    // A picture: the PNG's full path (beside the content file).
    std::string file;
    // A table: the header and the rows, each as wide as the widest of them.
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
  };

  enum class Status { Read, Missing, Damaged };

  // The content of the file at `path`; empty (no headline, no blocks), with
  // its status saying why, when the file is missing or is not a content file.
  static ReportContent read(const std::string& path);
  // The same from a stream; `folder` is where the pictures are.
  static ReportContent parse(std::istream& in, const std::string& folder);

  bool empty() const { return headline.empty() && blocks.empty(); }
  // The pictures, in order.
  std::vector<const Block*> images() const;

  // For the clipboard: the headline, notes, headings and tables (no
  // pictures) as plain text, tables tab-separated one row a line...
  std::string plainText() const;
  // ...and as an HTML fragment, every text escaped.
  std::string html() const;
  // The part of a report page between its <!--copy--> and <!--/copy-->
  // comments, or empty when it has no such part.
  static std::string copyFragment(const std::string& page);
  // `text` with &, <, >, " and ' written as HTML entities.
  static std::string escapeHtml(const std::string& text);

  Status status = Status::Missing;
  std::string headline;
  std::vector<Block> blocks;
};
