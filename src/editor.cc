/*
 * Turns terminal bytes into edits of one answer and into drawing. Feed decodes one key at a time
 * and passes it to the line buffer, the recall or the display, gathering in `changed` the lowest
 * offset touched, so that one Refresh at the end can show several edits. Steps that draw by
 * themselves first flush that offset and set it back to npos. After kNeedHistory, the caller has
 * to call GiveHistory before feeding the same pending bytes again.
 */
#include "editor.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "output.h"
#include "text.h"

void Editor::Show(WindowSize size, bool fresh) {
  // The new display has no question out and nothing held back, and knows no preview, so the
  // preview is handed over again before anything is drawn.
  display_ = Display(size.columns, *habits_, buffer_.answer_start(), size.rows);
  display_.Preview(preview_);
  if (fresh) {
    display_.Start(buffer_);
  } else {
    display_.DrawAll(buffer_);
  }
}

Editor::Event Editor::Feed(std::string* pending, bool final) {
  size_t used = 0;
  // npos is the largest size_t, so std::min treats it as "nothing yet": npos, then 7, then 3
  // leaves 3.
  size_t changed = std::string::npos;
  Event event = Event::kMore;
  Key key;
  while (event == Event::kMore && used < pending->size() &&
         decoder_.Next(std::string_view(*pending).substr(used), final, &key)) {
    const bool recall_key =
        key.kind == Key::Kind::kUp || key.kind == Key::Kind::kDown || key.kind == Key::Kind::kTab;
    if (recall_key && history_ == History::kAwaited) {
      event = Event::kNeedHistory;  // left pending, read again once the history is in
      break;
    }
    used += key.size;
    // Recalled has to know whether the key before a Tab was a Tab too. With Tab, cursor report,
    // Tab, the flag is put back below, so the second Tab still counts as a repeat.
    const bool tabbed = tabbed_;
    tabbed_ = key.kind == Key::Kind::kTab;
    const bool answer_key =
        key.kind == Key::Kind::kCursorReport || key.kind == Key::Kind::kDeviceAttributes ||
        key.kind == Key::Kind::kTerminalVersion || key.kind == Key::Kind::kModeReport;
    if (answer_key) {
      tabbed_ = tabbed;  // not a key the person pressed
    }
    switch (key.kind) {
      case Key::Kind::kEnter:
        event = Event::kEnter;
        break;
      case Key::Kind::kEndOfInput:
        if (buffer_.answer().empty()) {
          event = Event::kEndOfInput;
        } else {
          changed = std::min(changed, buffer_.Apply(key));
        }
        break;
      case Key::Kind::kInterrupt:
        event = Event::kInterrupt;
        break;
      case Key::Kind::kQuit:
        event = Event::kQuit;
        break;
      case Key::Kind::kSuspend:
        event = Event::kSuspend;
        break;
      case Key::Kind::kUp:
      case Key::Kind::kDown:
      case Key::Kind::kTab:
        if (key.kind == Key::Kind::kTab) {
          display_.Refresh(buffer_, changed);  // a list is shown below what is drawn
          changed = std::string::npos;
        }
        changed = std::min(changed, Recalled(key.kind, tabbed));
        break;
      case Key::Kind::kClearScreen:
        display_.Refresh(buffer_, changed);
        changed = std::string::npos;
        display_.Clear(buffer_);
        break;
      case Key::Kind::kCursorReport:
      case Key::Kind::kDeviceAttributes:
      case Key::Kind::kTerminalVersion:
      case Key::Kind::kModeReport:
        TerminalAnswered(key, &changed);
        break;
      default:
        changed = std::min(changed, buffer_.Apply(key));
        break;
    }
  }
  // The key behind an event is removed with the rest, except one that waits for the history: its
  // size was not added to `used`. Keys after it stay for the next call.
  pending->erase(0, used);
  display_.Refresh(buffer_, changed);
  return event;
}

void Editor::TerminalAnswered(const Key& key, size_t* changed) {
  Owe(key, &habits_->owed);
  switch (key.kind) {
    case Key::Kind::kCursorReport:
      display_.Refresh(buffer_, *changed);  // what came before it is shown in order
      *changed = std::string::npos;
      display_.Answer(buffer_, key.reply.row, key.reply.column);
      ++attributes_due_;  // the answer to the question asked with it follows
      break;
    case Key::Kind::kDeviceAttributes:
      // The count goes 0, 1, 0 as a cursor report and the answer that follows it arrive; an answer
      // that finds 0 had no report ahead of it.
      if (attributes_due_ > 0) {
        --attributes_due_;  // after its cursor report, as every terminal answers
        break;
      }
      // Before the cursor report: the terminal answers no cursor report; wait no longer.
      display_.Refresh(buffer_, *changed);
      *changed = std::string::npos;
      display_.NoAnswer(buffer_);
      break;
    case Key::Kind::kTerminalVersion:
      habits_->answer_time.VersionAnswered();
      if (key.reply.kind == kXtermJsKind && key.reply.version == kXtermJsVersion) {
        habits_->rewrap.Tell(Rewrapping::kAllButCursors);
      }
      break;
    case Key::Kind::kModeReport:
      if (key.reply.mode == kSynchronizedOutputMode) {
        synchronized_output_ = static_cast<int>(key.reply.state);
      }
      break;
    default:
      break;
  }
}

void Editor::GiveHistory(const EarlierAnswers* history, Field field, bool amending) {
  if (history_ != History::kAwaited) {
    return;
  }
  // Set for a null history too, or Feed would stop at the same pending key with kNeedHistory on
  // every call.
  history_ = History::kGiven;
  if (history != nullptr) {
    recall_.Give(*history, field, amending);
  }
}

size_t Editor::Recalled(Key::Kind kind, bool again) {
  std::optional<std::string> text;
  if (kind == Key::Kind::kTab) {
    std::vector<std::string_view> list;
    text = recall_.Complete(buffer_.answer(), again, &list);
    // The list is drawn with the answer as it stands; a completed text replaces it only
    // afterwards, and Feed draws that change.
    if (!list.empty()) {
      display_.List(buffer_, list);
    }
  } else {
    text = recall_.Step(buffer_.answer(), kind == Key::Kind::kDown);
  }
  // Without a text the answer stays as it is, and npos leaves the caller's lowest offset
  // unchanged.
  return text ? buffer_.Replace(*text) : std::string::npos;
}
