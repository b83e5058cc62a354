#include "entry.h"

#include <algorithm>
#include <optional>

#include "about_settings.h"
#include "git.h"
#include "message.h"
#include "output.h"
#include "questions.h"
#include "signals.h"
#include "text.h"

namespace {

struct OptionInfo {
  std::string_view name;
  std::string_view usage;
  bool Options::*value;
};

// Declaration order; the usage screen sorts them by name.
constexpr OptionInfo kOptions[] = {
    {"amend", "覆盖上次提交信息", &Options::amend},
    {"S", "对commit进行签名", &Options::S},
    {"author", "关于本软件开发者", &Options::author},
};

constexpr std::string_view kDefaultProgramName = "git-tijiao";

std::optional<bool> ParseBool(std::string_view value) {
  for (std::string_view on : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (value == on) {
      return true;
    }
  }
  for (std::string_view off : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (value == off) {
      return false;
    }
  }
  return std::nullopt;
}

CommandLine Rejected(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::kRejected;
  line.message = std::move(message);
  return line;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    if (arg.size() < 2 || arg[0] != '-') {
      break;
    }
    if (arg == "--") {
      break;
    }
    std::string_view name = arg;
    name.remove_prefix(arg[1] == '-' ? 2 : 1);
    if (name[0] == '-' || name[0] == '=') {
      return Rejected("bad flag syntax: " + arg);
    }
    std::optional<std::string_view> value;
    if (size_t eq = name.find('=', 1); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionInfo* option = nullptr;
    for (const OptionInfo& candidate : kOptions) {
      if (candidate.name == name) {
        option = &candidate;
      }
    }
    if (option == nullptr) {
      if (name == "h" || name == "help") {
        line.action = CommandLine::Action::kHelp;
        return line;
      }
      return Rejected("flag provided but not defined: -" + std::string(name));
    }
    bool on = true;
    if (value) {
      std::optional<bool> parsed = ParseBool(*value);
      if (!parsed) {
        return Rejected("invalid boolean value " + Quote(*value) + " for -" + std::string(name) +
                        ": parse error");
      }
      on = *parsed;
    }
    line.options.*option->value = on;
  }
  return line;
}

std::string UsageText(std::string_view program) {
  std::string text = "Usage of " + std::string(program) + ":\n";
  std::vector<const OptionInfo*> sorted;
  for (const OptionInfo& option : kOptions) {
    sorted.push_back(&option);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const OptionInfo* a, const OptionInfo* b) { return a->name < b->name; });
  for (const OptionInfo* option : sorted) {
    std::string entry = "  -" + std::string(option->name);
    // A one-letter name leaves room for the text on its own line; longer ones push it below.
    entry += entry.size() <= 4 ? "\t" : "\n    \t";
    entry += option->usage;
    text += entry + "\n";
  }
  return text;
}

void Author() {
  const std::string separator(40, '-');
  WriteOut(std::string("welcome to our website ") + kAboutSite + "\n");
  WriteOut(separator + "\n");
  WriteOut(std::string("腾讯扣扣：") + kAboutMessaging + "\n");
  WriteOut(std::string("电子邮箱：") + kAboutMail + "\n");
  WriteOut(separator + "\n");
  WriteOut(std::string(kAboutNotice) + "\n");
}

namespace {

int Fail(const Error& error) {
  if (!error.text.empty()) {
    WriteOut(error.text + "\n");
  }
  if (error.signal != 0) {
    EndBySignal(error.signal);
  }
  return kExitNotCommitted;
}

// Asks the six questions; false when one of the required ones got no answer.
bool AskAll(InputReader& in, Commit* commit) {
  commit->Type = InputType(in);
  if (commit->Type == nullptr) {
    return false;
  }
  commit->Scope = InputScope(in);
  if (!commit->Scope) {
    return false;
  }
  commit->Subject = InputSubject(in, HeaderStart(*commit));
  if (!commit->Subject) {
    return false;
  }
  commit->Body = InputBody(in);
  commit->BreakingChange = InputBreakingChange(in);
  commit->Closes = InputCloses(in);
  return true;
}

int CommitFlow(InputReader& in, const Options& options) {
  // At a terminal, Up and Tab recall earlier answers from the repository's history.
  in.RecallHistory(StartHistoryRun, options.amend);
  Commit commit;
  const bool answered = AskAll(in, &commit);
  // The terminal is the user's again before any message, and before git and its hooks run.
  in.Release();
  // A terminal that went away, or a signal, during any question commits nothing.
  if (!answered || in.ending()) {
    return Fail(InputEndedError(in));
  }
  // The message refers to the answers, so the record lives until git has run.
  Error err;
  if (GitCommit(GenerateCommit(commit), options.amend, options.S, &err)) {
    return kExitOk;
  }
  // An interrupt passed on to git ends the program by the same signal, so the shell sees it.
  return Fail(err);
}

}  // namespace

int Run(int argc, const char* const* argv, InputReader& in) {
  // An empty argument vector has no name to show; use the installed one.
  const std::string_view program = argc > 0 ? argv[0] : kDefaultProgramName;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
  const CommandLine line = ReadCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      WriteAll(2, UsageText(program));
      return kExitOk;
    case CommandLine::Action::kRejected:
      WriteAll(2, line.message + "\n" + UsageText(program));
      return kExitUsage;
    case CommandLine::Action::kRun:
      break;
  }
  if (line.options.author) {
    Author();
    return kExitOk;
  }
  return CommitFlow(in, line.options);
}
