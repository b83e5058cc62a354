#include "display.h"

#include <algorithm>
#include <optional>

void Display::Start(const LineBuffer& buffer) {
  screen_.Start(buffer);
  AskAboutTypedAhead(buffer);
}

void Display::AskAboutTypedAhead(const LineBuffer& buffer) {
  // Drawn as guessed, such a cluster is asked about now, and its rows drawn again with the answer.
  const size_t unsure = screen_.layout().unsure();
  if (!screen_.Tall() && unsure != std::string::npos &&
      Ask(buffer, unsure, screen_.layout().RowOf(unsure))) {
    Hold(unsure);
  }
}

void Display::Refresh(const LineBuffer& buffer, size_t changed) {
  if (question_.out() || unplaced_) {
    Hold(changed);
    return;
  }
  if (changed == std::string::npos) {
    screen_.Refresh(buffer, changed);
    return;
  }
  const size_t from = screen_.Relayout(buffer, changed);
  if (const size_t unsure = screen_.layout().unsure();
      unsure != std::string::npos && Ask(buffer, unsure, from)) {
    Hold(changed);
    return;
  }
  screen_.Draw(buffer, changed, from);
}

bool Display::Ask(const LineBuffer& buffer, size_t offset, size_t row) {
  const size_t size = screen_.DrawAlone(buffer, offset, row);
  if (size == 0) {
    return false;
  }
  asked_ = offset;
  asked_cluster_.assign(std::string_view(buffer.line()).substr(offset, size));
  question_.Ask(TerminalQuestion::About::kWidth);
  return true;
}

void Display::Answer(const LineBuffer& buffer, size_t row, size_t column) {
  const TerminalQuestion::About about = question_.about();
  if (const TerminalQuestion::Answer answer = question_.Answered();
      answer != TerminalQuestion::Answer::kOurs) {
    if (answer == TerminalQuestion::Answer::kSetAside) {
      // To a question given up on: late, perhaps, but the terminal answers, and is asked again.
      habits_->widths.Resume();
    }
    return;  // to a question given up on, or asked of another display
  }
  if (about == TerminalQuestion::About::kPlace) {
    // A terminal that re-wraps its lines has the cursor on its character, laid out for the new
    // width (the prompt's first rows may have gone into its history, where nothing reaches them);
    // one that keeps its rows, where it was.
    Unhold();
    const ResizePlace place = PlaceAfterResize(expected_, screen_.layout(),
                                               column > 0 ? column - 1 : 0, &habits_->rewrap);
    screen_.Placed(MovedByTheLineBelow(expected_, screen_.layout(), place, habits_->rewrap.kind()),
                   row > 0 ? row - 1 : 0);
    // Knowing where the prompt is, draw it all again, with the keys that came meanwhile (asking
    // first about a kind of cluster among them): even a re-wrapping terminal does not always lay
    // text out as the layout does.
    Refresh(buffer, 0);
    return;
  }
  // Of the cluster as it was asked about: keys typed since may have changed or removed it.
  habits_->widths.Learn(asked_cluster_, static_cast<int>(column > 0 ? column - 1 : 0));
  ShowHeld(buffer);
}

void Display::NoAnswer(const LineBuffer& buffer, bool late) {
  const TerminalQuestion::About about = question_.about();
  if (late) {
    question_.GiveUp();  // its answer may still come
  } else {
    question_.Close();
  }
  if (about == TerminalQuestion::About::kPlace) {
    // Nothing to go by: the terminal is taken to have re-wrapped, as most do.
    screen_.MoveAs(AssumeRewrapped(expected_, screen_.layout()));
    // The keys that came meanwhile, drawn from where they changed the text.
    const size_t changed = held_ ? held_from_ : std::string::npos;
    Unhold();
    Refresh(buffer, changed);
    return;
  }
  if (about == TerminalQuestion::About::kWidth) {
    habits_->widths.GiveUp();
    ShowHeld(buffer);
  }
}

void Display::ShowHeld(const LineBuffer& buffer) {
  held_ = false;
  // The row asked on shows the cluster asked about: it is drawn again with what changed.
  Refresh(buffer, std::min(held_from_, asked_));
  held_from_ = std::string::npos;
}

void Display::Resize(const LineBuffer& buffer, size_t columns, size_t rows) {
  // While a question about widths is out, the screen does not show the text yet (held back at one
  // column, it shows the text the terminal re-wrapped: where is asked as ever).
  const bool unshown =
      question_.about() == TerminalQuestion::About::kWidth || (held_ && !unplaced_);
  // Through a burst of sizes, the cursor stood where it did before the first.
  const bool burst = question_.about() == TerminalQuestion::About::kPlace;
  const ResizeExpectation first = expected_;
  // The answer to the question out, still to come, tells nothing of the window as it is now.
  question_.GiveUp();
  Unhold();
  expected_ =
      screen_.Resize(buffer, columns, rows, burst ? std::optional(first.before) : std::nullopt);
  if (burst) {
    expected_.rows_before = first.rows_before;
    expected_.below_before = first.below_before;
  }
  unplaced_ = false;
  if (columns == 1 && screen_.layout().overwide()) {
    // In one column, tmux shows a narrow character after a wide one in no row of its own, so no
    // layout tells which rows hold the text the terminal re-wrapped: nothing is drawn over them
    // until the window is wider, where the terminal shows the text whole again.
    unplaced_ = true;
    screen_.MoveAs(AssumeRewrapped(expected_, screen_.layout()));
    return;
  }
  if (unshown) {
    screen_.MoveAs(AssumeRewrapped(expected_, screen_.layout()));
    Refresh(buffer, 0);  // and the cluster asked about is asked about again
    return;
  }
  if (!habits_->widths.asking()) {
    // A terminal that does not answer is taken to have re-wrapped.
    question_.Ask(TerminalQuestion::About::kPlace);
    NoAnswer(buffer);
    return;
  }
  // Where the cursor now stands tells whether the terminal re-wrapped its lines, and how many of
  // the prompt's rows are still on the screen: ask before moving it.
  screen_.AskWhereTheCursorIs();
  question_.Ask(TerminalQuestion::About::kPlace);
}

void Display::Clear(const LineBuffer& buffer) {
  question_.GiveUp();  // the row asked on is gone with the rest, and a resize's question too
  Unhold();
  unplaced_ = false;  // drawn from the screen's top
  screen_.Clear(buffer);
  AskAboutTypedAhead(buffer);
}

void Display::List(const LineBuffer& buffer, std::span<const std::string_view> items) {
  EndQuestion(buffer);
  screen_.List(buffer, items);
  AskAboutTypedAhead(buffer);
}

void Display::Finish(const LineBuffer& buffer) {
  EndQuestion(buffer);
  screen_.Finish(buffer);
}

void Display::EndQuestion(const LineBuffer& buffer) {
  if (unplaced_) {
    // Shown as laid out: the rows of its end at least in place for the lines below.
    unplaced_ = false;
    const size_t changed = held_from_;
    Unhold();
    screen_.Refresh(buffer, changed);
  }
  if (question_.about() == TerminalQuestion::About::kPlace) {
    NoAnswer(buffer);  // before the terminal said where its cursor is after a resize
  }
  if (question_.about() == TerminalQuestion::About::kWidth) {
    // Before the answer: what changed is shown as guessed, and the kind is asked about again when
    // it is next drawn.
    question_.Close();
    const size_t changed = std::min(held_from_, asked_);
    Unhold();
    screen_.Refresh(buffer, changed);
  }
}
