// Widths: the columns a terminal gives a grapheme cluster. Where terminals agree it is the sum of
// its characters' widths; for the kinds of cluster where they differ (East Asian ambiguous
// characters, emoji alone or in sequences, flags, characters newer than many terminals, malformed
// bytes) it is what this terminal was found to do, once the editor has asked it, and a common
// default before. A terminal that draws a kind of cluster as its characters also wraps them
// apart at a row's end: that is known with the width.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

/// The kinds of cluster whose width terminals disagree on, and kAgreed for the rest.
enum class WidthClass {
  kAgreed,
  kAmbiguous,      // holds an East Asian ambiguous character: 1 or 2 columns each
  kEmoji,          // one emoji, wide since Unicode 9 (tables older than that draw it narrow)
  kEmojiStyle,     // a character made an emoji by U+FE0F
  kEmojiModifier,  // an emoji with a skin tone
  kEmojiSequence,  // emoji joined by U+200D
  kFlag,           // a pair of regional indicators
  kNewer,          // holds a character new since Unicode 15.0
  kMalformed,      // a byte that is no UTF-8
};
inline constexpr size_t kWidthClasses = 9;

/// The kind of the cluster `cluster`. REQUIRES: !cluster.empty().
WidthClass ClassOf(std::string_view cluster);

/// The columns of clusters on one terminal: defaults until the terminal has shown how it draws a
/// kind, then as it does.
class TerminalWidths {
 public:
  TerminalWidths();

  /// The columns `cluster` takes, and whether that is still to be asked of the terminal.
  struct Measure {
    int columns;
    bool unsure;
    bool parts = false;  // drawn as its characters, each wrapping on its own at a row's end
  };
  /// REQUIRES: `cluster` is one whole cluster.
  Measure Of(std::string_view cluster) const;
  int Width(std::string_view cluster) const { return Of(cluster).columns; }
  /// The columns of `text`'s clusters, counted no further than `limit` (the count may pass it by
  /// the last cluster's width).
  size_t Columns(std::string_view text, size_t limit) const;
  /// The columns of one character of a cluster drawn as its characters.
  int PartWidth(char32_t r) const;
  bool Unsure(std::string_view cluster) const { return Of(cluster).unsure; }
  /// The terminal drew `cluster` in `columns`: clusters of its kind are laid out so from now on.
  void Learn(std::string_view cluster, int columns);
  /// The terminal did not answer: the defaults stay, and nothing is asked again, until an answer
  /// that came late shows that it does answer (Resume).
  void GiveUp() { asking_ = false; }
  void Resume() { asking_ = true; }
  bool asking() const { return asking_; }

 private:
  // How a kind is laid out: as one wide character, as the sum of its characters (with ambiguous
  // ones `ambiguous_` wide), or in a fixed number of columns.
  enum class Mode { kJoined, kParts, kFixed };
  struct Rule {
    Mode mode;
    int fixed = 0;
    bool learnt = false;
  };
  int Parts(std::string_view cluster) const;
  Measure ByRule(WidthClass c, std::string_view cluster) const;

  std::array<Rule, kWidthClasses> rules_;
  int ambiguous_ = 1;
  bool asking_ = true;
};
