#include "model_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>

#include "chars.h"

namespace {

// The widths this terminal draws with, character by character: ambiguous ones wide, regional
// indicators wide, joiners and selectors in no column, everything else as Unicode says.
int ModelWidth(char32_t r) {
  if (r == 0x200D || r == 0xFE0F) {
    return 0;
  }
  if (IsAmbiguousWidth(r) || (r >= 0x1F1E6 && r <= 0x1F1FF)) {
    return 2;
  }
  return DisplayWidth(r);
}

}  // namespace

ModelTerminal::ModelTerminal(const Invocation& call, int columns, int rows, bool answers,
                             bool attributes)
    : session_(call, columns, rows), rows_(rows), screen_(columns, rows, ModelWidth) {
  screen_.OnReport([this, answers](int row, int col) {
    ++asked_;
    if (answers) {
      Type("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R");
    }
  });
  screen_.OnModeQuery([this](int mode) {
    if (mode == 2026 && synchronized_) {
      Type("\x1b[?2026;2$y");  // known, and off now
    }
  });
  screen_.OnAttributes([this, attributes] {
    if (attributes) {
      Type("\x1b[?62;22c");  // a VT220, as xterm says
    }
  });
}

void ModelTerminal::Type(const std::string& keys) { session_.Type(keys); }

void ModelTerminal::Resize(int columns) {
  screen_.Resize(columns);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows_);
  ioctl(session_.master(), TIOCSWINSZ, &size);  // the kernel sends the program SIGWINCH
}

testing::AssertionResult ModelTerminal::WaitFor(const std::function<bool(const std::string&)>& done,
                                                const std::string& what, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done(Screen())) {
    if (std::chrono::steady_clock::now() > deadline) {
      return testing::AssertionFailure() << "the screen never showed " << what << "; it showed:\n"
                                         << Screen();
    }
    Pump(50);
  }
  return testing::AssertionSuccess();
}

bool ModelTerminal::Pump(int timeout_ms) {
  pollfd p = {session_.master(), POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) {
    return true;
  }
  char buffer[65536];
  const ssize_t n = read(session_.master(), buffer, sizeof buffer);
  if (n <= 0) {
    return false;  // the program is gone, and its terminal with it
  }
  sent_.append(buffer, static_cast<size_t>(n));
  screen_.Draw(std::string_view(buffer, static_cast<size_t>(n)));
  return true;
}

int ModelTerminal::Finish() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Pump(50) && std::chrono::steady_clock::now() < deadline) {
  }
  return session_.Finish();
}

std::string ModelTerminal::Screen() const { return screen_.Text(); }
