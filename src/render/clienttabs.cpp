/*
 * Keeps a map from client key to shared tab state, under one mutex that also covers the stored
 * pictures, downloads, use counts and last-use times inside the states. A request takes its state
 * with Acquire or AcquireExisting, which count it as a user, and hands it back with Release;
 * eviction and the idle sweep pass over states that have users. Erasing a map entry only drops the
 * pool's reference, so a state held elsewhere lives on until its last holder lets go. A background
 * thread runs the sweep until the destructor stops it.
 */
#include "render/clienttabs.h"

#include <vector>

namespace orvani::render {

namespace {
constexpr size_t kPicturesKept = 4;
constexpr size_t kDownloadsKept = 16;
} // namespace

TClientTabs::TClientTabs(int maxTabs, std::chrono::seconds idleTime)
    : maxTabs_(static_cast<size_t>(maxTabs)), idleTime_(idleTime) {
  sweeper_ = std::thread([this] { SweepLoop(); });
}

TClientTabs::~TClientTabs() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the sweeper cannot test the flag, miss the notification and then
    // sleep a whole period.
    stopping_ = true;
  }
  stop_.notify_all();
  // Joined with the mutex released, because the sweeper has to take it again to wake up and leave
  // its loop.
  sweeper_.join();
}

std::shared_ptr<TClientTab> TClientTabs::Acquire(const std::string& key) {
  std::shared_ptr<TClientTab> closed; // released outside the lock: closing a tab takes time
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(key);
  if (it == clients_.end()) {
    // The cap matters only for a new key: a client already in the map is served even when the pool
    // is full.
    if (clients_.size() >= maxTabs_) {
      // Makes room by closing the least recently used tab that nobody uses now.
      auto oldest = clients_.end();
      for (auto c = clients_.begin(); c != clients_.end(); ++c) {
        if (c->second->Users == 0 &&
            (oldest == clients_.end() || c->second->LastUse < oldest->second->LastUse)) {
          oldest = c;
        }
      }
      if (oldest == clients_.end()) {
        return nullptr;
      }
      closed = oldest->second;
      clients_.erase(oldest);
    }
    auto client = std::make_shared<TClientTab>();
    client->Key = key;
    it = clients_.emplace(key, client).first;
  }
  // Counted under the same lock as the lookup, so no sweep can drop the state in between. Each
  // successful acquire needs one Release, or the state can never be evicted as idle.
  ++it->second->Users;
  it->second->LastUse = std::chrono::steady_clock::now();
  return it->second;
}

std::shared_ptr<TClientTab> TClientTabs::AcquireExisting(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(key);
  if (it == clients_.end()) {
    return nullptr;
  }
  ++it->second->Users;
  it->second->LastUse = std::chrono::steady_clock::now();
  return it->second;
}

void TClientTabs::Release(const std::shared_ptr<TClientTab>& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  --client->Users;
  // Idle time runs from the end of a request, so a long one does not make its tab look old.
  client->LastUse = std::chrono::steady_clock::now();
}

void TClientTabs::StorePicture(TClientTab& client, TStoredPicture picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  client.Pictures.push_back(std::move(picture));
  // The newest picture is at the back, so the fifth one stored pushes out the first.
  while (client.Pictures.size() > kPicturesKept) {
    client.Pictures.pop_front();
  }
}

std::optional<TStoredPicture> TClientTabs::Picture(const std::string& key,
                                                   const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(key);
  if (it == clients_.end()) {
    return std::nullopt;
  }
  for (const TStoredPicture& p : it->second->Pictures) {
    if (p.Name == name) {
      // A copy, which stays valid after the lock is gone and the deque has moved on.
      return p;
    }
  }
  return std::nullopt;
}

void TClientTabs::StoreDownload(TClientTab& client, const TDownload& download) {
  std::lock_guard<std::mutex> lock(mutex_);
  client.Downloads[download.Name] = download;
  // The map is ordered by name, not by age, so the entry to drop is searched for by its lowest
  // Sequence.
  while (client.Downloads.size() > kDownloadsKept) {
    auto oldest = client.Downloads.begin();
    for (auto d = client.Downloads.begin(); d != client.Downloads.end(); ++d) {
      if (d->second.Sequence < oldest->second.Sequence) {
        oldest = d;
      }
    }
    client.Downloads.erase(oldest);
  }
}

std::optional<TDownload> TClientTabs::Download(const std::string& name, std::string* owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [key, client] : clients_) {
    if (auto it = client->Downloads.find(name); it != client->Downloads.end()) {
      if (owner != nullptr) {
        *owner = key;
      }
      return it->second;
    }
  }
  return std::nullopt;
}

void TClientTabs::ForgetDownload(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [key, client] : clients_) {
    client->Downloads.erase(name);
  }
}

bool TClientTabs::Close(const std::string& key) {
  std::shared_ptr<TClientTab> closed; // released outside the lock: closing a tab takes time
  std::lock_guard<std::mutex> lock(mutex_);
  // Users is not looked at here: a running request keeps the detached state through its own
  // pointer, while a later Acquire of the same key makes a fresh one.
  if (auto it = clients_.find(key); it != clients_.end()) {
    closed = std::move(it->second);
    clients_.erase(it);
  }
  return closed != nullptr;
}

size_t TClientTabs::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clients_.size();
}

void TClientTabs::CloseIdle() {
  std::vector<std::shared_ptr<TClientTab>> closed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (it->second->Users == 0 && now - it->second->LastUse >= idleTime_) {
        closed.push_back(it->second);
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The tabs close here, outside the lock.
}

void TClientTabs::SweepLoop() {
  // A quarter of the idle time in whole seconds, held between 200 ms and 30 s: 60 s gives 15 s,
  // 600 s gives 30 s, and 3 s divides to 0 and so gives 200 ms.
  const auto period = std::max<std::chrono::milliseconds>(
      std::chrono::milliseconds(200),
      std::min<std::chrono::milliseconds>(std::chrono::seconds(30), idleTime_ / 4));
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_.wait_for(lock, period, [this] { return stopping_; })) {
    // CloseIdle locks the same non-recursive mutex itself and then closes tabs, so it must be
    // entered without the lock.
    lock.unlock();
    CloseIdle();
    lock.lock();
  }
}

} // namespace orvani::render
