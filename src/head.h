// HEAD as the repository's own files have it, read without running git: what the commit was
// before git ran, so that after a doubtful end a commit is told as this run's only when HEAD moved.
#pragma once

#include <optional>
#include <string>

/// The commit id HEAD names for the repository git would find from `dir` (GIT_DIR, or a ".git"
/// found upwards, no further than an entry of `ceilings`, GIT_CEILING_DIRECTORIES' list): its
/// loose or packed ref followed, or the id itself where HEAD is detached; empty where HEAD has no
/// commit yet. Nothing where it cannot be told (no repository found, a form of storing refs not
/// read here).
std::optional<std::string> ReadHead(const std::string& dir, const char* git_dir,
                                    const char* ceilings);
