// A third real terminal for the tests, besides tmux and GNU screen: xterm.js, the emulator inside
// VS Code's terminal, run headless in Node (tests/xterm/host.js) on a pseudo-terminal held here.
// What the program writes is drawn by xterm.js, and what xterm.js answers (cursor reports, what
// it is) goes back to the program, as in VS Code.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

class XtermJs {
 public:
  /// What the terminal shows at one moment.
  struct Look {
    std::vector<std::string> lines;   // the history and the screen
    std::vector<bool> wrapped;        // the line continues the one above it
    std::vector<std::string> styles;  // its first cell's colour: "d", "p<n>", then "+dim"
    int top = 0;                      // the screen's first line
    int rows = 0;
    int x = 0;  // the cursor, on the screen
    int y = 0;
    bool bracketed_paste = false;  // the program has bracketed paste on
    /// The screen's rows joined by newlines, without trailing blanks, as tmux's capture-pane
    /// shows them.
    std::string Screen() const;
    /// Every line with its wrapped continuations joined, without trailing blanks, as tmux's
    /// capture-pane -J shows them.
    std::vector<std::string> Joined() const;
  };

  /// Whether Node and xterm.js are there to run; `why` says what is missing.
  static bool Available(std::string* why);

  /// Runs `call` at xterm.js `columns` by `rows`, with Unicode 11's widths as VS Code has them
  /// (or 6, xterm.js's own, where `unicode` says so). Where `link_ms` is set, what goes to the
  /// program (keys, xterm.js's answers) reaches it that much later, in order, as over a slow link.
  XtermJs(const Invocation& call, int columns, int rows, int unicode = 11, int link_ms = 0);
  XtermJs(const XtermJs&) = delete;
  XtermJs& operator=(const XtermJs&) = delete;
  ~XtermJs();

  /// Sends `bytes` to the program as a person's typing or the terminal's keys would.
  void Send(const std::string& bytes);
  /// Pastes `text` as xterm.js does.
  void Paste(const std::string& text) { ToNode("p " + Hex(text) + "\n"); }
  /// Makes the window `columns` wide (at least two, as xterm.js has it): xterm.js re-lays its
  /// lines, then the program is told.
  void Resize(int columns);
  /// What the terminal shows once everything the program wrote so far is drawn.
  Look Snapshot();
  std::string Screen() { return Snapshot().Screen(); }
  testing::AssertionResult WaitForLook(const std::function<bool(const Look&)>& check,
                                       const std::string& what, int seconds = 30);
  testing::AssertionResult WaitFor(const std::string& text);
  /// The terminal's modes (termios), as a text to compare.
  std::string Modes();
  /// The modes of a new pseudo-terminal, as the program found its own.
  static std::string FreshModes();
  /// Every byte the program wrote.
  std::string sent();
  /// Every byte that reached the program (keys and xterm.js's answers), over the link where there
  /// is one.
  std::string delivered();
  /// Waits for the program's end and returns its wait status.
  int Finish();

 private:
  // Carries the program's output to xterm.js and xterm.js's answers to the program.
  void Pump();
  // Sends `bytes` (or the window's width, `columns`) to the program, after the link's delay;
  // ToProgramDue sends what is due and says in how many milliseconds the next is (-1: none).
  void ToProgram(const std::string& bytes, int columns = 0);
  void TellWidth(int columns);
  int ToProgramDue();
  void ToNode(const std::string& line);
  static std::string Hex(std::string_view bytes);

  TerminalSession session_;
  int rows_;
  pid_t node_ = -1;
  int to_node_ = -1;
  int from_node_ = -1;
  int wake_[2] = {-1, -1};
  std::thread pump_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Look> looks_;  // answers to snapshots, in order
  int resizes_ = 0;         // resizes xterm.js has done
  bool program_gone_ = false;
  std::string sent_;
  int link_ms_;
  struct ToProgramItem {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
    int columns = 0;  // or the window's new width, told to the program
  };
  std::deque<ToProgramItem> to_program_;
  std::string delivered_;  // under mutex_
};

/// Skips the test where xterm.js cannot run, or where the runs go through a wrapper (xterm.js's
/// answers are timed for a program at full speed), saying why.
#define SKIP_WITHOUT_XTERM_JS()                                                   \
  SKIP_UNDER_WRAPPER("xterm.js's answers are timed for a program at full speed"); \
  if (std::string why; !XtermJs::Available(&why)) {                               \
    GTEST_SKIP() << why;                                                          \
  }
