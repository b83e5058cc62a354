// Signals: one scope that catches them for the editor and for the git run alike, and the ways to
// stop or end the program by a signal as if it had never been caught.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

/// The signals that end a run: interrupt, termination, hang-up and quit, the keys' and the
/// shell's; they come first where several came. Any other caught signal but those of job control
/// and a child's end ends a run too.
inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

/// The bit of signal `sig` (1 to 64) among those SignalScope::Take gives.
constexpr uint64_t SignalBit(int sig) { return uint64_t{1} << (sig - 1); }

/// True for a caught signal that ends a run: all but SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU,
/// SIGWINCH and SIGURG.
bool IsEnding(int sig);

/// The first ending signal among `arrived` (bits as SignalScope::Take gives them), or 0.
int EndingSignalIn(uint64_t arrived);

/// The signals whose default action ends the program and that may be sent to it from outside:
/// all of them but SIGKILL, SIGPIPE and SIGXFSZ (which a write raises), and the faults a program
/// raises on itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS); the real-time
/// ones included.
std::vector<int> SignalsEndingByDefault();

/// While it lives, catches the given signals and notes each one that comes; an ending signal is
/// also passed on to the watched child, if any: one of kEndingSignals as it is, any other as
/// SIGTERM. They are blocked except inside a wait made with
/// WaitMask(), so none can slip in between a look at the state and the wait. With `keep_ignored`,
/// a signal the program was started with ignored stays ignored (but SIGCHLD, under which a
/// child's end could not be waited for). Only one lives at a time. When it goes out of scope, the
/// signals get back their earlier actions and mask, and one that came after the last wait acts
/// only then.
class SignalScope {
 public:
  SignalScope(std::span<const int> signals, bool keep_ignored);
  SignalScope(std::initializer_list<int> signals, bool keep_ignored)
      : SignalScope(std::span<const int>(signals.begin(), signals.size()), keep_ignored) {}
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
  ~SignalScope();

  /// The mask to wait with (ppoll): the earlier one, with the caught signals let through.
  const sigset_t* WaitMask() const { return &wait_mask_; }
  /// Lets in the signals that are pending, without waiting.
  void LetIn() const;
  /// The signals that came since the last call, one bit each (SignalBit).
  uint64_t Take();
  /// The first ending signal caught since the scope began, or 0.
  int first_ending() const;

  /// Passes every ending signal caught from now on on to `pid`; 0 stops it.
  void Watch(pid_t pid);

  /// The run's outcome is settled (git committed): from the end of the scope to the program's
  /// exit, which follows at once, the ending signals are ignored, so none can end the program by
  /// a signal that says nothing was committed.
  void IgnoreEndingSignalsAfter() { ignore_ending_after_ = true; }

  /// Stops the whole process group by `sig` (SIGTSTP or SIGTTIN), as the terminal would, and
  /// returns once this process is continued; at once where the signal cannot stop it (it is
  /// ignored, or the group is orphaned). True when it stopped and SIGCONT, which this scope must
  /// catch for it to tell, brought it back; that continue is then not reported by Take.
  bool StopGroup(int sig);

 private:
  sigset_t set_ = {};
  sigset_t old_mask_ = {};
  sigset_t wait_mask_ = {};
  struct Saved {
    int sig;
    struct sigaction action;
  };
  Saved saved_[NSIG] = {};  // each signal at most once
  int count_ = 0;
  bool ignore_ending_after_ = false;
};

/// True when `sig` is ignored now.
bool IsIgnored(int sig);

/// Blocks `sig` while it lives: SIGTTOU, so that a terminal may be set up or written to from the
/// background without the program being stopped half-way.
class SignalBlock {
 public:
  explicit SignalBlock(int sig);
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;
  ~SignalBlock();

 private:
  sigset_t old_mask_ = {};
};

/// Raises `sig` unblocked and with its default action, as if it had never been caught or blocked;
/// returns only where that action does not end the program (a stop, once continued).
void RaiseWithDefaultAction(int sig);

/// Ends the program by `sig` with its default action, as if it had never been caught.
[[noreturn]] void EndBySignal(int sig);
