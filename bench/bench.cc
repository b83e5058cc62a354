// Measures what git-tijiao adds to the work that cannot be avoided, each figure against its floor,
// runs taken in turn (A B A B ...) and compared as medians, since absolute times drift on a
// shared machine. Prints one table; exits 1 when a row misses its budget.
//
//   tijiao_bench GIT_TIJIAO TRIVIAL [--quick] [--only=N]
//
// --quick takes fewer runs and only the smaller size; --only=N runs row N (1 to 9) alone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(2);
}

void Sh(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(2);
  }
}

void WriteFile(const std::string& path, const std::string& data, mode_t mode = 0644) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) Die("open " + path);
  for (size_t done = 0; done < data.size();) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) Die("write " + path);
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// One process to start: its argument vector, where it runs, and where its streams go.
struct Job {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string cwd;
  std::vector<std::string> env;  // extra "NAME=value" entries, taking precedence
  std::string stdin_path = "/dev/null";
  int stdin_fd = -1;  // used instead of stdin_path when set
  std::string stdout_path = "/dev/null";
  int stdout_fd = -1;  // used instead of stdout_path when set
};

struct Sample {
  double seconds = 0;
  long max_rss_kib = 0;
};

pid_t Start(const Job& job) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (job.stdin_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, job.stdin_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, job.stdin_path.c_str(), O_RDONLY, 0);
  }
  if (job.stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, job.stdout_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, job.stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!job.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, job.cwd.c_str());
  }
  std::vector<std::string> env = job.env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(env.begin(), env.end(),
                     [&](const std::string& s) { return s.starts_with(name); })) {
      env.push_back(entry);
    }
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : job.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, job.argv[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    Die("spawn " + job.argv[0]);
  }
  return pid;
}

long Wait(pid_t pid) {
  int status;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) Die("wait4");
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "child ended by a signal\n");
    std::exit(2);
  }
  return usage.ru_maxrss;
}

using Clock = std::chrono::steady_clock;

// Times `run`, which starts and waits for its processes and returns the peak memory of the one
// that matters.
Sample Time(const std::function<long()>& run) {
  const auto start = Clock::now();
  const long rss = run();
  return {std::chrono::duration<double>(Clock::now() - start).count(), rss};
}

// Runs `job` with the bytes of `path` piped into its standard input by cat, and returns the
// job's peak memory. The bench itself never holds those bytes: a child started from a process
// inherits that process's peak in what the kernel reports for it.
long RunPiped(Job job, const std::string& path) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) Die("pipe");
  Job feeder{{"/usr/bin/cat", path}};
  feeder.stdout_fd = p[1];
  job.stdin_fd = p[0];
  const pid_t feeder_pid = Start(feeder);
  const pid_t pid = Start(job);
  close(p[0]);
  close(p[1]);
  const long rss = Wait(pid);
  Wait(feeder_pid);
  return rss;
}

// Writes `size` copies of `fill` after `head` and before `tail`, a chunk at a time.
void WriteLarge(const std::string& path, const std::string& head, size_t size, char fill,
                const std::string& tail) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Die("open " + path);
  const std::string chunk(1 << 20, fill);
  std::string pending = head;
  for (size_t left = size; left > 0;) {
    const size_t n = std::min(left, chunk.size());
    if (write(fd, pending.data(), pending.size()) < 0 || write(fd, chunk.data(), n) < 0) {
      Die("write " + path);
    }
    pending.clear();
    left -= n;
  }
  if (write(fd, tail.data(), tail.size()) < 0) Die("write " + path);
  close(fd);
}

// The program at a terminal: a pseudo-terminal of its own, read by the bench as a terminal would
// be, so that what it draws never blocks it.
class TerminalSession {
 public:
  explicit TerminalSession(const std::string& program, const std::string& dir = "") {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Die("posix_openpt");
    winsize size = {24, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    const std::string terminal = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
      const int fd = open(terminal.c_str(), O_RDWR);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      setenv("TERM", "xterm", 1);
      execl(program.c_str(), "git-tijiao", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TerminalSession() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  // Makes the terminal `columns` wide and returns the seconds from the program's question about
  // where its cursor stands (asked once the window has kept its size a while) to its having
  // shown `until`: the redraw's own time, without the wait for the window to settle.
  double Resize(unsigned short columns, std::string_view until) {
    winsize size = {24, columns, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    std::string shown;
    Clock::time_point asked;
    bool was_asked = false;
    while (!was_asked || shown.find(until) == std::string::npos) {
      pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) Die("the program at the terminal stopped answering");
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) Die("read the terminal");
      if (!was_asked) {
        const size_t at = std::string_view(buffer, static_cast<size_t>(n)).find("\x1b[6n");
        if (at == std::string_view::npos) continue;
        asked = Clock::now();
        was_asked = true;
        if (write(master_, "\x1b[24;1R", 8) != 8) Die("answer a cursor report");
        shown.append(buffer + at + 4, static_cast<size_t>(n) - at - 4);
      } else {
        shown.append(buffer, static_cast<size_t>(n));
      }
    }
    return std::chrono::duration<double>(Clock::now() - asked).count();
  }

  // Writes `keys` while reading what the program shows, until it has shown `until` after them.
  void Type(std::string_view keys, std::string_view until) {
    std::string shown;
    size_t written = 0;
    while (written < keys.size() || shown.find(until) == std::string::npos) {
      pollfd p = {master_, static_cast<short>(POLLIN | (written < keys.size() ? POLLOUT : 0)), 0};
      if (poll(&p, 1, 10000) <= 0) Die("the program at the terminal stopped answering");
      if (p.revents & POLLIN) {
        char buffer[65536];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) Die("read the terminal");
        shown.append(buffer, static_cast<size_t>(n));
        // Answer the editor's questions about widths at once, as a terminal does.
        for (size_t at = shown.size() - static_cast<size_t>(n);
             (at = shown.find("\x1b[6n", at)) != std::string::npos; at += 4) {
          if (write(master_, "\x1b[1;3R", 7) != 7) Die("answer a cursor report");
        }
        // Only the tail can hold what is awaited; the rest need not be kept.
        if (shown.size() > 4 * until.size() + 65536) shown.erase(0, shown.size() - 65536);
      }
      if ((p.revents & POLLOUT) && written < keys.size()) {
        const ssize_t n =
            write(master_, keys.data() + written, std::min<size_t>(keys.size() - written, 4096));
        if (n > 0) written += static_cast<size_t>(n);
      }
    }
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

// The terminal emulator tmux, 80 columns by 24 rows, running one command: for the rows that count
// what a terminal is sent, with its own answers to the program's questions.
class TmuxSession {
 public:
  TmuxSession(const std::string& dir, const std::string& command)
      : tmux_("tmux -L tijiao-bench-" + std::to_string(getpid()) + " "), dir_(dir) {
    Sh(tmux_ + "-f /dev/null new-session -d -x 80 -y 24 " + Quote(command));
  }
  ~TmuxSession() { (void)std::system((tmux_ + "kill-server 2>/dev/null").c_str()); }

  // Waits until the window shows `text` (tmux leaves out the blanks at a row's end).
  void WaitFor(const std::string& text) {
    for (int i = 0; State().find(text) == std::string::npos; ++i) {
      if (i == 2000) Die("tmux never showed " + text);
      usleep(5000);
    }
  }
  // Sends each of `keys` (tmux's key names, or text with a leading "-l "), waiting after each for
  // the window to show its effect; the bytes the program wrote for them all.
  size_t BytesFor(const std::vector<std::string>& keys) {
    const std::string out = dir_ + "/pane";
    Sh(tmux_ + "pipe-pane -o " + Quote("cat > " + out + "; touch " + out + ".done"));
    for (const std::string& key : keys) {
      const std::string before = State();
      Sh(tmux_ + "send-keys " + key);
      for (int i = 0; State() == before; ++i) {
        if (i == 2000) Die("tmux never showed the key " + key);
        usleep(2000);
      }
    }
    Sh(tmux_ + "pipe-pane");
    for (int i = 0; access((out + ".done").c_str(), F_OK) != 0; ++i) {
      if (i == 2000) Die("the pane's output never ended");
      usleep(5000);
    }
    const auto bytes = static_cast<size_t>(std::filesystem::file_size(out));
    Sh("rm -f " + out + " " + out + ".done");
    return bytes;
  }
  void Send(const std::string& keys) { Sh(tmux_ + "send-keys " + keys); }

  static std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
  }

 private:
  // What the window shows, and where its cursor is.
  std::string State() {
    std::string state;
    FILE* pipe =
        popen((tmux_ + "capture-pane -p \\; display -p '#{cursor_x},#{cursor_y}'").c_str(), "r");
    if (pipe == nullptr) Die("popen tmux");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) state.append(buffer, n);
    pclose(pipe);
    return state;
  }

  std::string tmux_;
  std::string dir_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Row {
  std::string name;
  double a = 0, b = 0;  // medians in seconds
  double budget = 0;
  long rss_kib = 0;           // peak of the program, largest over the runs
  double rss_budget_kib = 0;  // 0: no memory budget
  bool Ok() const { return a / b <= budget && (rss_budget_kib == 0 || rss_kib <= rss_budget_kib); }
};

// Alternates the two sides `pairs` times, with `prepare(i)` run before each pair outside timing.
Row Compare(const std::string& name, int pairs, double budget,
            const std::function<void(int)>& prepare, const std::function<Sample(int)>& a,
            const std::function<Sample(int)>& b) {
  std::vector<double> as, bs;
  Row row{name};
  row.budget = budget;
  for (int i = 0; i < pairs; ++i) {
    prepare(i);
    // Start with either side in turn, so neither always runs on a warmer machine.
    Sample sa, sb;
    if (i % 2 == 0) {
      sa = a(i);
      sb = b(i);
    } else {
      sb = b(i);
      sa = a(i);
    }
    as.push_back(sa.seconds);
    bs.push_back(sb.seconds);
    row.rss_kib = std::max(row.rss_kib, sa.max_rss_kib);
  }
  row.a = Median(as);
  row.b = Median(bs);
  return row;
}

std::string Ms(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f ms", s * 1000);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s GIT_TIJIAO TRIVIAL [--quick] [--only=N]\n", argv[0]);
    return 2;
  }
  // The runs change directory; the programs are named absolutely.
  char* tijiao_path = realpath(argv[1], nullptr);
  char* trivial_path = realpath(argv[2], nullptr);
  if (tijiao_path == nullptr || trivial_path == nullptr) Die("realpath");
  const std::string tijiao = tijiao_path;
  const std::string trivial = trivial_path;
  // The stand-in git that ends at once is built beside the driver.
  char* self = realpath("/proc/self/exe", nullptr);
  if (self == nullptr) Die("realpath /proc/self/exe");
  const std::string bench_dir = std::string(self).substr(0, std::string(self).rfind('/'));
  const std::string exit_at_once = bench_dir + "/exit_at_once";
  const std::string wrapper_floor = bench_dir + "/wrapper_floor";
  const std::string hold_floor = bench_dir + "/hold_floor";
  free(self);
  free(tijiao_path);
  free(trivial_path);
  bool quick = false;
  int only = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      quick = true;
    } else if (arg.starts_with("--only=")) {
      only = std::atoi(arg.c_str() + 7);
    }
  }
  auto wanted = [&](int row) { return only == 0 || only == row; };
  char templ[] = "/tmp/tijiao-bench-XXXXXX";
  if (mkdtemp(templ) == nullptr) Die("mkdtemp");
  const std::string dir = templ;
  const std::string git = "/usr/bin/git";

  // Stand-ins for git: one that ends at once, and one that prints a chosen file.
  Sh("mkdir " + dir + "/quiet " + dir + "/loud " + dir + "/tmp");
  std::filesystem::copy_file(exit_at_once, dir + "/quiet/git");
  WriteFile(dir + "/loud/git", "#!/bin/sh\nexec /usr/bin/cat \"$LOUD_FILE\"\n", 0755);
  const std::string answers = "feat\ncore\nfirst commit\n\n\n\n";
  WriteFile(dir + "/answers", answers);
  WriteFile(dir + "/message", "feat(core): first commit\n\n");
  const std::string git_env[] = {
      "GIT_CONFIG_NOSYSTEM=1",    "GIT_CONFIG_GLOBAL=/dev/null",
      "GIT_AUTHOR_NAME=Bench",    "GIT_AUTHOR_EMAIL=bench@example.org",
      "GIT_COMMITTER_NAME=Bench", "GIT_COMMITTER_EMAIL=bench@example.org",
      "TMPDIR=" + dir + "/tmp"};
  std::vector<std::string> env(std::begin(git_env), std::end(git_env));

  std::vector<Row> rows;

  // 1. A whole commit, against git committing the same message itself. The program runs git
  // without -q, as it must show git's summary; the second line, without a budget, compares it
  // with git doing that same work alone.
  if (wanted(1)) {
    const int pairs = quick ? 11 : 41;
    auto repo = [&](int i, char side) { return dir + "/repo-" + side + std::to_string(i); };
    auto prepare = [&](int i) {
      for (char side : {'a', 'b'}) {
        Sh("git init -q " + repo(i, side) + " && cd " + repo(i, side) +
           " && echo hello > hello.txt && git add hello.txt");
      }
    };
    auto tijiao_commit = [&](int i) {
      Job job{{tijiao}, repo(i, 'a'), env, dir + "/answers"};
      return Time([&] { return Wait(Start(job)); });
    };
    auto git_commit = [&](bool quiet) {
      return [&, quiet](int i) {
        Job job{{git, "commit", "-F", dir + "/message"}, repo(i, 'b'), env};
        if (quiet) {
          job.argv.insert(job.argv.begin() + 2, "-q");
        }
        return Time([&] { return Wait(Start(job)); });
      };
    };
    auto least_wrapper = [&](int i) {
      Job job{{wrapper_floor, git, "feat(core): first commit\n\n"}, repo(i, 'b'), env};
      return Time([&] { return Wait(Start(job)); });
    };
    // The floor is the least wrapper: any program that must run git as a second process and
    // print its summary does at least that much.
    rows.push_back(Compare("commit: git-tijiao vs least wrapper", pairs, 1.10, prepare,
                           tijiao_commit, least_wrapper));
    Sh("rm -rf " + dir + "/repo-*");
    rows.push_back(
        Compare("  (vs git commit -q -F)", pairs, 0, prepare, tijiao_commit, git_commit(true)));
    Sh("rm -rf " + dir + "/repo-*");
    rows.push_back(Compare("  (same git work: vs git commit -F)", pairs, 0, prepare, tijiao_commit,
                           git_commit(false)));
    Sh("rm -rf " + dir + "/repo-*");
    // What the floor itself adds to git committing alone: a second process, the message file
    // and git's summary.
    rows.push_back(Compare(
        "  (least wrapper vs git commit -q -F)", pairs, 0, prepare,
        [&](int i) {
          Job job{{wrapper_floor, git, "feat(core): first commit\n\n"}, repo(i, 'a'), env};
          return Time([&] { return Wait(Start(job)); });
        },
        git_commit(true)));
    Sh("rm -rf " + dir + "/repo-*");
    // What git's summary alone costs: work the program must have git do, which the floor skips.
    rows.push_back(
        Compare("  (git's summary: git commit -F vs -q -F)", pairs, 0, prepare, git_commit(false),
                [&](int i) {
                  // git_commit works in repository b; this side takes repository a.
                  Job job{{git, "commit", "-q", "-F", dir + "/message"}, repo(i, 'a'), env};
                  return Time([&] { return Wait(Start(job)); });
                }));
    Sh("rm -rf " + dir + "/repo-*");
  }

  // 2. Start-up, against a static C program that prints as much.
  if (wanted(2))
    rows.push_back(Compare(
        "start-up: git-tijiao -author vs static C", quick ? 101 : 501, 1.5, [](int) {},
        [&](int) {
          Job job{{tijiao, "-author"}};
          return Time([&] { return Wait(Start(job)); });
        },
        [&](int) {
          Job job{{trivial}};
          return Time([&] { return Wait(Start(job)); });
        }));

  const std::vector<size_t> sizes_mib =
      quick ? std::vector<size_t>{64} : std::vector<size_t>{64, 256};
  std::vector<double> answer_times, output_times;

  // 3. One long answer through a pipe, against moving the same bytes from a pipe into a file.
  for (size_t mib : wanted(3) ? sizes_mib : std::vector<size_t>{}) {
    const std::string input = dir + "/long-answer";
    WriteLarge(input, "1\ncore\n", mib << 20, 's', "\n\n\n\n");
    const std::string file = dir + "/tmp/copy";
    std::vector<std::string> quiet_env = env;
    quiet_env.push_back("PATH=" + dir + "/quiet");
    auto cat_floor = [&](int) {
      Job job{{"/usr/bin/cat"}, dir, env};
      job.stdout_path = file;
      // The program makes its file and removes it again; so does the floor.
      return Time([&] {
        const long rss = RunPiped(job, input);
        unlink(file.c_str());
        return rss;
      });
    };
    Row row = Compare(
        "long answer " + std::to_string(mib) + " MiB vs cat > FILE", mib >= 256 ? 7 : 11, 3.0,
        [](int) {},
        [&](int) {
          Job job{{tijiao}, dir, quiet_env};
          return Time([&] { return RunPiped(job, input); });
        },
        cat_floor);
    row.rss_budget_kib = 2.5 * static_cast<double>(mib << 10);
    answer_times.push_back(row.a);
    rows.push_back(row);
    // Holding the text at all, touching its memory once, against the same floor: what no program
    // that keeps a whole answer before writing it can avoid.
    rows.push_back(Compare(
        "  (holding it once vs cat > FILE)", mib >= 256 ? 7 : 11, 0, [](int) {},
        [&](int) {
          Job job{{hold_floor, std::to_string(mib << 20), file}, dir, env};
          return Time([&] { return RunPiped(job, input); });
        },
        cat_floor));
    unlink(input.c_str());
  }

  // 4. A long git output, against the same stand-in piped into cat >/dev/null.
  for (size_t mib : wanted(4) ? sizes_mib : std::vector<size_t>{}) {
    const std::string loud_file = dir + "/loud.out";
    WriteLarge(loud_file, "", mib << 20, 'x', "");
    std::vector<std::string> loud_env = env;
    loud_env.push_back("PATH=" + dir + "/loud");
    loud_env.push_back("LOUD_FILE=" + loud_file);
    Row row = Compare(
        "git output " + std::to_string(mib) + " MiB vs git | cat", mib >= 256 ? 7 : 11, 3.0,
        [](int) {},
        [&](int) {
          Job job{{tijiao}, dir, loud_env, dir + "/answers"};
          return Time([&] { return Wait(Start(job)); });
        },
        [&](int) {
          return Time([&] {
            int p[2];
            if (pipe2(p, O_CLOEXEC) != 0) Die("pipe");
            Job stand_in{{dir + "/loud/git"}, dir, loud_env};
            stand_in.stdout_fd = p[1];
            Job cat{{"/usr/bin/cat"}, dir, env};
            cat.stdin_fd = p[0];
            const pid_t a = Start(stand_in);
            const pid_t b = Start(cat);
            close(p[0]);
            close(p[1]);
            Wait(a);
            return Wait(b);
          });
        });
    row.rss_budget_kib = 2.5 * static_cast<double>(mib << 10);
    output_times.push_back(row.a);
    rows.push_back(row);
  }
  // 5. A keystroke at the end of a 1 MiB answer, against one at the end of a short answer: a key
  // redraws from the cursor's row on, so the answer's length must not matter.
  if (wanted(5)) {
    TerminalSession short_answer(tijiao);
    TerminalSession long_answer(tijiao);
    for (TerminalSession* session : {&short_answer, &long_answer}) {
      session->Type("", "(必填): ");
      session->Type("1\r", "范围(必填): ");
    }
    short_answer.Type("short", "short");
    std::string paste = "\x1b[200~";
    while (paste.size() < (1u << 20)) paste += "一段很长的粘贴 a long paste ";
    paste += "end\x1b[201~";
    long_answer.Type(paste, "end");
    auto keystroke = [](TerminalSession& session) {
      return [&session](int) {
        return Time([&] {
          session.Type("x", "x");
          return 0L;
        });
      };
    };
    rows.push_back(Compare(
        "keystroke: end of 1 MiB answer vs short one", quick ? 201 : 1001, 2.0, [](int) {},
        keystroke(long_answer), keystroke(short_answer)));
  }
  // 6. A 1 MiB paste of Chinese mixed with emoji sequences, against one of ASCII, until it is
  // shown and the editor is ready for Enter: every cluster of it is found and measured.
  if (wanted(6)) {
    std::string mixed = "\x1b[200~";
    std::string ascii = "\x1b[200~";
    while (mixed.size() < (1u << 20)) {
      mixed += "中文粘贴，含表情\U0001F44D\U0001F3FD和\u2764\uFE0F还有\U0001F468\u200D\U0001F469 ";
    }
    while (ascii.size() < (1u << 20)) ascii += "an ascii paste of some words ";
    mixed += "end\x1b[201~";
    ascii += "end\x1b[201~";
    std::unique_ptr<TerminalSession> mixed_session;
    std::unique_ptr<TerminalSession> ascii_session;
    auto at_scope = [&tijiao] {
      auto session = std::make_unique<TerminalSession>(tijiao);
      session->Type("", "(必填): ");
      session->Type("1\r", "范围(必填): ");
      return session;
    };
    auto paste = [](std::unique_ptr<TerminalSession>& session, const std::string& text) {
      return [&session, &text](int) {
        return Time([&] {
          session->Type(text, "end");
          return 0L;
        });
      };
    };
    rows.push_back(Compare(
        "paste: 1 MiB Chinese and emoji vs ASCII", quick ? 5 : 11, 2.0,
        [&](int) {
          mixed_session = at_scope();
          ascii_session = at_scope();
        },
        paste(mixed_session, mixed), paste(ascii_session, ascii)));
  }
  // 7. Drawing a 64 KiB answer again after a resize, against drawing it the first time (its
  // paste): a resize draws what the screen shows, not more.
  if (wanted(7)) {
    std::string paste = "\x1b[200~";
    while (paste.size() < (64u << 10)) paste += "一段粘贴的文字 some pasted words ";
    paste += "end\x1b[201~";
    std::unique_ptr<TerminalSession> drawn;  // the answer already shown, to be resized
    std::unique_ptr<TerminalSession> fresh;  // the answer still to be pasted
    auto at_scope = [&tijiao] {
      auto session = std::make_unique<TerminalSession>(tijiao);
      session->Type("", "(必填): ");
      session->Type("1\r", "范围(必填): ");
      return session;
    };
    rows.push_back(Compare(
        "resize: 64 KiB answer drawn again vs first", quick ? 5 : 11, 2.0,
        [&](int) {
          drawn = at_scope();
          drawn->Type(paste, "end");
          fresh = at_scope();
        },
        [&](int) {
          return Sample{drawn->Resize(61, "end"), 0};
        },
        [&](int) {
          return Time([&] {
            fresh->Type(paste, "end");
            return 0L;
          });
        }));
  }
  // 8. The first Up at the scope question, in a repository of 10,000 commits, against one of 10:
  // one git log of the last 500 commits, read while keys are taken, and the recall.
  if (wanted(8)) {
    // Commits made by fast-import: "fix(scope-N): change N", the last one's scope "newest".
    auto make_repo = [&](const std::string& name, int commits) {
      std::string stream;
      for (int i = 1; i <= commits; ++i) {
        const std::string scope = i == commits ? "newest" : "scope-" + std::to_string(i % 97);
        const std::string message = "fix(" + scope + "): change " + std::to_string(i) + "\n";
        stream += "commit refs/heads/main\ncommitter Bench <b@example.org> " +
                  std::to_string(1700000000 + i) + " +0000\ndata " +
                  std::to_string(message.size()) + "\n" + message + "\n";
      }
      const std::string repo = dir + "/" + name;
      WriteFile(dir + "/" + name + ".stream", stream);
      Sh("git init -q -b main " + repo + " && cd " + repo + " && git fast-import --quiet < " + dir +
         "/" + name + ".stream && git reset -q --hard main");
      return repo;
    };
    const std::string large = make_repo("large", 10000);
    const std::string small = make_repo("small", 10);
    std::unique_ptr<TerminalSession> in_large;
    std::unique_ptr<TerminalSession> in_small;
    auto at_scope = [&tijiao](const std::string& repo) {
      auto session = std::make_unique<TerminalSession>(tijiao, repo);
      session->Type("", "(必填): ");
      session->Type("1\r", "范围(必填): ");
      return session;
    };
    auto first_up = [](std::unique_ptr<TerminalSession>& session) {
      return [&session](int) {
        return Time([&] {
          session->Type("\x1b[A", "newest");
          return 0L;
        });
      };
    };
    rows.push_back(Compare(
        "history: first Up, 10,000 commits vs 10", quick ? 11 : 41, 2.0,
        [&](int) {
          in_large = at_scope(large);
          in_small = at_scope(small);
        },
        first_up(in_large), first_up(in_small)));
  }
  // 9. The bytes a key costs the terminal, at tmux with the same prompt and keys as bash's
  // read -e (readline): each key shown before the next.
  struct KeyBytes {
    std::string name;
    double bytes = 0, floor = 0;  // floor 0: an absolute budget, per key
    double budget = 0;
    bool Ok() const { return floor > 0 ? bytes <= budget * floor : bytes <= budget; }
  };
  std::vector<KeyBytes> key_rows;
  if (wanted(9) && std::system("tmux -V >/dev/null 2>&1") == 0) {
    // 20 letters and 10 Chinese characters typed at the end, 5 Left, 3 letters in the middle,
    // 2 Backspace, End, Ctrl-W.
    std::vector<std::string> script;
    for (const char* c :
         {"a",      "b",      "c",      "d",      "e",      "f",      "g",      "h",
          "i",      "j",      "k",      "l",      "m",      "n",      "o",      "p",
          "q",      "r",      "s",      "t",      "\u4E2D", "\u6587", "\u5B57", "\u7B26",
          "\u6D4B", "\u8BD5", "\u7F16", "\u8F91", "\u529F", "\u80FD"}) {
      script.push_back(std::string("-l ") + c);
    }
    for (int i = 0; i < 5; ++i) script.push_back("Left");
    for (const char* c : {"x", "y", "z"}) script.push_back(std::string("-l ") + c);
    for (const char* key : {"BSpace", "BSpace", "End", "C-w"}) script.push_back(key);
    const std::string body_prompt =
        "\u5BF9\u672C\u6B21\u63D0\u4EA4\u8FDB\u884C\u5B8C\u6574"
        "\u63CF\u8FF0(\u9009\u586B): ";
    const std::string shell_env = "env -i TERM=screen LANG=C.UTF-8 HOME=" + dir +
                                  " INPUTRC=/dev/null PATH=" + dir + "/bin:/usr/bin:/bin ";
    double readline = 0;
    {
      TmuxSession bash(dir, shell_env + "P=" + TmuxSession::Quote(body_prompt) +
                                " bash --norc --noprofile -c 'read -e -p \"$P\" x; sleep 60'");
      bash.WaitFor("(\u9009\u586B):");
      readline = static_cast<double>(bash.BytesFor(script));
    }
    Sh("mkdir -p " + dir + "/bin " + dir + "/keys && ln -sf " + tijiao + " " + dir +
       "/bin/git-tijiao && git init -q " + dir + "/keys");
    std::string identity;
    for (const std::string& e : git_env) identity += e + " ";
    TmuxSession program(dir, "cd " + dir + "/keys && " + shell_env + identity + "git tijiao");
    program.WaitFor("(\u5FC5\u586B):");
    program.Send("-l 1 \\; send-keys Enter");
    program.WaitFor("\u8303\u56F4(\u5FC5\u586B):");
    program.Send("-l ui \\; send-keys Enter");
    program.WaitFor("\u63CF\u8FF0(\u5FC5\u586B):");
    std::vector<std::string> letters;
    letters.reserve(20);
    for (int i = 0; i < 20; ++i) letters.push_back(std::string("-l ") + static_cast<char>('a' + i));
    const double subject = static_cast<double>(program.BytesFor(letters)) / 20;
    program.Send("Enter");
    program.WaitFor("(\u9009\u586B):");
    const double body = static_cast<double>(program.BytesFor(script));
    key_rows.push_back({"bytes for the key script, body question", body, readline, 1.5});
    key_rows.push_back({"bytes per key at the subject's end, preview", subject, 0, 40});
  }
  Sh("rm -rf " + dir);

  bool ok = true;
  std::printf("%-44s %12s %12s %7s %7s %11s %11s  %s\n", "row", "git-tijiao", "floor", "ratio",
              "budget", "peak RSS", "RSS budget", "");
  for (const Row& r : rows) {
    ok = ok && r.Ok();
    std::string rss = std::to_string(r.rss_kib / 1024) + " MiB";
    std::string rss_budget =
        r.rss_budget_kib > 0 ? std::to_string(static_cast<long>(r.rss_budget_kib / 1024)) + " MiB"
                             : "-";
    const std::string budget = r.budget > 0 ? std::to_string(r.budget).substr(0, 4) : "-";
    std::printf("%-44s %12s %12s %7.2f %7s %11s %11s  %s\n", r.name.c_str(), Ms(r.a).c_str(),
                Ms(r.b).c_str(), r.a / r.b, budget.c_str(), rss.c_str(), rss_budget.c_str(),
                r.budget == 0 ? "info"
                : r.Ok()      ? "ok"
                              : "MISSED");
  }
  // Linear growth: the time per MiB at the largest size is within 1.5 of that at the smallest.
  auto linear = [&](const char* what, const std::vector<double>& t) {
    if (t.size() < 2) return;
    const double first = t.front() / static_cast<double>(sizes_mib.front());
    const double last = t.back() / static_cast<double>(sizes_mib.back());
    const bool fine = last / first <= 1.5;
    ok = ok && fine;
    std::printf("%-44s %9.3f ms/MiB at %zu MiB, %.3f ms/MiB at %zu MiB: %s\n", what, first * 1000,
                sizes_mib.front(), last * 1000, sizes_mib.back(), fine ? "linear" : "NOT LINEAR");
  };
  for (const KeyBytes& r : key_rows) {
    ok = ok && r.Ok();
    if (r.floor > 0) {
      std::printf("%-44s %12.0f %12.0f %7.2f %7.2f %11s %11s  %s\n", r.name.c_str(), r.bytes,
                  r.floor, r.bytes / r.floor, r.budget, "-", "-", r.Ok() ? "ok" : "MISSED");
    } else {
      std::printf("%-44s %12.1f %12s %7s %7.0f %11s %11s  %s\n", r.name.c_str(), r.bytes, "-", "-",
                  r.budget, "-", "-", r.Ok() ? "ok" : "MISSED");
    }
  }
  linear("growth of the long answer", answer_times);
  linear("growth of the long git output", output_times);
  return ok ? 0 : 1;
}
