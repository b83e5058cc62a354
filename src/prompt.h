// A question as the dialogue shows and offers it: one value, from the questions down to the line
// editor.
#pragma once

#include <span>
#include <string_view>

#include "history.h"

/// What comes before the prompt (the list of types), the prompt, the answers Up, Down and Tab pick
/// from (none for a free answer), the field whose earlier answers they recall, and the start of a
/// header (the type and the scope) whose whole header, with the answer, is previewed under it
/// (none where empty).
struct Prompt {
  std::string_view lead = {};
  std::string_view text = {};
  std::span<const std::string_view> choices = {};
  Field field = Field::kType;
  std::string_view header_start = {};
};
