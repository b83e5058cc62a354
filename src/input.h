// The one reader over standard input: lines from a pipe or a file, answers edited with the line
// editor at a terminal, and how the dialogue must end when the terminal goes or a signal comes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error.h"
#include "history.h"
#include "process.h"
#include "prompt.h"

class TerminalDialogue;

/// A buffered line reader over a file descriptor. The end of the input is not remembered: the
/// next read asks the descriptor again, so at a terminal the next question waits as usual.
class InputReader {
 public:
  /// How a read ended.
  enum class End {
    kLineFeed,    // a line feed ended the line; it is part of it
    kEndOfInput,  // the input ended first
    kReadError,   // the descriptor failed first; failure() tells why
  };

  /// Reads `fd`; with `line_editor` set (a terminal on both sides), answers are edited on the
  /// terminal with the line editor.
  explicit InputReader(int fd, bool line_editor = false);
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  /// A line is read from the descriptor in steps of this size (a very long one in larger steps).
  static constexpr size_t kBufferSize = 4096;

  /// Replaces `line` with the bytes up to and including the next line feed, or with what came
  /// before the end of the input or a failure (possibly nothing). Lines have no length limit.
  End ReadLine(std::string* line);

  /// Shows `prompt`'s lead (the list of types) and its text, and reads the answer after them:
  /// with the line editor where there is one, as ReadLine does otherwise (the line the editor
  /// returns ends with a line feed after Enter). Once the run must end (the terminal is gone, or
  /// an ending signal came), it shows and reads nothing and says kEndOfInput. At a terminal, Up,
  /// Down and Tab pick the answer from its choices, and recall the earlier answers to its field
  /// where the history is to be read (RecallHistory); its header is previewed under the answer.
  End Ask(const Prompt& prompt, std::string* line);

  /// At a terminal, earlier answers are recalled from the history that `start` starts reading
  /// (HEAD's recent messages): when first needed, or, `amending`, from the first question on;
  /// the type question then recalls the amended commit's type. Nothing is read otherwise.
  void RecallHistory(HistoryStart start, bool amending);

  /// Why the last read failed ("read standard input: reason"); empty when it did not.
  const Error& failure() const { return failure_; }

  /// Why the run must end now whatever the answers, once it must: the terminal is gone (its
  /// signal SIGHUP, or, where hang-ups are ignored, the end-of-input text) or an ending signal
  /// came. Nothing while the dialogue may go on.
  const std::optional<Error>& ending() const { return ending_; }

  /// Ends the dialogue: a terminal the line editor had is given back as it was found, before any
  /// message or git. A signal that came since the last answer becomes the ending.
  void Release();

 private:
  int fd_;
  Error failure_;
  std::string ahead_;  // bytes read beyond the last line; those from start_ on are still unread
  size_t start_ = 0;
  bool widened_ = false;  // a long line has been met, and a pipe behind fd_ widened
  bool line_editor_;
  std::optional<Error> ending_;
  std::unique_ptr<TerminalDialogue> terminal_;  // from the first answer read with the editor
  HistoryStart start_history_;
  bool amending_ = false;
};

/// The one reader over standard input, made on the first call, which main makes before anything
/// else and hands to the entry. It edits answers with the line editor when standard input and
/// output are a terminal.
InputReader& Input();

/// Why a question got no answer from `in`: its input ended, reading it failed, or the run must
/// end (the error then carries the signal to end by, if any).
Error InputEndedError(const InputReader& in);
