// Output: writing texts to a descriptor at once, whole, and texts held as the pieces that make
// them up.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

/// A text held as the pieces that make it up, in order, so that a long part is referred to where
/// it already lies instead of being copied. The pieces must outlive it.
struct PiecedText {
  std::vector<std::string_view> pieces;

  size_t size() const;
  /// The pieces joined into one text.
  std::string Joined() const;
};

/// Writes all of `text` to `fd`, continuing after partial writes and interrupts. Fails with
/// "`what`: reason", or "short write" when the system wrote nothing.
[[nodiscard]] bool WritePieces(int fd, const PiecedText& text, std::string_view what, Error* err);

/// Writes all of `data` to descriptor `fd` at once, retrying after interrupts. Failures are
/// ignored: nothing the program does depends on whether its output was seen.
void WriteAll(int fd, std::string_view data);

/// Writes to standard output at once.
inline void WriteOut(std::string_view data) { WriteAll(1, data); }
