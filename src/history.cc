/*
 * Turns the output of git log into answers that can be offered again. HistoryArguments asks for
 * messages ended by NUL bytes, and ParseHistory cuts the output at those bytes, so the two must
 * change together. Each message is split by ReadMessage into a header and paragraphs, and what
 * they hold is stored through Fields::Set, which cleans it. ParseHistory then gathers the fields
 * over all messages, relying on git printing the newest first.
 */
#include "history.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "outside_text.h"
#include "text.h"

namespace {

constexpr std::string_view kBreakingChange = "BREAKING CHANGE: ";
constexpr std::string_view kCloses = "Closes fix ";

// The fields of one message.
struct Fields {
  // Indexed by the Field's value; an unset entry means the message has no such field.
  std::array<std::optional<std::string>, kFields> of;
  // Someone else wrote the message: what it brings goes through the door.
  void Set(Field field, std::string_view text) {
    std::string answer = FromOutside(text);
    // Text that is empty once cleaned leaves the field as it was, so "fix(): x" has no scope.
    // Otherwise a later call replaces the earlier value: of two closing paragraphs, the last
    // counts.
    if (!answer.empty()) {
      of[static_cast<size_t>(field)] = std::move(answer);
    }
  }
};

bool IsKeywordByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "type(scope): subject", "type(scope)!: subject" or "type: subject"; otherwise the whole header
// is a subject.
void ReadHeader(std::string_view header, Fields* fields) {
  // For "feat(ui)!: add x", `at` stops at 4 after the type, moves to 8 past the scope and to 9
  // past the mark; the subject starts at 11.
  size_t at = 0;
  while (at < header.size() && IsKeywordByte(header[at])) {
    ++at;
  }
  const std::string_view type = header.substr(0, at);
  std::string_view scope;
  if (at > 0 && at < header.size() && header[at] == '(') {
    // Without a closing parenthesis `at` stays on the opening one, so the test for ": " fails and
    // the whole header becomes the subject.
    const size_t close = header.find(')', at);
    if (close != std::string_view::npos) {
      scope = header.substr(at + 1, close - at - 1);
      at = close + 1;
    }
  }
  if (at < header.size() && header[at] == '!') {
    ++at;
  }
  if (type.empty() || header.substr(at, 2) != ": ") {
    fields->Set(Field::kSubject, header);
    return;
  }
  fields->Set(Field::kType, type);
  fields->Set(Field::kScope, scope);
  fields->Set(Field::kSubject, header.substr(at + 2));
}

// A paragraph as one line: its line breaks become spaces.
std::string OneLine(std::string_view paragraph) {
  std::string line;
  for (size_t pos = 0; pos <= paragraph.size();) {
    size_t end = paragraph.find('\n', pos);
    if (end == std::string_view::npos) {
      end = paragraph.size();
    }
    const std::string_view part = TrimSpace(paragraph.substr(pos, end - pos));
    // Blank parts are skipped and the others trimmed, so "a \n\n b" gives "a b" with a single
    // space.
    if (!part.empty()) {
      if (!line.empty()) {
        line += ' ';
      }
      line.append(part);
    }
    pos = end + 1;
  }
  return line;
}

Fields ReadMessage(std::string_view message) {
  Fields fields;
  const size_t header_end = std::min(message.find('\n'), message.size());
  ReadHeader(TrimSpace(message.substr(0, header_end)), &fields);
  // The paragraphs after the header, apart at blank lines.
  std::string_view rest = header_end < message.size() ? message.substr(header_end + 1) : "";
  while (!rest.empty()) {
    size_t end = rest.find("\n\n");
    if (end == std::string_view::npos) {
      end = rest.size();
    }
    const std::string paragraph = OneLine(rest.substr(0, end));
    // The last paragraph has no blank line after it, so the step past one is held to what is left.
    rest.remove_prefix(std::min(end + 2, rest.size()));
    if (paragraph.empty()) {
      continue;
    }
    const std::string_view text = paragraph;
    // The prefixes are tested on the joined line, so one broken across two lines is still
    // recognised. Of the other paragraphs, only the first becomes the body.
    if (text.starts_with(kBreakingChange)) {
      fields.Set(Field::kBreakingChange, text.substr(kBreakingChange.size()));
    } else if (text.starts_with(kCloses)) {
      fields.Set(Field::kCloses, text.substr(kCloses.size()));
    } else if (!fields.of[static_cast<size_t>(Field::kBody)]) {
      fields.Set(Field::kBody, text);
    }
  }
  return fields;
}

}  // namespace

std::vector<std::string> HistoryArguments() {
  // The signature and encoding options override the user's git configuration, which could
  // otherwise add lines to the messages or change their bytes.
  return {"--no-pager",
          "log",
          "-z",
          "-n",
          std::to_string(kHistoryCommits),
          "--no-show-signature",
          "--encoding=UTF-8",
          "--format=%B",
          "HEAD"};
}

EarlierAnswers ParseHistory(std::string_view log) {
  EarlierAnswers answers;
  std::unordered_map<std::string, size_t> scope_uses;
  for (size_t pos = 0; pos < log.size();) {
    const size_t end = log.find('\0', pos);
    if (end == std::string_view::npos) {
      break;  // cut short by the limit
    }
    const Fields fields = ReadMessage(log.substr(pos, end - pos));
    // Must be taken before `pos` moves on: only the first message starts at 0.
    const bool head = pos == 0;
    pos = end + 1;
    for (size_t f = 0; f < kFields; ++f) {
      if (!fields.of[f]) {
        continue;
      }
      if (head) {
        answers.head[f] = *fields.of[f];
      }
      std::vector<std::string>& recent = answers.recent[f];
      // The first sighting is the most recent use, so a repeat is dropped and the order stays
      // newest first.
      if (std::find(recent.begin(), recent.end(), *fields.of[f]) == recent.end()) {
        recent.push_back(*fields.of[f]);
      }
    }
    // Every use counts here, including the repeats left out of `recent`.
    if (const auto& scope = fields.of[static_cast<size_t>(Field::kScope)]) {
      ++scope_uses[*scope];
    }
  }
  answers.scopes_by_use = answers.Of(Field::kScope);
  // The list starts newest first, and a stable sort keeps that order between equals: for uses ui,
  // db, api, db, ui, both ui and db count 2 and ui stays ahead, with api last.
  std::stable_sort(
      answers.scopes_by_use.begin(), answers.scopes_by_use.end(),
      [&](const std::string& a, const std::string& b) { return scope_uses[a] > scope_uses[b]; });
  return answers;
}
