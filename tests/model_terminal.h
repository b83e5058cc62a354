// A second terminal for the tests, besides tmux: a model screen on a pseudo-terminal that draws
// characters with widths of its own choosing (East Asian ambiguous ones wide, emoji sequences as
// the sum of their parts, as CJK-set terminals and libvterm do) and answers cursor reports the
// way it draws. Resized, it keeps its rows as xterm does: cut or widened where they are, never
// re-wrapped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "model_screen.h"

class ModelTerminal {
 public:
  /// Runs `call` on a pseudo-terminal `columns` wide; `answers` says whether it answers cursor
  /// reports at all, `attributes` whether it says what it is (ESC [ c), as every real one does.
  ModelTerminal(const Invocation& call, int columns, int rows, bool answers = true,
                bool attributes = true);
  ModelTerminal(const ModelTerminal&) = delete;
  ModelTerminal& operator=(const ModelTerminal&) = delete;

  /// Sends `keys` as typed.
  void Type(const std::string& keys);
  /// Makes the terminal `columns` wide, telling the program as a terminal does.
  void Resize(int columns);
  /// Draws what the program sends until `done` holds for the screen (rows joined by newlines,
  /// without trailing blanks); false, with what it showed, when it never does.
  testing::AssertionResult WaitFor(const std::function<bool(const std::string&)>& done,
                                   const std::string& what, int seconds = 10);
  testing::AssertionResult WaitForText(const std::string& text) {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, text);
  }
  /// The visible screen, and the cursor's column.
  std::string Screen() const;
  int cursor_col() const { return screen_.col(); }
  /// How many cursor reports the program asked for.
  int reports_asked() const { return asked_; }
  /// From now on, says it has synchronized output (mode 2026) when asked, as kitty does.
  void AnnounceSynchronizedOutput() { synchronized_ = true; }
  /// Every byte the program sent.
  const std::string& sent() const { return sent_; }
  /// Waits for the program's end and returns its wait status.
  int Finish();

 private:
  // Draws what the program sends within `timeout_ms`; false once it has ended.
  bool Pump(int timeout_ms);

  TerminalSession session_;
  int rows_;
  ModelScreen screen_;
  int asked_ = 0;
  bool synchronized_ = false;
  std::string sent_;
};
