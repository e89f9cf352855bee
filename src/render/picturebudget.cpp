/*
 * Keeps count of picture memory without allocating any of it. Take adds to used_ and ties the
 * amount to a grant; when the grant is destroyed or assigned over, Give subtracts it and wakes the
 * waiting callers. A grant keeps a plain pointer to its budget, so the budget must outlive it.
 */
#include "render/picturebudget.h"

#include <algorithm>
#include <utility>

namespace orvani::render {

uint64_t PictureBytes(int width, int height, int maxHeight) {
  // Widening first keeps the product out of int. Width 1024 and height 0 with a cap of 32768 count
  // as 134217728 bytes.
  return uint64_t(std::max(width, 0)) * uint64_t(std::max(height > 0 ? height : maxHeight, 0)) * 4;
}

// The source is left empty, so its destructor gives nothing back a second time.
TPictureBudget::TGrant::TGrant(TGrant&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

TPictureBudget::TGrant& TPictureBudget::TGrant::operator=(TGrant&& other) noexcept {
  if (this != &other) {
    if (budget_ != nullptr) {
      budget_->Give(bytes_);
    }
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

TPictureBudget::TGrant::~TGrant() {
  if (budget_ != nullptr) {
    budget_->Give(bytes_);
  }
}

TPictureBudget::TResult TPictureBudget::Take(uint64_t bytes, std::chrono::milliseconds wait,
                                             TGrant& grant, const std::function<bool()>& giveUp) {
  if (bytes > total_) {
    return TResult::TooLarge;
  }
  using TClock = std::chrono::steady_clock;
  const auto deadline = TClock::now() + wait;
  std::unique_lock<std::mutex> lock(mutex_);
  // used_ never exceeds total_, so this cannot wrap, whereas used_ + bytes might.
  auto fits = [&] { return total_ - used_ >= bytes; };
  // giveUp is asked with mutex_ held, so it must not call back into this budget.
  while (!freed_.wait_until(
      lock, std::min(deadline, TClock::now() + std::chrono::milliseconds(100)), fits)) {
    if (TClock::now() >= deadline) {
      return TResult::TimedOut;
    }
    if (giveUp && giveUp()) {
      return TResult::GaveUp;
    }
  }
  used_ += bytes;
  // The assignment below may call Give, which locks mutex_ itself; still holding it here would
  // deadlock.
  lock.unlock();
  grant = TGrant(); // gives back what it held before
  grant.budget_ = this;
  grant.bytes_ = bytes;
  return TResult::Granted;
}

std::string TPictureBudget::Refusal(TResult result) const {
  switch (result) {
  case TResult::Granted:
    return "";
  case TResult::TooLarge:
    return "The picture asked for needs more memory than the server allows all pictures at once (" +
           std::to_string(total_ >> 20) + " MiB); please ask for a smaller one";
  default:
    return "The server is busy drawing other pictures; please try again";
  }
}

uint64_t TPictureBudget::InUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_;
}

void TPictureBudget::Give(uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    used_ -= bytes;
  }
  // All are woken because the waiters need different amounts, and the one that now fits may be any
  // of them.
  freed_.notify_all();
}

} // namespace orvani::render
