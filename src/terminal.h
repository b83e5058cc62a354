// The terminal: whether to edit answers on it, its width, and raw mode, with where the program
// stands toward it (foreground, background, or the terminal gone).
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

#include "keys.h"

/// True when answers should be read with the line editor: standard input and standard output are
/// both terminals and TERM is not "dumb".
bool UseLineEditor();

/// The size of the terminal on `fd`: 80 columns when it does not say, and 0 rows.
struct WindowSize {
  size_t columns = 80;
  size_t rows = 0;
};
WindowSize TerminalSize(int fd);

/// Raw mode, with the terminal's signal keys read as keys, so that the editor restores the
/// terminal before anything is stopped or ended by them; bracketed paste on. The modes it found
/// come back when it goes out of scope, and before any other signal whose default action ends
/// the program (SIGPIPE, SIGALRM, SIGUSR1, ...; the ending signals the editor catches itself
/// aside) ends it: those are caught while raw mode is on, and re-raised once the terminal is given
/// back. Only one lives at a time. The caller blocks SIGTTOU while it uses it, so no step is
/// stopped half-way when the program is in the background.
class RawTerminal {
 public:
  enum class Place { kForeground, kBackground, kGone };

  RawTerminal(int in_fd, int out_fd);
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal();

  /// Where the program stands: a terminal that is not its controlling one counts as foreground,
  /// since there is no job control on it.
  Place Where() const;
  /// The keys that send the terminal's signals when it is not in raw mode.
  SignalKeys signal_keys() const;
  /// False when the terminal's modes cannot be read, so raw mode cannot be set.
  bool usable() const { return saved_ok_; }

  /// Sets raw mode (again) and turns bracketed paste on. Fails with errno set.
  [[nodiscard]] bool Enter();
  /// Gives the terminal back as it was; where another process group has taken it meanwhile (the
  /// shell, after a stop), its modes are that group's business and stay.
  void Leave();
  /// True between Enter and Leave.
  bool raw() const { return raw_; }

  /// Writes `text` as the terminal shows it outside raw mode: a line feed also returns the
  /// carriage.
  void WriteText(std::string_view text) const;

  /// True while the program is in the foreground and the terminal is still in its raw mode: no
  /// one else has had it since.
  bool Untouched() const;

 private:
  int in_fd_;
  int out_fd_;
  termios saved_ = {};
  termios raw_modes_ = {};
  bool saved_ok_ = false;
  bool raw_ = false;
  bool guarding_ = false;  // the other ending signals' handlers are ours
};
