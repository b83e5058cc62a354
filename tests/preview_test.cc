#include "preview.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Colour = HeaderPreview::Colour;

// The header as the commit will hold it, counted as git log --oneline shows it (a Han character
// two columns), "+" past a thousand, coloured against 50 and 72, and cut to the row it has.
TEST(PreviewHeader, CountsColoursAndCutsTheHeader) {
  static const struct {
    std::string start;
    std::string answer;
    size_t columns;
    std::string count;
    Colour colour;
    std::string text;
  } kCases[] = {
      {"fix(io): ", "修复", 80, "[13/50]", Colour::kDim, "fix(io): 修复"},
      {"fix(io): ", "  a  ", 80, "[10/50]", Colour::kDim, "fix(io): a"},
      {"fix(io): ", std::string(41, 'y'), 80, "[50/50]", Colour::kDim,
       "fix(io): " + std::string(41, 'y')},
      {"fix(io): ", std::string(42, 'y'), 80, "[51/72]", Colour::kYellow,
       "fix(io): " + std::string(42, 'y')},
      {"fix(io): ", std::string(64, 'y'), 80, "[73/72]", Colour::kRed,
       "fix(io): " + std::string(59, 'y') + "..."},
      {"fix(" + std::string(10000, 's') + "): ", "x", 40, "[1000+/72]", Colour::kRed,
       "fix(" + std::string(21, 's') + "..."},
      {"fix(io): ", std::string(5000, 'y'), 40, "[1000+/72]", Colour::kRed,
       "fix(io): " + std::string(16, 'y') + "..."},
      {"feat(界面): ", "中文中文中文中文", 24, "[28/50]", Colour::kDim, "feat(界面): ..."},
  };
  TerminalWidths widths;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.count + " at " + std::to_string(c.columns));
    const std::optional<HeaderPreview> preview =
        PreviewHeader(c.start, c.answer, c.columns, widths);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->count, c.count);
    EXPECT_EQ(preview->colour, c.colour);
    EXPECT_EQ(preview->text, c.text);
    EXPECT_LE(preview->count.size() + 1 + preview->text_columns, c.columns - 1);
  }
  EXPECT_FALSE(PreviewHeader("fix(io): ", "a", 12, widths).has_value());  // no room to show it
}

// Two previews of one row compared: the count's changed digits, the header from its first changed
// cluster; the row anew where the count's length or colour changes.
TEST(ComparePreviews, FindsTheCountsDigitsAndTheHeadersEndThatChanged) {
  using Colour = HeaderPreview::Colour;
  static const struct {
    HeaderPreview was;
    HeaderPreview now;
    PreviewDifference want;
  } kCases[] = {
      {{"[17/50]", Colour::kDim, "fix(ui): abcdefgh", 17},
       {"[18/50]", Colour::kDim, "fix(ui): abcdefghi", 18},
       {false, 2, 3, true, 17, 17}},
      {{"[17/50]", Colour::kDim, "fix(ui): abcdefgh", 17},
       {"[17/50]", Colour::kDim, "fix(ui): abcdefgh", 17},
       {false, 7, 7, false, 17, 17}},
      {{"[21/50]", Colour::kDim, "fix(ui): \u4E2D\u6587x", 16},
       {"[20/50]", Colour::kDim, "fix(ui): \u4E2D\u6587", 15},
       {false, 2, 3, true, 15, 13}},  // shorter: from its new end
      {{"[4/50]", Colour::kDim, "x: e", 4},
       {"[4/50]", Colour::kDim, "x: e\u0301", 4},
       {false, 6, 6, true, 3, 3}},  // a mark: from the letter it joins
      {{"[50/50]", Colour::kDim, "a", 1}, {"[51/72]", Colour::kYellow, "a", 1}, {true}},
      {{"[9/50]", Colour::kDim, "a", 1}, {"[10/50]", Colour::kDim, "a", 1}, {true}},
  };
  const TerminalWidths widths;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.now.count + " " + c.now.text);
    const PreviewDifference got = ComparePreviews(c.was, c.now, widths);
    EXPECT_EQ(got.whole, c.want.whole);
    if (!c.want.whole) {
      EXPECT_EQ(got.count_from, c.want.count_from);
      EXPECT_EQ(got.count_to, c.want.count_to);
      EXPECT_EQ(got.text_changed, c.want.text_changed);
      EXPECT_EQ(got.text_from, c.want.text_from);
      EXPECT_EQ(got.text_col, c.want.text_col);
    }
  }
}

}  // namespace
