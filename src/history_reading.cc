#include "history_reading.h"

void HistoryReading::Start() {
  if (started_ || !start_) {
    return;
  }
  started_ = true;
  due_ = Clock::now() + std::chrono::milliseconds(kHistoryWait);
  if (!start_(&run_)) {
    run_.reset();
  }
}

void HistoryReading::Read() {
  if (run_->Read(&bytes_, kHistoryBytes) && Clock::now() < due_) {
    return;  // more to come
  }
  // Read to its end by a git that succeeded, or up to the limit, it is the history; failed or
  // too slow, there is none.
  const bool read = run_->fd() < 0;
  if (read && (bytes_.size() >= kHistoryBytes || run_->Succeeded())) {
    answers_ = ParseHistory(bytes_);
  }
  run_.reset();
  bytes_ = std::string();
}
