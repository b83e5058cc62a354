/*
 * Reads the answers to the program's questions, through the line editor at a terminal or line by
 * line otherwise. Both ways share `ahead_`, the bytes read beyond the last answer, so input typed
 * or piped early is not lost when one hands over to the other. A failed read is kept in `failure_`
 * for that read only, while `ending_`, once set, makes each later Ask return at once.
 * InputEndedError turns this state into the error to report.
 */
#include "input.h"

#include <errno.h>

#include "line_editor.h"
#include "output.h"
#include "signals.h"
#include "stream.h"

namespace {

constexpr std::string_view kReadContext = "read standard input";
constexpr std::string_view kInputEnded = "input ended before an answer; nothing committed";
constexpr std::string_view kUnreachable =
    "the terminal cannot be read from the background; nothing committed";

}  // namespace

InputReader::InputReader(int fd, bool line_editor) : fd_(fd), line_editor_(line_editor) {}

// Defined here because the header only declares TerminalDialogue, and destroying the unique_ptr
// needs the whole type.
InputReader::~InputReader() = default;

void InputReader::Release() {
  if (terminal_) {
    // The dialogue is handed the bytes not yet consumed. A signal number it returns becomes the
    // ending only if there is none yet, so the first reason stands.
    const int late = terminal_->Release(std::string_view(ahead_).substr(start_));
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
    // Only the offset moves: with "a\nb\n" ahead, the first call returns "a\n" and sets `start_`
    // to 2, and the next returns "b\n".
    start_ += lf + 1;
    return End::kLineFeed;
  }
  line->assign(ahead);
  ahead_.clear();
  start_ = 0;
  // `filled` counts the bytes really received; the string may be longer while it serves as the
  // buffer, so it is cut to `filled` before a return without a line feed.
  size_t filled = line->size();
  for (;;) {
    // Read straight into the line, so a long answer is not copied once more on its way; what
    // comes after its line feed is kept for the next line.
    const size_t old = filled;
    const ssize_t n = ReadInto(fd_, line, &filled, kBufferSize, &widened_);
    if (n > 0) {
      // The search starts at `old`, since the bytes before it are known to hold no line feed.
      const size_t lf = std::string_view(*line).substr(0, filled).find('\n', old);
      if (lf != std::string_view::npos) {
        // The tail must be saved before the resize cuts it off.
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

// Only stores the request. The dialogue receives it when Ask creates it, so a call after that does
// not reach the existing dialogue.
void InputReader::RecallHistory(HistoryStart start, bool amending) {
  start_history_ = std::move(start);
  amending_ = amending;
}

InputReader::End InputReader::Ask(const Prompt& prompt, std::string* line) {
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
      if (start_history_) {
        terminal_->RecallHistory(start_history_, amending_);
      }
    }
    switch (terminal_->Read(prompt, &ahead_, line, &err)) {
      case EditEnd::kEnter:
        // Gives an edited answer the same form as a line from a pipe.
        line->push_back('\n');
        return End::kLineFeed;
      case EditEnd::kEndOfInput:
        return End::kEndOfInput;
      case EditEnd::kHangUp:
        // Whatever was typed before the terminal went away is no answer.
        line->clear();
        // With hang-ups ignored, as under nohup, the run ends with a message; otherwise the error
        // carries SIGHUP and no text.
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
        // Not an ending: the next Ask may try the terminal again.
        failure_ = err;
        return End::kReadError;
      case EditEnd::kUnavailable:
        // The terminal cannot do raw mode: read it as a pipe, from now on.
        terminal_.reset();
        line_editor_ = false;
        // Leaves only the switch: this same question is then asked the plain way below, starting
        // with whatever is in `ahead_`.
        break;
    }
  }
  WriteOut(prompt.lead);
  WriteOut(prompt.text);
  return ReadLine(line);
}

InputReader& Input() {
  // One shared instance, because a second reader on the same descriptor would miss the bytes this
  // one has read ahead.
  static InputReader reader(0, UseLineEditor());
  return reader;
}

Error InputEndedError(const InputReader& in) {
  // An ending outranks a read failure, and plain end of input is what remains when neither is set.
  if (in.ending()) {
    return *in.ending();
  }
  if (!in.failure().text.empty()) {
    return Error{in.failure().text + "; nothing committed"};
  }
  return Error{std::string(kInputEnded)};
}
