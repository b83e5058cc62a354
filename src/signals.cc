#include "signals.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

// The handler's whole state: the signals that came, the first ending one, and the child to pass
// ending signals on to.
// A bit for every signal number, 1 to 64 (SignalBit): lock-free, so the handler may set them.
std::atomic<uint64_t> arrived_signals = 0;
static_assert(std::atomic<uint64_t>::is_always_lock_free && NSIG <= 65);
volatile sig_atomic_t first_ending_signal = 0;
volatile sig_atomic_t watched_pid = 0;

// Runs with every caught signal blocked, so it never interrupts itself.
void Note(int sig) {
  const int saved_errno = errno;
  arrived_signals.fetch_or(SignalBit(sig));
  if (IsEnding(sig)) {
    if (first_ending_signal == 0) {
      first_ending_signal = sig;
    }
    if (const pid_t pid = watched_pid; pid > 0) {
      // git cleans up after the four it expects (its lock files, so the next commit can run); any
      // other is passed on as a termination.
      const bool expected = std::find(std::begin(kEndingSignals), std::end(kEndingSignals), sig) !=
                            std::end(kEndingSignals);
      kill(pid, expected ? sig : SIGTERM);
    }
  }
  errno = saved_errno;
}

// Drops `sig` if it is pending (and blocked), so it does not act a second time; true if it was.
bool Discard(int sig) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  const timespec zero = {0, 0};
  bool dropped = false;
  while (sigtimedwait(&one, nullptr, &zero) > 0) {
    dropped = true;
  }
  return dropped;
}

}  // namespace

bool IsEnding(int sig) {
  return sig != SIGCHLD && sig != SIGCONT && sig != SIGTSTP && sig != SIGTTIN && sig != SIGTTOU &&
         sig != SIGWINCH && sig != SIGURG;
}

std::vector<int> SignalsEndingByDefault() {
  std::vector<int> signals = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,  SIGUSR2,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    signals.push_back(sig);
  }
  return signals;
}

SignalScope::SignalScope(std::span<const int> signals, bool keep_ignored) {
  sigemptyset(&set_);
  for (int sig : signals) {
    sigaddset(&set_, sig);
  }
  sigprocmask(SIG_BLOCK, &set_, &old_mask_);
  wait_mask_ = old_mask_;
  arrived_signals = 0;
  first_ending_signal = 0;
  watched_pid = 0;
  struct sigaction action = {};
  action.sa_handler = Note;
  action.sa_mask = set_;
  for (int sig : signals) {
    if (count_ == static_cast<int>(std::size(saved_))) {
      break;
    }
    Saved& saved = saved_[count_++];
    saved.sig = sig;
    sigaction(sig, nullptr, &saved.action);
    if (keep_ignored && saved.action.sa_handler == SIG_IGN && sig != SIGCHLD) {
      continue;
    }
    sigdelset(&wait_mask_, sig);
    // Only a child's end wakes the wait, not its stops; and a handler of our own undoes an
    // inherited "ignore", under which the child's end could not be waited for.
    action.sa_flags = sig == SIGCHLD ? SA_NOCLDSTOP : 0;
    sigaction(sig, &action, nullptr);
  }
}

SignalScope::~SignalScope() {
  watched_pid = 0;
  for (int i = 0; i < count_; ++i) {
    struct sigaction& action = saved_[i].action;
    if (ignore_ending_after_ && IsEnding(saved_[i].sig)) {
      action.sa_handler = SIG_IGN;
      action.sa_flags = 0;
    }
    sigaction(saved_[i].sig, &action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

void SignalScope::LetIn() const {
  const timespec zero = {0, 0};
  ppoll(nullptr, 0, &zero, &wait_mask_);
}

uint64_t SignalScope::Take() { return arrived_signals.exchange(0); }

int SignalScope::first_ending() const { return first_ending_signal; }

void SignalScope::Watch(pid_t pid) { watched_pid = pid; }

bool SignalScope::StopGroup(int sig) {
  struct sigaction ours;
  sigaction(sig, nullptr, &ours);
  if (ours.sa_handler == SIG_IGN) {
    return false;
  }
  Discard(sig);  // one that came already would stop the program a second time
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigaction(sig, &stop, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &one, &before);
  // Delivered to this process before kill returns: it stops here until continued.
  kill(0, sig);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(sig, &ours, nullptr);
  // The continue that brought it back is this call's own end, not news for the caller.
  if (sigismember(&set_, SIGCONT) != 1) {
    return false;
  }
  const bool continued = Discard(SIGCONT) || (arrived_signals & SignalBit(SIGCONT)) != 0;
  arrived_signals.fetch_and(~SignalBit(SIGCONT));
  return continued;
}

int EndingSignalIn(uint64_t arrived) {
  for (int sig : kEndingSignals) {
    if ((arrived & SignalBit(sig)) != 0) {
      return sig;
    }
  }
  for (int sig = 1; sig < NSIG; ++sig) {
    if ((arrived & SignalBit(sig)) != 0 && IsEnding(sig)) {
      return sig;
    }
  }
  return 0;
}

bool IsIgnored(int sig) {
  struct sigaction action;
  return sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

SignalBlock::SignalBlock(int sig) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_BLOCK, &one, &old_mask_);
}

SignalBlock::~SignalBlock() { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }

void RaiseWithDefaultAction(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void EndBySignal(int sig) {
  RaiseWithDefaultAction(sig);
  _exit(128 + sig);  // only if the signal's default action did not end the program
}
