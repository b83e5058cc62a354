// The terminal's replies and what is asked of it: the questions the editor sends, what each
// answer says of what the terminal is and can do, and the answers still owed when raw mode ends.
#pragma once

#include <cstddef>
#include <string_view>

#include "display.h"
#include "keys.h"

/// Synchronized output (DEC private mode 2026): a terminal that has it shows a redraw sent between
/// its start and its end at once, without flicker. Whether it has it is asked once (DECRQM).
inline constexpr size_t kSynchronizedOutputMode = 2026;
inline constexpr char kAskSynchronizedOutput[] = "\x1b[?2026$p";
inline constexpr char kBeginSynchronized[] = "\x1b[?2026h";
inline constexpr char kEndSynchronized[] = "\x1b[?2026l";

/// Which terminal it is (Secondary Device Attributes), asked once with the first prompt: what
/// xterm.js, the emulator of VS Code's terminal and many others, says is the one answer that
/// tells a resize's kind where the cursor's column cannot.
inline constexpr char kAskTerminalVersion[] = "\x1b[>c";
/// "What are you" (Primary Device Attributes), which every terminal answers, in order.
inline constexpr char kAskAttributes[] = "\x1b[c";
inline constexpr size_t kXtermJsKind = 0;
inline constexpr size_t kXtermJsVersion = 276;

/// An answer among keys read but never fed to an editor: owed no more.
void Owe(const Key& key, TerminalHabits::Owed* owed);

/// How long, in milliseconds, the answers owed by a terminal that has answered are waited for at
/// the end: it answers, but a slow link and a loaded machine can take seconds.
inline constexpr int kOwedWait = 5000;

/// Reads the answers the terminal still owes (TerminalHabits::Owed) from `in_fd`, asking once
/// more on `out_fd` what it is, which every terminal answers after all asked before it; whatever
/// else comes meanwhile goes. A terminal that has answered is waited for up to kOwedWait, one that
/// may yet up to AnswerTime::kLongestWait, one that never did for the time learned. REQUIRES: raw
/// mode.
void ReadOwedAnswers(int in_fd, int out_fd, TerminalHabits* habits);
