// The message layout: parsing a message back gives the answers it was made from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "message.h"
#include "text.h"

namespace {

// Parse recognises paragraphs by these labels and strips them by length, so both must match
// GenerateCommit's text byte for byte, trailing space included.
constexpr std::string_view kBreaking = "BREAKING CHANGE: ";
constexpr std::string_view kCloses = "Closes fix ";

// Shapes raw bytes like an answer: one line, trimmed.
std::string AsAnswer(std::string_view raw) {
  std::string line;
  // Line feeds are dropped, not turned into spaces: "a\nb" becomes "ab". Input of nothing but
  // white space ends up empty, which the caller must handle.
  for (char c : raw) {
    if (c != '\n') {
      line.push_back(c);
    }
  }
  return std::string(TrimSpace(line));
}

struct Parsed {
  std::string name, scope, subject;
  std::optional<std::string> body, breaking, closes;
};

// Reads a message the way a reader of the log would. It relies on what makes the layout
// unambiguous: no answer holds a line feed, the scope holds no ")", and a body does not itself
// begin with the breaking-change label.
std::optional<Parsed> Parse(std::string_view m) {
  Parsed p;
  const size_t header_end = m.find("\n\n");
  if (header_end == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view header = m.substr(0, header_end);
  m.remove_prefix(header_end + 2);
  const size_t open = header.find('(');
  // The first "): " ends the scope, since a scope holds no ")"; the subject may hold more of them.
  // "feat(a): b): c" gives the scope "a" and the subject "b): c".
  const size_t close = header.find("): ");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  p.name = header.substr(0, open);
  p.scope = header.substr(open + 1, close - open - 1);
  p.subject = header.substr(close + 3);
  std::vector<std::string_view> paragraphs;
  // Body and breaking change each end in a blank line, while the closing line has none after it.
  // Whatever is left when no blank line remains must therefore be that line, or nothing.
  for (size_t end; (end = m.find("\n\n")) != std::string_view::npos;) {
    paragraphs.push_back(m.substr(0, end));
    m.remove_prefix(end + 2);
  }
  if (!m.empty()) {
    if (!m.starts_with(kCloses)) {
      return std::nullopt;
    }
    p.closes = m.substr(kCloses.size());
  }
  if (paragraphs.size() > 2) {
    return std::nullopt;
  }
  for (std::string_view para : paragraphs) {
    // The label is tested first, so a body beginning with it would be taken for the breaking
    // change. A body after the breaking change, or a second paragraph of either kind, fails the
    // parse.
    if (para.starts_with(kBreaking) && !p.breaking) {
      p.breaking = para.substr(kBreaking.size());
    } else if (!p.body && !p.breaking) {
      p.body = para;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const uint8_t type = data[0];
  const uint8_t present = data[1];
  std::vector<std::string> fields;
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  for (int i = 0; i < 5; ++i) {
    // Without a NUL the field takes all that is left and the later ones come out empty; bytes
    // after a fifth NUL go unused.
    const size_t nul = rest.find('\0');
    fields.push_back(AsAnswer(rest.substr(0, nul)));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }

  Commit commit;
  commit.Type = &CommitTypes[type % CommitTypes.size()];
  std::string scope;
  // This runs after the trimming, so "a )" leaves "a " with its space; Parse does not trim, and
  // the comparison still holds.
  for (char c : fields[0]) {
    if (c != ')') {
      scope.push_back(c);
    }
  }
  // Scope and subject are required, so an empty one gets a filler letter instead of being left
  // out.
  commit.Scope = scope.empty() ? "s" : scope;
  commit.Subject = fields[1].empty() ? "x" : fields[1];
  if ((present & 1) && !fields[2].empty()) {
    // The added "b" keeps such a body from being read back as a breaking change.
    commit.Body = fields[2].starts_with(kBreaking) ? "b" + fields[2] : fields[2];
  }
  if ((present & 2) && !fields[3].empty()) {
    commit.BreakingChange = fields[3];
  }
  if ((present & 4) && !fields[4].empty()) {
    commit.Closes = fields[4];
  }

  const std::string message = GenerateCommit(commit).Joined();
  size_t line_feeds = 0;
  for (char c : message) {
    line_feeds += c == '\n';
  }
  // Two line feeds follow the header and two each present body or breaking change; the closing
  // line adds none. With a body alone that makes 4.
  FUZZ_CHECK(line_feeds == 2 + 2 * commit.Body.has_value() + 2 * commit.BreakingChange.has_value());
  const std::optional<Parsed> parsed = Parse(message);
  FUZZ_CHECK(parsed.has_value());
  FUZZ_CHECK(parsed->name == commit.Type->Name);
  FUZZ_CHECK(parsed->scope == *commit.Scope);
  FUZZ_CHECK(parsed->subject == *commit.Subject);
  FUZZ_CHECK(parsed->body == commit.Body);
  FUZZ_CHECK(parsed->breaking == commit.BreakingChange);
  FUZZ_CHECK(parsed->closes == commit.Closes);
  return 0;
}
