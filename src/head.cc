/*
 * Works out the commit id HEAD stands for from git's own files. FindGitDir settles which directory
 * holds the repository; ReadHead then opens HEAD there and follows it through loose and packed
 * refs. Callers must keep three results apart: an id, an empty string for a branch without a
 * commit, and nothing where the answer cannot be told.
 */
#include "head.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "text.h"

namespace {

// Leaves `text` untouched when the file cannot be opened; an empty file counts as read.
bool ReadWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// `path` made relative to `base` where it is not absolute.
std::string Under(const std::string& base, std::string_view path) {
  return path.starts_with('/') ? std::string(path) : base + "/" + std::string(path);
}

std::string_view FirstLine(std::string_view text) {
  return TrimSpace(text.substr(0, std::min(text.find('\n'), text.size())));
}

// The repository's directory for `dir`, as git discovers it.
std::optional<std::string> FindGitDir(const std::string& dir, const char* git_dir,
                                      const char* ceilings) {
  if (git_dir != nullptr && *git_dir != '\0') {
    return Under(dir, git_dir);
  }
  // Colons at both ends make an entry match only as a whole: in ":/srv:/home:", ":/home:" is found
  // but ":/hom:" is not.
  std::string ceiling_list = ceilings != nullptr ? std::string(":") + ceilings + ":" : "";
  std::string at = dir;
  for (;;) {
    const std::string dot_git = at + "/.git";
    if (IsDirectory(dot_git)) {
      return dot_git;
    }
    std::string link;
    if (ReadWhole(dot_git, &link)) {
      const std::string_view line = FirstLine(link);
      // A ".git" file of another form ends the search instead of letting it go on to the parent.
      if (!line.starts_with("gitdir: ")) {
        return std::nullopt;
      }
      return Under(at, line.substr(8));
    }
    const size_t slash = at.find_last_of('/');
    if (slash == std::string::npos || at.empty()) {
      return std::nullopt;
    }
    // The ceiling is compared after the step up, so `dir` itself is searched even when it is
    // listed as one.
    at.resize(slash);
    if (at.empty() || ceiling_list.find(":" + at + ":") != std::string::npos) {
      return std::nullopt;  // git looks no further up than a ceiling, nor at the root
    }
  }
}

}  // namespace

std::optional<std::string> ReadHead(const std::string& dir, const char* git_dir,
                                    const char* ceilings) {
  const std::optional<std::string> found = FindGitDir(dir, git_dir, ceilings);
  if (!found || IsDirectory(*found + "/reftable")) {
    return std::nullopt;
  }
  std::string common = *found;
  // With "../.." in /r/.git/worktrees/w/commondir, refs are looked up from /r/.git, while HEAD
  // still comes from the worktree's own directory.
  if (std::string text; ReadWhole(*found + "/commondir", &text)) {
    common = Under(*found, FirstLine(text));  // a linked worktree: its branches are shared
  }
  std::string text;
  if (!ReadWhole(*found + "/HEAD", &text)) {
    return std::nullopt;
  }
  std::string_view line = FirstLine(text);
  // A symbolic ref, followed a few steps: loose first, then packed.
  for (int step = 0; step < 5 && line.starts_with("ref: "); ++step) {
    // A copy, because `line` points into `text`, which the loose ref's content replaces below.
    const std::string name(line.substr(5));
    std::string loose;
    if (ReadWhole(Under(common, name), &loose)) {
      text = loose;
      line = FirstLine(text);
      continue;
    }
    std::string packed;
    // The result can be ignored: without the file `packed` stays empty and no entry matches.
    ReadWhole(common + "/packed-refs", &packed);
    std::istringstream lines(packed);
    for (std::string entry; std::getline(lines, entry);) {
      const size_t space = entry.find(' ');
      if (space != std::string::npos && !entry.starts_with('#') && !entry.starts_with('^') &&
          entry.substr(space + 1) == name) {
        return entry.substr(0, space);
      }
    }
    return std::string();  // no such branch yet: HEAD has no commit
  }
  // Still symbolic after five steps, as in a loop of refs, or an empty file: no id can be told.
  if (line.starts_with("ref: ") || line.empty()) {
    return std::nullopt;
  }
  return std::string(line);
}
