// Answers typed at a real terminal: the program runs in tmux, keys are sent as a person types them,
// and what tmux shows (its rendering of the program's output, as a person sees it) is compared with
// the message that git receives.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "harness.h"

namespace {

// `text` (ASCII and wide Chinese characters) as a terminal `columns` wide shows it, each row
// without its trailing blanks, as capture-pane gives it.
std::string Wrapped(const std::string& text, int columns) {
  std::string out;
  std::string row;
  int used = 0;
  for (size_t i = 0; i < text.size();) {
    const bool wide = static_cast<unsigned char>(text[i]) >= 0x80;
    const size_t size = wide ? 3 : 1;
    if (used + (wide ? 2 : 1) > columns) {
      out += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
      row.clear();
      used = 0;
    }
    row += text.substr(i, size);
    used += wide ? 2 : 1;
    i += size;
  }
  return out + row.substr(0, row.find_last_not_of(' ') + 1);
}

// The program in tmux, started from an interactive shell (with job control, as a person's is) that
// notes the terminal's modes before and after it and its exit status; git is a stand-in that keeps
// the message and the terminal's modes while it runs.
class LineEditorRun : public testing::Test {
 protected:
  // Starts at the type question, `columns` wide.
  void Start(int columns = 80, int rows = 24) {
    WriteFile(dir_ / "bashrc", "PS1='$ '\n");
    tmux_ = std::make_unique<Tmux>(
        "env -i HOME=" + dir_.path() +
            " TERM=screen LANG=C.UTF-8 PATH=/usr/bin:/bin bash --rcfile " + dir_ / "bashrc" + " -i",
        columns, rows, "$");
    const std::string program = ProgramCommand();
    unlink((dir_ / "after").c_str());
    tmux_->Type("clear; stty -g > " + dir_ / "before" + "; PATH=" + git_.path_list() +
                " TMPDIR=" + tmp_.path() + " " + program);
    tmux_->Keys("Enter");
    ASSERT_TRUE(tmux_->WaitFor("选择或输入一个提交类型(必填):"));
  }
  // Waits for the end of the run and returns its exit status, as the shell saw it.
  int Status() const {
    EXPECT_TRUE(tmux_->WaitFor("\n$"));
    tmux_->Type("echo \"status=$?\"; stty -g > " + dir_ / "after");
    tmux_->Keys("Enter");
    EXPECT_TRUE(tmux_->WaitFor("\nstatus="));
    const std::string screen = tmux_->Screen();
    return std::atoi(screen.c_str() + screen.find("\nstatus=") + 8);
  }
  void ExpectModesRestored() const {
    EXPECT_TRUE(Eventually([&] { return !ReadFile(dir_ / "after").empty(); }));
    EXPECT_EQ(ReadFile(dir_ / "after"), ReadFile(dir_ / "before"));
  }
  std::string Message() const { return git_.message(); }

  TempDir dir_;
  TempDir tmp_;
  FakeGit git_{std::string(FakeGit::kKeepMessage) +
               "stty -g < /dev/tty > \"$(dirname \"$0\")/modes\"\necho committed\n"};
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(LineEditorRun, WhatTheScreenShowsIsWhatIsCommitted) {
  Start();
  tmux_->Keys("1 Enter");
  ASSERT_TRUE(tmux_->WaitFor("说明本次提交的影响范围(必填):"));
  // Backspace over a wide character takes both its columns.
  tmux_->Type("解析器");
  tmux_->Keys("BSpace");
  tmux_->Type("器");
  EXPECT_TRUE(tmux_->WaitForRow("说明本次提交的影响范围(必填): 解析器"));
  tmux_->Keys("Enter");
  // Moving and inserting anywhere in the answer.
  tmux_->Type("handle input");
  tmux_->Keys("Left Left Left Left Left");
  tmux_->Type("empty ");
  tmux_->Keys("Home");
  tmux_->Type(">");
  tmux_->Keys("End");
  tmux_->Type("<");
  tmux_->Keys("C-a");
  tmux_->Keys("Right");
  tmux_->Type("!");
  tmux_->Keys("C-e");
  EXPECT_TRUE(tmux_->WaitForRow("对本次提交进行简短描述(必填): >!handle empty input<"));
  tmux_->Keys("Enter");
  // Ctrl-W takes the word before the cursor; no other key puts anything into the answer.
  tmux_->Type("中文 第二词");
  tmux_->Keys("C-w");
  tmux_->Type("X");
  tmux_->Keys("Up Down PageUp F1 F5 IC Escape C-g C-v Tab M-x");
  tmux_->Type("Y");
  EXPECT_TRUE(tmux_->WaitForRow("对本次提交进行完整描述(选填): 中文 XY"));
  tmux_->Keys("Enter");
  // Ctrl-U and Ctrl-K take everything before and after the cursor.
  tmux_->Type("gone gone");
  tmux_->Keys("Left C-u C-k");
  tmux_->Type("还在");
  // This prompt is 80 columns wide: the answer begins on the next row.
  EXPECT_TRUE(tmux_->WaitFor("迁移的方法进行描述(选填):\n还在\n"));
  tmux_->Keys("Enter");
  tmux_->Type("#1 #2");
  tmux_->Keys("Left Left Left C-k");
  EXPECT_TRUE(tmux_->WaitForRow("如果本次提交针对某个issue, 列出关闭的issues(选填): #1"));
  tmux_->Keys("Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(
      Message(),
      "feat(解析器): >!handle empty input<\n\n中文 XY\n\nBREAKING CHANGE: 还在\n\nCloses fix #1");
  ExpectModesRestored();
  // The terminal was back in its own modes while git ran, too.
  EXPECT_EQ(ReadFile(git_.dir() + "/modes"), ReadFile(dir_ / "before"));
  // A finished dialogue looks as it always has: each answer on its prompt's row, then an empty row.
  EXPECT_NE(tmux_->Screen().find("构建变动\n选择或输入一个提交类型(必填): 1\n\n"
                                 "说明本次提交的影响范围(必填): 解析器\n\n对本次"),
            std::string::npos)
      << tmux_->Screen();
}

// What each common edit sends the terminal, read back from tmux (pipe-pane): only the
// difference between what it showed and what it should show, the prompt never again.
TEST_F(LineEditorRun, EachEditWritesOnlyWhatChanged) {
  Start();
  tmux_->Keys("1 Enter");
  ASSERT_TRUE(tmux_->WaitFor("说明本次提交的影响范围(必填):"));
  tmux_->Type("ui");
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("对本次提交进行简短描述(必填):"));
  tmux_->Type("x");
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("对本次提交进行完整描述(选填):"));
  const std::string sent = dir_ / "sent";
  tmux_->Run("pipe-pane -o -t main 'cat > " + sent + "'");
  static const struct {
    const char* keys;  // tmux's key names, or text after "-l "
    const char* wrote;
  } kEdits[] = {
      {"-l ab", "ab"},                  // typed at the end, each itself
      {"-l 中", "中"},                  // a wide one
      {"Left", "\b\b"},                 // back over it: its two columns
      {"-l x", "x中\b\b"},              // in the middle: to the end of the row, and back
      {"BSpace", "\b中\x1b[K\b\b"},     // the row's end erased
      {"End", "\x1b[2C"},               // a move
      {"BSpace", "\b\b\x1b[K"},         // at the end
      {"C-w", "\b\b\x1b[K"},            // the word before
      {"-l 编辑器功能", "编辑器功能"},  // typed ahead in one burst: one run
      {"Home", "\x1b[10D"},             // a move as short as can be
      {"C-k", "\x1b[K"},
  };
  size_t seen = 0;
  for (const auto& edit : kEdits) {
    SCOPED_TRACE(edit.keys);
    tmux_->Run(std::string("send-keys -t main ") + edit.keys);
    std::string wrote;
    EXPECT_TRUE(Eventually(
        [&] {
          wrote = ReadFile(sent).substr(std::min(seen, ReadFile(sent).size()));
          return wrote == edit.wrote;
        },
        10))
        << testing::PrintToString(wrote);
    seen += wrote.size();
  }
  tmux_->Run("pipe-pane -t main");
  tmux_->Type("完");
  tmux_->Keys("Enter Enter Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_TRUE(Message().starts_with("feat(ui): x\n\n完")) << Message();
}

// The keys readline's users reach for, with Chinese text: words, the kill ring, undo, transpose.
TEST_F(LineEditorRun, WordKeysKillRingUndoAndTransposeWithChineseText) {
  Start();
  tmux_->Keys("1 Enter");
  ASSERT_TRUE(tmux_->WaitFor("说明本次提交的影响范围(必填):"));
  tmux_->Type("修复 parser的bug");
  tmux_->Keys("M-b M-b");
  tmux_->Type("X");
  ASSERT_TRUE(tmux_->WaitForRow("说明本次提交的影响范围(必填): 修复 parserX的bug"));
  tmux_->Keys("C-_ C-Left C-Left M-d");
  ASSERT_TRUE(tmux_->WaitForRow("说明本次提交的影响范围(必填):  parser的bug"));
  tmux_->Keys("C-e M-BSpace C-y C-y");
  ASSERT_TRUE(tmux_->WaitForRow("说明本次提交的影响范围(必填):  parser的bugbug"));
  tmux_->Keys("C-t");
  ASSERT_TRUE(tmux_->WaitForRow("说明本次提交的影响范围(必填):  parser的bugbgu"));
  tmux_->Keys("Enter");
  // Alt-F and Ctrl-Right move over a word after the cursor; Alt-Y goes round the ring.
  tmux_->Type("中文 text测试");
  tmux_->Keys("C-a M-f");
  tmux_->Type("1");
  tmux_->Keys("C-Right C-Right");
  tmux_->Type("2");
  ASSERT_TRUE(tmux_->WaitForRow("对本次提交进行简短描述(必填): 中文1 text测试2"));
  tmux_->Keys("C-u");
  tmux_->Type("第二");
  tmux_->Keys("C-u C-y M-y");
  ASSERT_TRUE(tmux_->WaitForRow("对本次提交进行简短描述(必填): 中文1 text测试2"));
  tmux_->Keys("Enter Enter Enter Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Message(), "feat(parser的bugbgu): 中文1 text测试2\n\n");  // answers are trimmed
}

// At the type question Up and Down step through the keywords and Tab completes one, listing the
// matches at a second Tab; elsewhere they do nothing. Ctrl-L draws the question at the top.
TEST_F(LineEditorRun, UpDownAndTabPickTheTypeAndCtrlLRedrawsAtTheTop) {
  Start();
  const std::string type_prompt = "选择或输入一个提交类型(必填): ";
  tmux_->Keys("Down Down");
  ASSERT_TRUE(tmux_->WaitForRow(type_prompt + "fix"));
  tmux_->Keys("Up Up");
  ASSERT_TRUE(tmux_->WaitForRow(type_prompt + "chore"));
  tmux_->Keys("C-u");
  tmux_->Type("re");
  tmux_->Keys("Tab");
  ASSERT_TRUE(tmux_->WaitForRow(type_prompt + "refactor"));
  tmux_->Keys("C-u");
  tmux_->Type("f");
  tmux_->Keys("Tab Tab");
  ASSERT_TRUE(tmux_->WaitFor("\n" + type_prompt + "f\nfeat  fix\n" + type_prompt + "f\n"));
  tmux_->Type("ix");
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("说明本次提交的影响范围(必填):"));
  tmux_->Type("范围");
  tmux_->Keys("Up Down Tab");
  tmux_->Type("!");
  ASSERT_TRUE(tmux_->WaitForRow("说明本次提交的影响范围(必填): 范围!"));
  tmux_->Keys("Enter");
  const std::string subject(100, 's');
  tmux_->Type(subject);
  tmux_->Keys("C-l");
  ASSERT_TRUE(tmux_->WaitForScreen(
      [&](const std::string& screen) {
        return screen.starts_with("对本次提交进行简短描述(必填): " + subject.substr(0, 50) + "\n" +
                                  subject.substr(50) + "\n");
      },
      "the question at the top"));
  tmux_->Keys("Enter Enter Enter Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Message(), "fix(范围!): " + subject + "\n\n");
}

TEST_F(LineEditorRun, AWrappedAnswerRedrawsRightAfterEditsAndResizes) {
  Start(40);
  tmux_->Keys("1 Enter");
  // 30 columns of prompt and 25 wide characters: two full rows and a row of their own to type on.
  const std::string long_scope = "这是一个很长的范围名称用于测试自动换行是否正确显示";
  tmux_->Type(long_scope + "在屏幕上");
  ASSERT_TRUE(tmux_->WaitForRow("在屏幕上"));
  // Backspace back across a row boundary.
  tmux_->Keys("BSpace BSpace BSpace BSpace BSpace");
  EXPECT_TRUE(
      tmux_->WaitFor("\n说明本次提交的影响范围(必填): 这是一个很\n"
                     "长的范围名称用于测试自动换行是否正确显\n\n"));
  tmux_->Type("示");
  for (int columns : {30, 70, 40}) {
    SCOPED_TRACE(columns);
    tmux_->Run("resize-window -t main -x " + std::to_string(columns));
    // The prompt shows once, with the answer right after it, wrapped at the new width.
    const std::string rows = Wrapped("说明本次提交的影响范围(必填): " + long_scope, columns);
    EXPECT_TRUE(tmux_->WaitForScreen(
        [&](const std::string& screen) {
          return screen.find("\n" + rows + "\n") != std::string::npos &&
                 screen.find("说明本次") == screen.rfind("说明本次");
        },
        rows));
  }
  // An insertion in the middle of the first row shifts everything after it.
  tmux_->Keys("Home");
  tmux_->Type("中");
  EXPECT_TRUE(tmux_->WaitFor("(必填): 中这是一个\n很长的范围名称用于测试自动换行是否正确显\n示\n"))
      << tmux_->Screen();
  tmux_->Keys("Enter");
  tmux_->Type("subject");
  tmux_->Keys("Enter Enter Enter Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Message(), "feat(中" + long_scope + "): subject\n\n");
}

TEST_F(LineEditorRun, APasteIsOneAnswerWhateverItsLengthAndLines) {
  Start();
  tmux_->Keys("2 Enter");
  tmux_->Type("paste");
  tmux_->Keys("Enter");
  // A megabyte of text in many lines: one subject, each line break one space.
  std::string big;
  while (big.size() < (1u << 20)) {
    big += "粘贴的一行 pasted line\n";
  }
  big += "最后 the end\n";
  tmux_->Paste(big);
  std::string want = big.substr(0, big.size() - 1);
  std::replace(want.begin(), want.end(), '\n', ' ');
  // Enter right after a paste would still be part of its burst: a person looks first.
  ASSERT_TRUE(tmux_->WaitForScreen(
      [](std::string screen) {
        std::erase(screen, '\n');
        return screen.ends_with("最后 the end");
      },
      "the paste's end"));
  PauseAsAPersonWould();
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("对本次提交进行完整描述(选填):"));
  tmux_->Paste("line one\r\nline two\rline three\n\tand\x07 a bell");
  ASSERT_TRUE(tmux_->WaitFor("a bell"));
  PauseAsAPersonWould();
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("迁移的方法进行描述(选填):"));
  tmux_->Keys("Enter Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_TRUE(Message() ==
              "fix(paste): " + want + "\n\nline one line two line three  and a bell\n\n");
  ExpectModesRestored();
}

// Keys typed after a paste are a person's, however briskly they come: each is at least 50 ms after
// the one before (tmux has written one before the next is sent), and none is dropped or turned
// into text, Ctrl-A and Enter included.
TEST_F(LineEditorRun, KeysTypedRightAfterAPasteAreKeys) {
  // Bytes within kPasteTailGap of a paste's end still belong to it: told apart by their timing,
  // which a program slowed down as valgrind slows it may not read in time to see.
  SKIP_UNDER_WRAPPER("keys are told from a paste's tail by when they come, which valgrind hides");
  Start();
  tmux_->Keys("2 Enter");
  tmux_->Paste("pasted words");
  ASSERT_TRUE(tmux_->WaitFor("pasted words"));
  const std::string keys[] = {"C-a", "X",   "Y",      "C-e",  "!",     "C-b", "C-b",
                              "C-b", "C-b", "C-b",    "C-b",  "Space", "C-e", "1",
                              "2",   "3",   "BSpace", "Left", "C-t",   "Z"};
  for (const std::string& key : keys) {
    PauseAsAPersonWould(50);
    tmux_->Keys(key);
  }
  PauseAsAPersonWould(50);
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("对本次提交进行简短描述(必填):"));
  tmux_->Keys("s Enter Enter Enter Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Message(), "fix(XYpasted  words!21Z): s\n\n");
}

TEST_F(LineEditorRun, CtrlDEndsTheInputOnlyOnAnEmptyAnswer) {
  Start();
  tmux_->Keys("C-d");
  EXPECT_EQ(Status(), 1);
  EXPECT_TRUE(
      tmux_->WaitFor("选择或输入一个提交类型(必填):\n"
                     "input ended before an answer; nothing committed\n"));
  ExpectModesRestored();
  EXPECT_EQ(ListDir(git_.dir()), std::vector<std::string>{"git"});

  Start();
  tmux_->Keys("1 Enter");
  tmux_->Type("abc");
  tmux_->Keys("Left C-d");  // inside an answer: delete
  tmux_->Keys("Enter");
  tmux_->Type("s");
  tmux_->Keys("Enter C-d");  // an empty optional answer: absent, and the next question waits
  ASSERT_TRUE(tmux_->WaitFor("迁移的方法进行描述(选填):"));
  tmux_->Keys("Enter Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Message(), "feat(ab): s\n\n");
}

// Keys in the forms of kitty's keyboard protocol and xterm's modifyOtherKeys, as VS Code's terminal
// sends them where a program left the protocol on: Enter answers, Ctrl-A moves, Alt-B moves by a
// word.
TEST_F(LineEditorRun, KeysInKittysAndXtermsFormsAreTheKeysTheyName) {
  Start();
  tmux_->Type("2");
  tmux_->Send("\x1b[13u");
  ASSERT_TRUE(tmux_->WaitFor("说明本次提交的影响范围(必填):"));
  tmux_->Type("world");
  tmux_->Send("\x1b[97;5u");  // Ctrl-A
  tmux_->Type("hello ");
  tmux_->Send("\x1b[27;5;101~");  // Ctrl-E
  tmux_->Send("\x1b[98;3u");      // Alt-B
  tmux_->Send("\x1b[127;3u");     // Alt-Backspace: nothing before the word's start but "hello "
  tmux_->Send("\x1b[27;2;13~");   // Shift-Enter
  ASSERT_TRUE(tmux_->WaitFor("对本次提交进行简短描述(必填):"));
  tmux_->Keys("s Enter Enter Enter Enter");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Message(), "fix(world): s\n\n");
  ExpectModesRestored();
}

TEST_F(LineEditorRun, SignalsEndTheRunWithTheTerminalRestored) {
  static const struct {
    const char* how;
    int status;
  } kCases[] = {{"C-c", 130}, {"kitty's C-c", 130}, {"SIGTERM", 143}, {"SIGHUP", 129}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    Start();
    tmux_->Keys("1 Enter");
    tmux_->Type("half an answer");
    ASSERT_TRUE(tmux_->WaitFor("half an answer"));
    if (c.how[0] == 'C') {
      tmux_->Keys(c.how);
    } else if (c.how[0] == 'k') {
      tmux_->Send("\x1b[99;5u");  // as a terminal sends it where a program left kitty's protocol on
    } else {
      // The program is the pane shell's only child.
      const std::string shell = tmux_->Run("display -p -t main '#{pane_pid}'");
      Sh(std::string("pkill -") + (c.how + 3) + " -P " + shell.substr(0, shell.size() - 1));
    }
    EXPECT_EQ(Status(), c.status);
    ExpectModesRestored();
    EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
    EXPECT_EQ(ListDir(git_.dir()), std::vector<std::string>{"git"});
  }
}

// Ctrl-Z gives the terminal back to the shell; after fg the question and the answer so far are
// drawn again and editing goes on.
TEST(LineEditorJobControl, CtrlZStopsAndFgDrawsTheQuestionAgain) {
  SKIP_UNDER_WRAPPER("it catches every signal itself, so nothing stops it");
  FakeGit git(FakeGit::kKeepMessage);
  TempDir dir;
  WriteFile(dir / "bashrc", "PS1='$ '\n");
  Tmux tmux("env -i HOME=" + dir.path() + " TERM=screen LANG=C.UTF-8 PATH=/usr/bin:/bin " +
                "bash --rcfile " + dir / "bashrc" + " -i",
            80, 24, "$");
  tmux.Type("clear; stty -g > " + dir / "before; PATH=" + git.path_list() + " " + TIJIAO_BINARY);
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("选择或输入一个提交类型(必填):"));
  tmux.Keys("3 Enter");
  tmux.Type("sco");
  ASSERT_TRUE(tmux.WaitFor("(必填): sco"));
  tmux.Keys("C-z");
  ASSERT_TRUE(tmux.WaitFor("Stopped"));
  tmux.Type("stty -g > " + dir / "stopped");
  tmux.Keys("Enter");
  tmux.Type("fg");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("\n说明本次提交的影响范围(必填): sco\n"));
  EXPECT_EQ(ReadFile(dir / "stopped"), ReadFile(dir / "before"));
  tmux.Type("pe");
  EXPECT_TRUE(tmux.WaitForRow("说明本次提交的影响范围(必填): scope"));
  tmux.Keys("Enter");
  tmux.Type("suspended once");
  tmux.Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(tmux.WaitFor("列出关闭的issues(选填):\n\n\n$"));
  EXPECT_EQ(git.message(), "docs(scope): suspended once\n\n");
}

}  // namespace

// git's own input is /dev/null, yet a passphrase-protected key signs: gpg finds the terminal that
// the program names for it in GPG_TTY, and asks there.
TEST(TerminalSigning, AsksForTheKeysPassphraseOnTheTerminal) {
  SKIP_UNDER_WRAPPER("it runs the program itself");
  if (access("/usr/bin/pinentry-tty", X_OK) != 0) {
    GTEST_SKIP() << "needs pinentry-tty (Debian's pinentry-tty package)";
  }
  TempDir home;
  const std::string gnupg = home / "gnupg";
  Sh("mkdir -m 700 " + Quoted(gnupg) + " && echo 'pinentry-program /usr/bin/pinentry-tty' > " +
     Quoted(gnupg + "/gpg-agent.conf") + " && GNUPGHOME=" + Quoted(gnupg) +
     " gpg --batch --quiet --pinentry-mode loopback --passphrase 'open sesame' --quick-gen-key "
     "'Test Signer <signer@example.org>' ed25519 sign never 2>/dev/null");
  Repo repo;
  repo.Git(
      "git config user.name 'Test Signer' && git config user.email signer@example.org && "
      "git config user.signingkey signer@example.org");
  WriteFile(home / "bashrc", "PS1='$ '\n");
  {
    Tmux tmux("env -i HOME=" + home.path() + " GNUPGHOME=" + gnupg +
                  " TERM=screen LANG=C.UTF-8 PATH=/usr/bin:/bin GIT_CONFIG_NOSYSTEM=1"
                  " GIT_CONFIG_GLOBAL=/dev/null bash --rcfile " +
                  home / "bashrc" + " -i",
              100, 30, "$");
    tmux.Type("cd " + repo.path() + " && " + TIJIAO_BINARY + " -S");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("选择或输入一个提交类型(必填):"));
    tmux.Keys("1 Enter");
    tmux.Type("core");
    tmux.Keys("Enter");
    tmux.Type("signed at a terminal");
    tmux.Keys("Enter Enter Enter Enter");
    ASSERT_TRUE(tmux.WaitFor("Passphrase:")) << tmux.Screen();
    tmux.Type("open sesame");
    tmux.Keys("Enter");
    EXPECT_TRUE(tmux.WaitFor("] feat(core): signed at a terminal")) << tmux.Screen();
  }
  Sh("GNUPGHOME=" + Quoted(gnupg) + " gpgconf --kill gpg-agent");
  EXPECT_NE(repo.Git("GNUPGHOME=" + Quoted(gnupg) + " git verify-commit HEAD 2>&1")
                .find("Good signature from \"Test Signer <signer@example.org>\""),
            std::string::npos);
}
