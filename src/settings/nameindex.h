// TNameIndex: finds an item by its name without regard to ASCII case in constant time, however
// many items there are. It holds only item numbers in one open-addressed table; the names stay
// with the items, which the caller reaches through nameOf(item) -> std::string_view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvani {

class TNameIndex {
public:
  // The number of the item named name, or -1 when there is none.
  template <typename NameOf> long Find(std::string_view name, NameOf nameOf) const {
    if (slots_.empty()) {
      return -1;
    }
    const std::size_t mask = slots_.size() - 1;
    const uint64_t hash = Hash(name);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      ++probes_;
      const TSlot& slot = slots_[at];
      if (slot.Item == 0) {
        return -1;
      }
      // The stored hash bits spare a look at the item's name for almost every other name.
      if (slot.Check == CheckOf(hash) && SameName(nameOf(slot.Item - 1), name)) {
        return static_cast<long>(slot.Item - 1);
      }
    }
  }

  // Adds item number item under name, which the index must not hold yet.
  template <typename NameOf> void Add(std::string_view name, std::size_t item, NameOf nameOf) {
    if ((count_ + 1) * 2 > slots_.size()) {
      Grow(nameOf);
    }
    Place(name, static_cast<uint32_t>(item));
    ++count_;
  }

  // Slots looked at so far by finding and adding: the work done, which stays in proportion to
  // the number of names (tests compare it across sizes to see that no search turned linear).
  std::size_t Probes() const { return probes_; }

private:
  static char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }

  static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
      return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (Lower(a[i]) != Lower(b[i])) {
        return false;
      }
    }
    return true;
  }

  // FNV-1a over the lower-cased bytes, mixed at the end so that the low bits, which pick the
  // slot, depend on every byte.
  static uint64_t Hash(std::string_view name) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
      hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
    }
    hash ^= hash >> 32;
    hash *= 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
  }

  struct TSlot {
    uint32_t Item = 0;  // item number + 1; 0: a free slot
    uint32_t Check = 0; // the upper bits of the name's hash
  };

  static uint32_t CheckOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

  void Place(uint64_t hash, uint32_t item) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].Item != 0) {
      ++probes_;
      at = (at + 1) & mask;
    }
    slots_[at] = {item + 1, CheckOf(hash)};
  }

  void Place(std::string_view name, uint32_t item) { Place(Hash(name), item); }

  template <typename NameOf> void Grow(NameOf nameOf) {
    std::vector<TSlot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, TSlot{});
    for (const TSlot& slot : old) {
      if (slot.Item != 0) {
        Place(nameOf(slot.Item - 1), slot.Item - 1);
      }
    }
  }

  std::vector<TSlot> slots_; // the size is a power of two
  std::size_t count_ = 0;
  mutable std::size_t probes_ = 0;
};

} // namespace orvani
