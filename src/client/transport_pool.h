// Transports lent out one per concurrent caller, so that callers sharing a
// process (the agent server's calls) exchange at the same time instead of
// queueing on one connection. A transport comes back when its lease ends
// and keeps its open connections for the next caller.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "client/transport.h"

namespace tarn::client {

class TransportPool {
 public:
  using Factory = std::function<std::unique_ptr<Transport>()>;
  explicit TransportPool(Factory make) : make_(std::move(make)) {}

  class Lease {
   public:
    Lease(TransportPool& pool, std::unique_ptr<Transport> transport)
        : pool_(&pool), transport_(std::move(transport)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (transport_) pool_->give_back(std::move(transport_));
    }
    Transport* get() const { return transport_.get(); }

   private:
    TransportPool* pool_;
    std::unique_ptr<Transport> transport_;
  };

  // An idle transport, or a new one when every one is lent out.
  Lease borrow();

 private:
  void give_back(std::unique_ptr<Transport> transport);

  Factory make_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transport>> idle_;
};

}  // namespace tarn::client
