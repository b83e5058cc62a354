/*
 * Puts the questions to the reader, each with its own prompt, and turns the line that comes back
 * into a commit type, a required text or an optional one. Each line passes through ReadAnswer,
 * which trims it and tells an ended input from a blank answer. Type, scope and subject are asked
 * until the answer can be used or the input ends; the others are asked once.
 */
#include "questions.h"

#include <array>

#include "output.h"
#include "text.h"

namespace {

constexpr std::string_view kTypePrompt = "选择或输入一个提交类型(必填): ";
constexpr std::string_view kScopePrompt = "说明本次提交的影响范围(必填): ";
constexpr std::string_view kSubjectPrompt = "对本次提交进行简短描述(必填): ";
constexpr std::string_view kBodyPrompt = "对本次提交进行完整描述(选填): ";
constexpr std::string_view kBreakingChangePrompt =
    "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ";
constexpr std::string_view kClosesPrompt = "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

// Reads one line and trims it into `answer`. False when the input ended or failed before a single
// byte came, which is the one case a repeated question could never get past.
bool ReadAnswer(InputReader& in, const Prompt& prompt, std::string* answer) {
  const InputReader::End end = in.Ask(prompt, answer);
  // Text with no line feed after it still counts: "fix" cut off by the end of the input is taken
  // as an answer.
  if (end != InputReader::End::kLineFeed && answer->empty()) {
    return false;
  }
  // Trim in place: an answer may be many megabytes long.
  std::string_view trimmed = TrimSpace(*answer);
  // The offset is taken while the view still fits the string, and the tail is cut before the head:
  // "  ab " gives offset 2, is cut to 4 bytes, then loses its first 2.
  const size_t offset = static_cast<size_t>(trimmed.data() - answer->data());
  answer->resize(offset + trimmed.size());
  answer->erase(0, offset);
  return true;
}

std::string TypeList() {
  std::string list;
  for (size_t i = 0; i < CommitTypes.size(); ++i) {
    list += '[';
    list += std::to_string(i + 1);
    list += "] ";
    list += CommitTypes[i].Name;
    list += ":\t";
    list += CommitTypes[i].Description;
    list += "\n";
  }
  return list;
}

const CommitType* SelectType(std::string_view answer) {
  // Numbers count from 1, as TypeList prints them, so "1" is row 0. What is no number in range is
  // compared with the keywords, which must match exactly.
  if (std::optional<int> n = NumberInRange(answer, 1, static_cast<int>(CommitTypes.size()))) {
    return &CommitTypes[static_cast<size_t>(*n - 1)];
  }
  for (const CommitType& type : CommitTypes) {
    if (type.Name == answer) {
      return &type;
    }
  }
  return nullptr;
}

std::optional<std::string> AskRequired(InputReader& in, const Prompt& prompt) {
  std::string answer;
  for (;;) {
    if (!ReadAnswer(in, prompt, &answer)) {
      return std::nullopt;
    }
    NewLine();
    if (!answer.empty()) {
      return std::optional<std::string>(std::move(answer));
    }
  }
}

std::optional<std::string> AskOptional(InputReader& in, const Prompt& prompt) {
  std::string answer;
  // The result can be ignored: an input that ended leaves the answer empty, which here means the
  // same as a question skipped.
  ReadAnswer(in, prompt, &answer);
  NewLine();
  if (answer.empty()) {
    return std::nullopt;
  }
  return std::optional<std::string>(std::move(answer));
}

}  // namespace

void NewLine() { WriteOut("\n"); }

const CommitType* InputType(InputReader& in) {
  // The prompt holds only views of this list and of the keywords, so both are built before the
  // loop and outlive each repeat of the question.
  const std::string list = TypeList();
  // At a terminal, Up, Down and Tab pick a type's keyword.
  std::array<std::string_view, CommitTypes.size()> keywords;
  for (size_t i = 0; i < CommitTypes.size(); ++i) {
    keywords[i] = CommitTypes[i].Name;
  }
  std::string answer;
  for (;;) {
    if (!ReadAnswer(in, {.lead = list, .text = kTypePrompt, .choices = keywords}, &answer)) {
      return nullptr;
    }
    NewLine();
    if (const CommitType* type = SelectType(answer)) {
      return type;
    }
  }
}

std::optional<std::string> InputScope(InputReader& in) {
  return AskRequired(in, {.text = kScopePrompt, .field = Field::kScope});
}

std::optional<std::string> InputSubject(InputReader& in, std::string_view header_start) {
  return AskRequired(
      in, {.text = kSubjectPrompt, .field = Field::kSubject, .header_start = header_start});
}

std::optional<std::string> InputBody(InputReader& in) {
  return AskOptional(in, {.text = kBodyPrompt, .field = Field::kBody});
}

std::optional<std::string> InputBreakingChange(InputReader& in) {
  return AskOptional(in, {.text = kBreakingChangePrompt, .field = Field::kBreakingChange});
}

std::optional<std::string> InputCloses(InputReader& in) {
  return AskOptional(in, {.text = kClosesPrompt, .field = Field::kCloses});
}
