// The promise job queue of the chart engine. The engine's own queue keeps
// running jobs after a termination, so an endless chain of promise jobs would
// never give control back; this one stops as soon as a job is terminated or
// the run is interrupted.
#pragma once

#include <atomic>

#include <js/GCVector.h>
#include <js/Promise.h>
#include <js/RootingAPI.h>

namespace tarn::charts::engine {

class JobQueue final : public JS::JobQueue {
 public:
  explicit JobQueue(JSContext* cx);

  enum class Drain { Done, Interrupted, Failed };
  // Runs jobs in order, including those they enqueue, until none is left.
  // Interrupted: a job was terminated or `stop` was set; the rest is dropped.
  // Failed: out of memory, with the exception left pending.
  // An exception thrown by a job itself is dropped, as a browser would.
  Drain drain(JSContext* cx, const std::atomic<bool>& stop);
  void clear() { jobs_.clear(); }

  JSObject* getIncumbentGlobal(JSContext* cx) override;
  bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                         JS::HandleObject allocation_site,
                         JS::HandleObject incumbent_global) override;
  void runJobs(JSContext* cx) override;
  bool empty() const override { return jobs_.empty(); }

 private:
  using Jobs = JS::GCVector<JSObject*, 0, js::SystemAllocPolicy>;
  class Saved;
  js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;

  JS::PersistentRooted<Jobs> jobs_;
  bool draining_ = false;
};

}  // namespace tarn::charts::engine
