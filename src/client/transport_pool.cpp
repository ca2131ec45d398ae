#include "client/transport_pool.h"

namespace tarn::client {

TransportPool::Lease TransportPool::borrow() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<Transport> transport = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(transport));
    }
  }
  return Lease(*this, make_());
}

void TransportPool::give_back(std::unique_ptr<Transport> transport) {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(transport));
}

}  // namespace tarn::client
