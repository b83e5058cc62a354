/*
 * Joins a program on a pseudo-terminal to a Node child over two pipes, with one pump thread
 * carrying bytes between them. Program output goes to Node as hex in text lines, and Node's lines
 * come back as key bytes, resize acknowledgements or snapshots. Resize and Snapshot write a
 * request line, then sleep on changed_ until the pump has recorded the answer. mutex_ guards the
 * queues, counters and byte logs both threads touch, and keeps request lines whole. With a link
 * delay, input for the program waits in a queue with due times, and a byte in the wake_ pipe makes
 * the pump work out its timeout again.
 */
#include "xterm_js.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>

// Hex keeps any byte, a newline included, from ending a request line early: ESC [ becomes "1b5b".
std::string XtermJs::Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, because a negative char shifted right would index before kDigits.
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

namespace {

// Takes lowercase digits only, as Hex writes them: "1b" is 1 * 16 + 11 = 27. An odd last digit is
// dropped.
std::string Unhex(std::string_view hex) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  }
  return out;
}

// Repeats after short writes and EINTR. Any other failure drops the rest without telling the
// caller.
void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

std::string XtermJs::Look::Screen() const {
  std::string out;
  for (int i = top; i < top + rows && i < static_cast<int>(lines.size()); ++i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
    // empty.
    out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return out;
}

std::vector<std::string> XtermJs::Look::Joined() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (wrapped[i] && !out.empty()) {
      out.back() += lines[i];
    } else {
      out.push_back(lines[i]);
    }
  }
  // Trimmed only after joining, so blanks at the end of a wrapped row stay inside the joined line.
  for (std::string& line : out) {
    line.erase(line.find_last_not_of(' ') + 1);
  }
  while (!out.empty() && out.back().empty()) {
    out.pop_back();
  }
  return out;
}

bool XtermJs::Available(std::string* why) {
  struct stat info {};
  if (stat(TIJIAO_XTERM_MODULES "/@xterm/headless/package.json", &info) != 0) {
    *why = "xterm.js is not installed (npm ci in " TIJIAO_XTERM_MODULES "/.. did not run)";
    return false;
  }
  // The shell's own status for a command it can't find is nonzero too, so one test covers a
  // missing and a failing node.
  if (system("node --version >/dev/null 2>&1") != 0) {
    *why = "node is not installed";
    return false;
  }
  return true;
}

XtermJs::XtermJs(const Invocation& call, int columns, int rows, int unicode, int link_ms)
    : session_(call, columns, rows), rows_(rows), link_ms_(link_ms) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the spare pipe ends out of node; the dup2 copies at 0 and 1 don't carry
  // the flag and survive the exec.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes for xterm.js";
    return;
  }
  node_ = fork();
  if (node_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    setenv("TIJIAO_XTERM_MODULES", TIJIAO_XTERM_MODULES, 1);
    execlp("node", "node", TIJIAO_XTERM_HOST, std::to_string(columns).c_str(),
           std::to_string(rows).c_str(), std::to_string(unicode).c_str(), nullptr);
    _exit(127);
  }
  close(in[0]);
  // With this copy closed, the pump reads end of file once Node exits.
  close(out[1]);
  to_node_ = in[1];
  from_node_ = out[0];
  // Started last, since the pump uses the descriptors set just above.
  pump_ = std::thread([this] { Pump(); });
}

XtermJs::~XtermJs() {
  if (pump_.joinable()) {
    // The pump must be joined before the descriptors it polls are closed; 'x' tells it to return.
    WriteAllTo(wake_[1], "x");
    pump_.join();
  }
  for (const int fd : {to_node_, from_node_, wake_[0], wake_[1]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  if (node_ > 0) {
    kill(node_, SIGKILL);
    waitpid(node_, nullptr, 0);
  }
}

void XtermJs::ToNode(const std::string& line) {
  std::lock_guard lock(mutex_);
  WriteAllTo(to_node_, line);
}

void XtermJs::Pump() {
  std::string from_node;
  bool program = true;
  for (;;) {
    // poll skips a negative descriptor, so after the program has gone the loop still serves
    // snapshots and resizes.
    pollfd p[3] = {{wake_[0], POLLIN, 0},
                   {from_node_, POLLIN, 0},
                   {program ? session_.master() : -1, POLLIN, 0}};
    // ToProgramDue first sends whatever is due, then gives the time to the next item as the
    // timeout; -1 sleeps until a descriptor is ready.
    if (poll(p, 3, ToProgramDue()) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (p[0].revents != 0) {
      char woken[64];
      // One read may take several wake bytes, so an 'x' is looked for anywhere among the 'k's.
      const ssize_t n = read(wake_[0], woken, sizeof woken);
      if (n <= 0 ||
          std::string_view(woken, static_cast<size_t>(n)).find('x') != std::string_view::npos) {
        return;  // to end
      }
      continue;  // keys to send after the link's delay
    }
    char buffer[65536];
    if (p[2].revents != 0) {
      const ssize_t n = read(session_.master(), buffer, sizeof buffer);
      if (n > 0) {
        const std::string_view bytes(buffer, static_cast<size_t>(n));
        {
          // Released before ToNode, which locks the same non-recursive mutex.
          std::lock_guard lock(mutex_);
          sent_ += bytes;
        }
        ToNode("w " + Hex(bytes) + "\n");
      } else if (n == 0 || errno != EINTR) {
        program = false;  // every holder of the terminal is gone
        std::lock_guard lock(mutex_);
        program_gone_ = true;
        changed_.notify_all();
      }
    }
    if (p[1].revents != 0) {
      const ssize_t n = read(from_node_, buffer, sizeof buffer);
      if (n <= 0) {
        return;  // xterm.js is gone
      }
      from_node.append(buffer, static_cast<size_t>(n));
    }
    // Whole answers only: a snapshot is its header line and as many lines as it says.
    for (;;) {
      const size_t end = from_node.find('\n');
      if (end == std::string::npos) {
        break;
      }
      const std::string line = from_node.substr(0, end);
      if (line.starts_with("k ")) {
        // Answers for a program that has gone are dropped, but their line is still consumed.
        if (program) {
          ToProgram(Unhex(line.substr(2)));
        }
        from_node.erase(0, end + 1);
      } else if (line == "r") {
        from_node.erase(0, end + 1);
        std::lock_guard lock(mutex_);
        ++resizes_;
        changed_.notify_all();
      } else if (line.starts_with("s ")) {
        Look look;
        size_t count = 0;
        std::istringstream header(line.substr(2));
        int paste = 0;
        header >> look.x >> look.y >> look.top >> count >> paste;
        look.bracketed_paste = paste == 1;
        look.rows = rows_;
        size_t at = end + 1;
        bool whole = true;
        for (size_t i = 0; i < count; ++i) {
          const size_t line_end = from_node.find('\n', at);
          if (line_end == std::string::npos) {
            whole = false;
            break;
          }
          const std::string_view row(from_node.data() + at, line_end - at);
          // A row is two marker characters, the text in hex, then optionally a space and the
          // style: after the markers, "6162 d" gives the text "ab" and the style "d".
          look.wrapped.push_back(row.size() > 1 && row[1] == '+');
          // The min keeps substr from throwing on a row shorter than two characters.
          const std::string_view rest = row.substr(std::min<size_t>(2, row.size()));
          const size_t space = rest.find(' ');
          look.lines.push_back(Unhex(rest.substr(0, space)));
          look.styles.emplace_back(space == std::string_view::npos ? "" : rest.substr(space + 1));
          at = line_end + 1;
        }
        // Nothing has been erased yet, so the snapshot is parsed again from its header when more
        // bytes arrive.
        if (!whole) {
          break;
        }
        from_node.erase(0, at);
        std::lock_guard lock(mutex_);
        looks_.push_back(std::move(look));
        changed_.notify_all();
      } else {
        from_node.erase(0, end + 1);  // nothing of ours
      }
    }
  }
}

void XtermJs::Send(const std::string& bytes) {
  if (link_ms_ == 0) {
    session_.Type(bytes);
    std::lock_guard lock(mutex_);
    delivered_ += bytes;
    return;
  }
  // Queued before the wake byte; the other way round the pump could find the queue empty and go
  // back to sleep.
  ToProgram(bytes);
  WriteAllTo(wake_[1], "k");  // the pump sends it when it is due
}

// A positive `columns` makes this a width change and `bytes` is ignored. The pump needs no wake
// byte after calling it, as it checks the queue before its next poll.
void XtermJs::ToProgram(const std::string& bytes, int columns) {
  if (link_ms_ == 0) {
    if (columns > 0) {
      TellWidth(columns);
    } else {
      WriteAllTo(session_.master(), bytes);
      std::lock_guard lock(mutex_);
      delivered_ += bytes;
    }
    return;
  }
  // The due time is taken under the lock and the delay is constant, so the front item is always
  // the earliest.
  std::lock_guard lock(mutex_);
  to_program_.push_back(
      {std::chrono::steady_clock::now() + std::chrono::milliseconds(link_ms_), bytes, columns});
}

void XtermJs::TellWidth(int columns) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows_);
  ioctl(session_.master(), TIOCSWINSZ, &size);  // the kernel tells the program
}

int XtermJs::ToProgramDue() {
  for (;;) {
    ToProgramItem item;
    {
      std::lock_guard lock(mutex_);
      if (to_program_.empty()) {
        return -1;
      }
      const auto left = to_program_.front().due - std::chrono::steady_clock::now();
      if (left > std::chrono::steady_clock::duration::zero()) {
        // Rounded up: 0.4 ms left gives 1, where 0 would make poll return at once and spin.
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
      }
      // Taken out of the queue so that the write, which may block, happens without the lock.
      item = std::move(to_program_.front());
      to_program_.pop_front();
    }
    if (item.columns > 0) {
      TellWidth(item.columns);
    } else {
      WriteAllTo(session_.master(), item.bytes);
      std::lock_guard lock(mutex_);
      delivered_ += item.bytes;
    }
  }
}

void XtermJs::Resize(int columns) {
  // xterm.js is never narrower than two columns, and VS Code tells the program the emulator's
  // size, so the program is told no less either.
  columns = std::max(columns, 2);
  int done = 0;
  {
    std::lock_guard lock(mutex_);
    // Read before the request goes out, so an acknowledgement that comes at once still counts as
    // new.
    done = resizes_;
  }
  ToNode("r " + std::to_string(columns) + " " + std::to_string(rows_) + "\n");
  {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return resizes_ > done; })) {
      ADD_FAILURE() << "xterm.js did not resize";
    }
  }
  if (link_ms_ == 0) {
    TellWidth(columns);
    return;
  }
  ToProgram("", columns);  // over the link, in order with the keys
  WriteAllTo(wake_[1], "k");
}

XtermJs::Look XtermJs::Snapshot() {
  // Uses the same pipe as the program's output, so Node reads the request after all output already
  // passed on.
  ToNode("s\n");
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !looks_.empty(); })) {
    ADD_FAILURE() << "xterm.js did not answer";
    return {};
  }
  Look look = std::move(looks_.front());
  looks_.pop_front();
  return look;
}

testing::AssertionResult XtermJs::WaitForLook(const std::function<bool(const Look&)>& check,
                                              const std::string& what, int seconds) {
  // Kept outside the lambda so that a failure can print the last snapshot checked.
  Look look;
  if (Eventually([&] { return check(look = Snapshot()); }, seconds)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "xterm.js never showed " << what << "; it showed:\n"
                                     << look.Screen();
}

testing::AssertionResult XtermJs::WaitFor(const std::string& text) {
  // Matches against trimmed rows joined by newlines: text that wraps, or that ends in a blank at
  // the end of its row, is not found.
  return WaitForLook(
      [&](const Look& look) { return look.Screen().find(text) != std::string::npos; },
      testing::PrintToString(text));
}

namespace {

// Compares the four flag words and the control characters; line speeds are left out.
std::string ModesOf(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  std::string out = std::to_string(modes.c_iflag) + " " + std::to_string(modes.c_oflag) + " " +
                    std::to_string(modes.c_cflag) + " " + std::to_string(modes.c_lflag);
  for (const cc_t c : modes.c_cc) {
    out += " " + std::to_string(c);
  }
  return out;
}

}  // namespace

std::string XtermJs::Modes() { return ModesOf(session_.master()); }

std::string XtermJs::FreshModes() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  std::string modes = ModesOf(master);
  close(master);
  return modes;
}

std::string XtermJs::sent() {
  // The lock covers the copy, as the pump may be appending.
  std::lock_guard lock(mutex_);
  return sent_;
}

std::string XtermJs::delivered() {
  std::lock_guard lock(mutex_);
  return delivered_;
}

int XtermJs::Finish() {
  {
    std::unique_lock lock(mutex_);
    // The pump sets program_gone_ only when reading the terminal ends, so by then sent_ holds the
    // program's last output.
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return program_gone_; });
  }
  int status = -1;
  waitpid(session_.pid(), &status, 0);
  // The raw wait status, for WIFSIGNALED and WEXITSTATUS to take apart, not an exit code.
  return status;
}
