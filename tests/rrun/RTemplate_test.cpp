/*
 * Checks how values are put into the text of an R script, and that column titles from a data file
 * come through as plain text. The first tests fill short templates directly, and the next looks at
 * the escaping of titles alone. The last goes the whole way: a CSV is read, classified and written
 * as a script, whose text is then searched. That path runs through LMMdata's shared state, so the
 * store is reset before reading, and classification comes before writing.
 */
#include "rrun/RTemplate.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "data/LMMdata.h"
#include "data/RName.h"
#include "support/TestFiles.h"

namespace {

TEST(RTemplateTest, FillsEachPlaceholderOnceAndDropsTheLineOfAnEmptyOne) {
  struct Case {
    const char* what;
    const char* text;
    RTemplate::Values values;
    const char* filled;
  };
  // In the second case, a further pass over text already filled would turn "..b.." into "no", so
  // values must never be scanned again.
  const Case cases[] = {
      {"inline values", "x <- ..a..; y <- ..b..\n", {{"a", "1"}, {"b", "\"two\""}}, "x <- 1; y <- \"two\"\n"},
      {"a value that looks like a placeholder stays as it is",
       "t <- ..a..\n",
       {{"a", "\"..b..\""}, {"b", "no"}},
       "t <- \"..b..\"\n"},
      {"whole-line placeholder with lines", "a\n..lines..\nb\n", {{"lines", "x\ny"}}, "a\nx\ny\nb\n"},
      {"whole-line placeholder without lines takes its line", "a\n..lines..\nb\n", {{"lines", ""}}, "a\nb\n"},
      {"an empty inline value keeps the line", "f(..a..)\n", {{"a", ""}}, "f()\n"},
      {"R's own dots are no placeholders",
       "f <- function(...) c(..., ..1, x..y)\n",
       {},
       "f <- function(...) c(..., ..1, x..y)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RTemplate::fill(c.text, c.values), c.filled);
  }
}

TEST(RTemplateTest, APlaceholderWithoutValueIsAnError) {
  EXPECT_THROW(RTemplate::fill("x <- ..missing..\n", {}), std::out_of_range);
}

TEST(RNameBidiTest, BidirectionalControlsAreWrittenAsEscapesAndLeftOutOfNames) {
  const std::string title = "co\xE2\x81\xA6v\xE2\x81\xA9 \xE2\x80\xAEy\xE2\x80\xAA";
  EXPECT_TRUE(RName::hasRefusedCharacter(title));
  EXPECT_EQ(RName::escapeString(title), "co\\u{2066}v\\u{2069} \\u{202E}y\\u{202A}");
  EXPECT_EQ(RName::withoutRefusedCharacters(title), "cov y");
  // Other characters of the same block are taken as they are.
  const std::string marks =
      "a\xE2\x80\x8E\xE2\x80\xA9"
      "b";
  // U+200E and U+2029 share the bytes E2 80 with the refused U+202A and U+202E, so a check of the
  // first two bytes alone would fail here.
  EXPECT_FALSE(RName::hasRefusedCharacter(marks));
  EXPECT_EQ(RName::escapeString(marks), marks);
}

TEST(ScriptPlaceholderTest, TitlesThatLookLikePlaceholdersAreOnlyTitles) {
  const std::string dir = TestFiles::makeTempDir();
  TestFiles::resetDataStore();
  TestFiles::writeFile(dir + "/rt.csv", "..modelA..,..functions..,..errorFile..\n");
  LMMdata::read(dir + "/rt.csv");
  ASSERT_TRUE(LMMdata::Classified(0, 2, {false, false, false}, {false, false, false}));
  // The second formula has no fixed part, which is why the expected script shows nothing between
  // its tilde and the plus sign.
  LMMdata::write({"..functions.. + (1|..modelA..)", "(1|..modelA..)"});
  const std::string script = TestFiles::readText(LMMdata::printPath(LMMdata::Input, -1));
  EXPECT_NE(script.find("dataTitles <- c(\"..modelA..\", \"..functions..\", \"..errorFile..\")\n"),
            std::string::npos);
  EXPECT_NE(script.find("modelFormulas <- list(..errorFile.. ~ ..functions.. + (1|..modelA..), "
                        "..errorFile.. ~  + (1|..modelA..))\n"),
            std::string::npos);
  std::size_t blocks = 0;
  for (std::size_t at = script.find(" <- modelBlock(modelFormulas[["); at != std::string::npos;
       at = script.find(" <- modelBlock(modelFormulas[[", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 2u);
  TestFiles::removeAll(dir);
}

}  // namespace
