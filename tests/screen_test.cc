#include "screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

void Type(LineBuffer* buffer, std::string_view text, size_t* changed) {
  Key key;
  key.kind = Key::Kind::kText;
  key.text = text;
  key.size = text.size();
  *changed = std::min(*changed, buffer->Apply(key));
}

// A text that ends exactly at a row's end leaves the cursor at the start of the next row, as
// Enter's echo would; the next character redraws from the full row, writing across its end, so
// a terminal that rewraps its lines knows the rows belong together.
TEST(Screen, AFullLastRowAndTheCharacterAfterIt) {
  LineBuffer buffer("> ");
  Screen screen(10);
  screen.Start(buffer);
  EXPECT_EQ(screen.TakeOutput(), "> ");
  size_t changed = std::string::npos;
  Type(&buffer, "abcdefgh", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "\r\x1b[J> abcdefgh\r\n");
  changed = std::string::npos;
  Type(&buffer, "i", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "\x1b[1A\x1b[J> abcdefghi");
  screen.Finish();
  EXPECT_EQ(screen.TakeOutput(), "\r\n");
}

TEST(Screen, OnlyTheCursorMovesWhenNothingChanged) {
  LineBuffer buffer("> ");
  Screen screen(10);
  size_t changed = std::string::npos;
  Type(&buffer, "abc", &changed);
  screen.Start(buffer);
  (void)screen.TakeOutput();
  Key home;
  home.kind = Key::Kind::kHome;
  screen.Refresh(buffer, buffer.Apply(home));
  EXPECT_EQ(screen.TakeOutput(), "\r\x1b[2C");
}

// After a resize a rewrapping terminal keeps the cursor on its character; from a full last row it
// stays on the row of its own below the text.
TEST(Screen, ResizeFromAFullLastRowFindsThePromptsStart) {
  static const struct {
    size_t columns;
    const char* want;
  } kCases[] = {
      {5, "\x1b[2A\x1b[J> abcdefgh\r\n"},  // two full rows: still below the text
      {20, "\x1b[1A\x1b[J> abcdefgh"},     // one row with room: the row below is left
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.columns);
    LineBuffer buffer("> ");
    Screen screen(10);
    size_t changed = std::string::npos;
    Type(&buffer, "abcdefgh", &changed);
    screen.Start(buffer);
    (void)screen.TakeOutput();
    screen.Resize(buffer, c.columns);
    EXPECT_EQ(screen.TakeOutput(), c.want);
  }
}

}  // namespace
