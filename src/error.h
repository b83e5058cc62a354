// The failure value that the units hand back to the entry, which alone prints it.
#pragma once

#include <string>

/// A failure described by one line of text, printed as it is.
struct Error {
  std::string text;
};
