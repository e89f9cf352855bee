// A budget of picture memory shared by all requests at once: a request takes the bytes of its
// picture's pixels before it is captured and gives them back once it has been encoded, so that
// many large pictures at once cannot take more memory than the server allows them together.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace orvani::render {

// The bytes of a picture's pixels (four a pixel) as a request asks for it; a whole page (height
// 0) counts at the height cap, the most it may come to.
uint64_t PictureBytes(int width, int height, int maxHeight);

class TPictureBudget {
public:
  explicit TPictureBudget(uint64_t bytes) : total_(bytes) {}
  TPictureBudget(const TPictureBudget&) = delete;
  TPictureBudget& operator=(const TPictureBudget&) = delete;

  // Bytes taken from the budget, given back when it goes.
  class TGrant {
  public:
    TGrant() = default;
    TGrant(TGrant&& other) noexcept;
    TGrant& operator=(TGrant&& other) noexcept;
    ~TGrant();

  private:
    friend class TPictureBudget;
    TPictureBudget* budget_ = nullptr;
    uint64_t bytes_ = 0;
  };

  enum class TResult {
    Granted,
    TooLarge, // more than the whole budget: it never fits
    TimedOut, // the others did not give enough back in time
    GaveUp,   // giveUp said so while waiting
  };
  // Takes bytes into grant, waiting up to `wait` for other grants to go; giveUp (asked every
  // 100 ms while waiting) ends the wait early.
  TResult Take(uint64_t bytes, std::chrono::milliseconds wait, TGrant& grant,
               const std::function<bool()>& giveUp = {});

  // What the client is told when Take did not grant: "" when it did.
  std::string Refusal(TResult result) const;

  uint64_t Total() const { return total_; }
  uint64_t InUse() const;

private:
  void Give(uint64_t bytes);

  const uint64_t total_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  uint64_t used_ = 0;
};

} // namespace orvani::render
