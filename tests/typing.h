// Text typed into an answer as the key decoder hands it over: what the screen's and the display's
// tests share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "keys.h"
#include "line_buffer.h"

// Types `text` into `buffer`; `changed` becomes the first offset changed since it was npos.
inline void Type(LineBuffer* buffer, std::string_view text, size_t* changed) {
  Key key;
  key.kind = Key::Kind::kText;
  key.text = text;
  key.size = text.size();
  *changed = std::min(*changed, buffer->Apply(key));
}
