#include "questions.h"

#include <errno.h>

#include "line_editor.h"
#include "output.h"
#include "signals.h"
#include "stream.h"
#include "text.h"

namespace {

constexpr std::string_view kReadContext = "read standard input";
constexpr std::string_view kInputEnded = "input ended before an answer; nothing committed";
constexpr std::string_view kUnreachable =
    "the terminal cannot be read from the background; nothing committed";

constexpr std::string_view kTypePrompt = "选择或输入一个提交类型(必填): ";
constexpr std::string_view kScopePrompt = "说明本次提交的影响范围(必填): ";
constexpr std::string_view kSubjectPrompt = "对本次提交进行简短描述(必填): ";
constexpr std::string_view kBodyPrompt = "对本次提交进行完整描述(选填): ";
constexpr std::string_view kBreakingChangePrompt =
    "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ";
constexpr std::string_view kClosesPrompt = "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

// Reads one line and trims it into `answer`. False when the input ended or failed before a single
// byte came, which is the one case a repeated question could never get past.
bool ReadAnswer(InputReader& in, std::string_view lead, std::string_view prompt,
                std::string* answer, std::span<const std::string_view> choices = {}) {
  const InputReader::End end = in.Ask(lead, prompt, answer, choices);
  if (end != InputReader::End::kLineFeed && answer->empty()) {
    return false;
  }
  // Trim in place: an answer may be many megabytes long.
  std::string_view trimmed = TrimSpace(*answer);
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

std::optional<std::string> AskRequired(InputReader& in, std::string_view prompt) {
  std::string answer;
  for (;;) {
    if (!ReadAnswer(in, {}, prompt, &answer)) {
      return std::nullopt;
    }
    NewLine();
    if (!answer.empty()) {
      return std::optional<std::string>(std::move(answer));
    }
  }
}

std::optional<std::string> AskOptional(InputReader& in, std::string_view prompt) {
  std::string answer;
  ReadAnswer(in, {}, prompt, &answer);
  NewLine();
  if (answer.empty()) {
    return std::nullopt;
  }
  return std::optional<std::string>(std::move(answer));
}

}  // namespace

InputReader::InputReader(int fd, bool line_editor) : fd_(fd), line_editor_(line_editor) {}

InputReader::~InputReader() = default;

void InputReader::Release() {
  if (terminal_) {
    const int late = terminal_->Release();
    terminal_.reset();
    if (late != 0 && !ending_) {
      ending_ = Error{"", late};
    }
  }
}

InputReader::End InputReader::ReadLine(std::string* line) {
  line->clear();
  failure_ = Error{};
  const std::string_view ahead = std::string_view(ahead_).substr(start_);
  if (const size_t lf = ahead.find('\n'); lf != std::string_view::npos) {
    line->assign(ahead.substr(0, lf + 1));
    start_ += lf + 1;
    return End::kLineFeed;
  }
  line->assign(ahead);
  ahead_.clear();
  start_ = 0;
  size_t filled = line->size();
  for (;;) {
    // Read straight into the line, so a long answer is not copied once more on its way; what
    // comes after its line feed is kept for the next line.
    const size_t old = filled;
    const ssize_t n = ReadInto(fd_, line, &filled, kBufferSize, &widened_);
    if (n > 0) {
      const size_t lf = std::string_view(*line).substr(0, filled).find('\n', old);
      if (lf != std::string_view::npos) {
        ahead_.assign(*line, lf + 1, filled - lf - 1);
        line->resize(lf + 1);
        return End::kLineFeed;
      }
      continue;
    }
    line->resize(filled);
    if (n == 0) {
      return End::kEndOfInput;
    }
    failure_ = PosixError(kReadContext, errno);
    return End::kReadError;
  }
}

InputReader::End InputReader::Ask(std::string_view lead, std::string_view prompt, std::string* line,
                                  std::span<const std::string_view> choices) {
  line->clear();
  if (ending_) {
    return End::kEndOfInput;
  }
  if (line_editor_) {
    // The editor takes what was read ahead, and leaves what it reads beyond the answer.
    ahead_.erase(0, start_);
    start_ = 0;
    failure_ = Error{};
    Error err;
    if (!terminal_) {
      terminal_ = std::make_unique<TerminalDialogue>(fd_, 1);
    }
    switch (terminal_->Read(lead, prompt, choices, &ahead_, line, &err)) {
      case EditEnd::kEnter:
        line->push_back('\n');
        return End::kLineFeed;
      case EditEnd::kEndOfInput:
        return End::kEndOfInput;
      case EditEnd::kHangUp:
        // Whatever was typed before the terminal went away is no answer.
        line->clear();
        ending_ = IsIgnored(SIGHUP) ? Error{std::string(kInputEnded)} : Error{"", SIGHUP};
        return End::kEndOfInput;
      case EditEnd::kUnreachable:
        line->clear();
        ending_ = Error{std::string(kUnreachable)};
        return End::kEndOfInput;
      case EditEnd::kSignal:
        line->clear();
        ending_ = err;
        return End::kEndOfInput;
      case EditEnd::kReadError:
        failure_ = err;
        return End::kReadError;
      case EditEnd::kUnavailable:
        // The terminal cannot do raw mode: read it as a pipe, from now on.
        terminal_.reset();
        line_editor_ = false;
        break;
    }
  }
  WriteOut(lead);
  WriteOut(prompt);
  return ReadLine(line);
}

InputReader& Input() {
  static InputReader reader(0, UseLineEditor());
  return reader;
}

void NewLine() { WriteOut("\n"); }

const CommitType* InputType(InputReader& in) {
  const std::string list = TypeList();
  // At a terminal, Up, Down and Tab pick a type's keyword.
  std::array<std::string_view, CommitTypes.size()> keywords;
  for (size_t i = 0; i < CommitTypes.size(); ++i) {
    keywords[i] = CommitTypes[i].Name;
  }
  std::string answer;
  for (;;) {
    if (!ReadAnswer(in, list, kTypePrompt, &answer, keywords)) {
      return nullptr;
    }
    NewLine();
    if (const CommitType* type = SelectType(answer)) {
      return type;
    }
  }
}

std::optional<std::string> InputScope(InputReader& in) { return AskRequired(in, kScopePrompt); }

std::optional<std::string> InputSubject(InputReader& in) { return AskRequired(in, kSubjectPrompt); }

std::optional<std::string> InputBody(InputReader& in) { return AskOptional(in, kBodyPrompt); }

std::optional<std::string> InputBreakingChange(InputReader& in) {
  return AskOptional(in, kBreakingChangePrompt);
}

std::optional<std::string> InputCloses(InputReader& in) { return AskOptional(in, kClosesPrompt); }

Error InputEndedError(const InputReader& in) {
  if (in.ending()) {
    return *in.ending();
  }
  if (!in.failure().text.empty()) {
    return Error{in.failure().text + "; nothing committed"};
  }
  return Error{std::string(kInputEnded)};
}
