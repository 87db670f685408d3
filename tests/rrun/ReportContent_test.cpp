// The Results window's content file as R writes it, and as a damaged,
// truncated or later file may be: what the reader gives of each, and the
// names of the comparison's report files.
#include "rrun/ReportContent.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "support/TestFiles.h"

namespace {

using Kind = ReportContent::Block::Kind;

// Parses from memory. The folder is only joined to picture names in the expected paths, so nothing
// has to exist there.
ReportContent parse(const std::string& text) {
  std::istringstream in(text);
  return ReportContent::parse(in, "/data/study");
}

// One record per line, its fields separated by tabs and the first naming the kind. The first row
// of a table becomes its header, and "end" closes it. The tests of block order, of reading from
// disk and of the clipboard text share this sample, so a change here changes what they expect.
const char* const kReport =
    "pelvox-report\t1\n"
    "headline\tModel A fits better than model B: \xCF\x87\xC2\xB2(2) = 42.14, p < .001\n"
    "note\tModel B is nested in model A.\n"
    "heading\tBoth models\n"
    "table\tBoth models\n"
    "row\tModel\tParameters\tLog-likelihood\tAIC\tBIC\n"
    "row\tModel B\t4\t-512.30\t1032.60\t1046.10\n"
    "row\tModel A\t6\t-491.23\t994.46\t1014.70\n"
    "end\n"
    "image\tdata.csv.1.effect_1.png\tEffect of cond (model A)\n";

TEST(ReportContent, ReadsEveryBlockInOrder) {
  const ReportContent content = parse(kReport);
  EXPECT_EQ(ReportContent::Status::Read, content.status);
  EXPECT_EQ("Model A fits better than model B: \xCF\x87\xC2\xB2(2) = 42.14, p < .001", content.headline);
  // The headline is kept apart from the blocks, and the whole table from "table" to "end" is one
  // block: note, heading, table and image make four.
  ASSERT_EQ(4u, content.blocks.size());
  EXPECT_EQ(Kind::Note, content.blocks[0].kind);
  EXPECT_EQ("Model B is nested in model A.", content.blocks[0].text);
  EXPECT_EQ(Kind::Heading, content.blocks[1].kind);
  const ReportContent::Block& table = content.blocks[2];
  EXPECT_EQ(Kind::Table, table.kind);
  EXPECT_EQ("Both models", table.text);
  EXPECT_EQ((std::vector<std::string>{"Model", "Parameters", "Log-likelihood", "AIC", "BIC"}), table.header);
  // Three row records give one header and two rows.
  ASSERT_EQ(2u, table.rows.size());
  EXPECT_EQ((std::vector<std::string>{"Model A", "6", "-491.23", "994.46", "1014.70"}), table.rows[1]);
  EXPECT_EQ(Kind::Image, content.blocks[3].kind);
  EXPECT_EQ("/data/study/data.csv.1.effect_1.png", content.blocks[3].file);
  EXPECT_EQ("Effect of cond (model A)", content.blocks[3].text);
  ASSERT_EQ(1u, content.images().size());
  // images() points into content.blocks instead of copying, so its result may be used only while
  // the content lives and its blocks stay unchanged.
  EXPECT_EQ(&content.blocks[3], content.images()[0]);
}

struct DamageCase {
  const char* what;
  // A std::string and not a C string, since the binary case holds two null bytes that must reach
  // the parser; its length of 10 is given for that reason.
  std::string text;
  ReportContent::Status status;
  const char* headline;
  std::vector<Kind> kinds;
};

TEST(ReportContent, ToleratesWhatALaterOrDamagedFileHolds) {
  // Only a wrong or absent first line makes a file Damaged; after a good one, records that cannot
  // be used are skipped and the status stays Read. A table needs at least one row to be kept: with
  // "row a" alone it has just a header and still counts, while "table" followed at once by "end"
  // leaves no block. A following record or the end of the input closes an open table.
  const DamageCase cases[] = {
      {"empty file", "", ReportContent::Status::Damaged, "", {}},
      {"not a report", "Chi-squared(1) = 4.3\n", ReportContent::Status::Damaged, "", {}},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), ReportContent::Status::Damaged, "", {}},
      {"version only", "pelvox-report\t1\n", ReportContent::Status::Read, "", {}},
      {"Windows line ends and a byte-order mark",
       "\xEF\xBB\xBFpelvox-report\t1\r\nheadline\tH\r\nnote\tN\r\n",
       ReportContent::Status::Read,
       "H",
       {Kind::Note}},
      {"unknown records and a later version",
       "pelvox-report\t2\nsparkline\t1 2 3\nheadline\tH\nfootnote\tx\n",
       ReportContent::Status::Read,
       "H",
       {}},
      {"a second headline is kept as a note",
       "pelvox-report\t1\nheadline\tH\nheadline\tAgain\n",
       ReportContent::Status::Read,
       "H",
       {Kind::Note}},
      {"table cut off at the end",
       "pelvox-report\t1\ntable\tT\nrow\ta\tb\nrow\t1\n",
       ReportContent::Status::Read,
       "",
       {Kind::Table}},
      {"table without rows is left out",
       "pelvox-report\t1\ntable\tT\nend\nnote\tafter\n",
       ReportContent::Status::Read,
       "",
       {Kind::Note}},
      {"table missing its end",
       "pelvox-report\t1\ntable\tT\nrow\ta\nnote\tafter\n",
       ReportContent::Status::Read,
       "",
       {Kind::Table, Kind::Note}},
      {"row outside a table and empty fields",
       "pelvox-report\t1\nrow\tx\nnote\nheading\t\nimage\t\tno file\n",
       ReportContent::Status::Read,
       "",
       {}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ReportContent content = parse(c.text);
    EXPECT_EQ(c.status, content.status);
    EXPECT_EQ(c.headline, content.headline);
    // Only the kinds and their order are compared, so a case shows which records survive, not what
    // they hold.
    std::vector<Kind> kinds;
    for (const auto& block : content.blocks) kinds.push_back(block.kind);
    EXPECT_EQ(c.kinds, kinds);
  }
}

// The longest row sets the width for the whole table: with rows of 3, 1 and 4 cells, the header
// gains one empty cell and the row "1" gains three. Of a picture's path only the part after the
// last slash or backslash is kept and put in the report's folder, so ../../etc/passwd becomes
// /data/study/passwd.
TEST(ReportContent, RowsAreSquaredAndPicturesStayBesideTheFile) {
  const ReportContent content = parse(
      "pelvox-report\t1\ntable\tT\nrow\ta\tb\tc\nrow\t1\nrow\t1\t2\t3\t4\nend\n"
      "image\t../../etc/passwd\tescape\nimage\tC:\\Users\\x\\plot.png\tWindows path\n");
  ASSERT_EQ(3u, content.blocks.size());
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", ""}), content.blocks[0].header);
  EXPECT_EQ((std::vector<std::string>{"1", "", "", ""}), content.blocks[0].rows[0]);
  EXPECT_EQ("/data/study/passwd", content.blocks[1].file);
  EXPECT_EQ("/data/study/plot.png", content.blocks[2].file);
}

// The lone byte E9 would open a three-byte UTF-8 sequence, but "es" cannot continue it. One U+FFFD
// (EF BF BD) takes its place, the letters after it stay, and the valid C3 A9 is untouched. The
// literals are split because the hex escape would otherwise take in the "e" after it.
TEST(ReportContent, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  const ReportContent content = parse(
      "pelvox-report\t1\nheadline\tDonn\xE9"
      "es \xC3\xA9t\xC3\xA9\n");
  EXPECT_EQ(
      "Donn\xEF\xBF\xBD"
      "es \xC3\xA9t\xC3\xA9",
      content.headline);
}

TEST(ReportContent, MissingFileIsEmptyAndSaysSo) {
  const std::string dir = TestFiles::makeTempDir();
  ReportContent content = ReportContent::read(dir + "/no.Report.txt");
  EXPECT_TRUE(content.empty());
  EXPECT_EQ(ReportContent::Status::Missing, content.status);
  // The picture's folder now comes from the path given to read(), so the same content points into
  // the temporary directory.
  TestFiles::writeFile(dir + "/data.csv.1.Report.txt", kReport);
  content = ReportContent::read(dir + "/data.csv.1.Report.txt");
  EXPECT_EQ(ReportContent::Status::Read, content.status);
  EXPECT_EQ(dir + "/data.csv.1.effect_1.png", content.images().at(0)->file);
  TestFiles::removeAll(dir);
}

// An empty line goes before each block after the headline. The heading and the table's caption
// have the same text here and both must appear, while the image leaves nothing, not even its
// caption.
TEST(ReportContent, ClipboardTextHasTabSeparatedTablesAndNoPictures) {
  EXPECT_EQ(
      "Model A fits better than model B: \xCF\x87\xC2\xB2(2) = 42.14, p < .001\n"
      "\nModel B is nested in model A.\n"
      "\nBoth models\n"
      "\nBoth models\nModel\tParameters\tLog-likelihood\tAIC\tBIC\n"
      "Model B\t4\t-512.30\t1032.60\t1046.10\nModel A\t6\t-491.23\t994.46\t1014.70\n",
      parse(kReport).plainText());
}

// The headline, the caption and the header cells are each checked, since each is text from the
// file that ends up inside markup. The single row is the table's header, hence the header cells in
// the expected page.
TEST(ReportContent, HtmlEscapesEveryText) {
  const ReportContent content =
      parse("pelvox-report\t1\nheadline\t<script>alert(1)</script>\ntable\ta&b\nrow\t\"x\"\t'y'\nend\n");
  const std::string html = content.html();
  EXPECT_EQ(std::string::npos, html.find("<script>")) << html;
  EXPECT_NE(std::string::npos, html.find("&lt;script&gt;alert(1)&lt;/script&gt;")) << html;
  EXPECT_NE(std::string::npos, html.find("<caption>a&amp;b</caption>")) << html;
  EXPECT_NE(std::string::npos, html.find("<th>&quot;x&quot;</th><th>&#39;y&#39;</th>")) << html;
}

// Both marking comments are needed: with the closing one absent, or with neither, the result is
// empty and not the rest of the page.
TEST(ReportContent, CopyFragmentIsWhatLiesBetweenTheComments) {
  EXPECT_EQ("<p>H</p><table></table>",
            ReportContent::copyFragment("<html><body><h1>T</h1><!--copy--><p>H</p><table></table><!--/copy-->"
                                        "<img src=\"data:\"></body></html>"));
  EXPECT_EQ("", ReportContent::copyFragment("<html><!--copy--><p>no end</p></html>"));
  EXPECT_EQ("", ReportContent::copyFragment("<html><p>none</p></html>"));
}

// The last argument is the comparison's number and the middle one the model's or effect's, with -1
// for files that belong to the whole comparison. Only text is built, so the Windows path needs no
// such drive.
TEST(ReportContent, FilesOfTheReportAreNamedBesideTheData) {
  TestFiles::resetDataStore();
  LMMdata::m_InputFilePath = "C:/data/study/rt.csv";
  LMMdata::BackslashToVirgule();
  EXPECT_EQ("C:/data/study/rt.csv.3.Report.txt", LMMdata::printPath(LMMdata::Report, -1, 3));
  EXPECT_EQ("C:/data/study/rt.csv.3.Report.html", LMMdata::printPath(LMMdata::ReportPage, -1, 3));
  EXPECT_EQ("C:/data/study/rt.csv.3.lmm.model_1.linearity.png",
            LMMdata::printPath(LMMdata::LinearityImage, 1, 3));
  EXPECT_EQ("C:/data/study/rt.csv.3.lmm.model_2.normality.png",
            LMMdata::printPath(LMMdata::NormalityImage, 2, 3));
  EXPECT_EQ("C:/data/study/rt.csv.3.effect_2.png", LMMdata::printPath(LMMdata::EffectImage, 2, 3));
}

}  // namespace
