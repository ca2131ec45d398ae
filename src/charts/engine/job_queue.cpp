#include "charts/engine/job_queue.h"

// JS::Rooted links itself into the context's root list, which GCC 12 at -O2
// takes for a dangling pointer to a local.
#pragma GCC diagnostic ignored "-Wdangling-pointer"

#include <utility>

#include <js/CallAndConstruct.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <jsapi.h>

namespace tarn::charts::engine {

JobQueue::JobQueue(JSContext* cx) : jobs_(cx) {}

JSObject* JobQueue::getIncumbentGlobal(JSContext* cx) { return JS::CurrentGlobalOrNull(cx); }

bool JobQueue::enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job,
                                 JS::HandleObject, JS::HandleObject) {
  if (!jobs_.append(job)) {
    JS_ReportOutOfMemory(cx);
    return false;
  }
  return true;
}

JobQueue::Drain JobQueue::drain(JSContext* cx, const std::atomic<bool>& stop) {
  if (draining_) return Drain::Done;  // a job's own drain request; the outer loop goes on
  draining_ = true;
  Drain outcome = Drain::Done;
  JS::RootedObject job(cx);
  JS::RootedValue ignored(cx);
  // Jobs enqueued meanwhile are appended and reached by the same loop.
  for (size_t i = 0; i < jobs_.length(); ++i) {
    if (stop.load()) {
      outcome = Drain::Interrupted;
      break;
    }
    job = jobs_[i];
    JSAutoRealm realm(cx, job);
    if (JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &ignored)) continue;
    if (!JS_IsExceptionPending(cx)) {
      outcome = Drain::Interrupted;
      break;
    }
    if (JS_IsThrowingOutOfMemory(cx)) {
      outcome = Drain::Failed;
      break;
    }
    JS_ClearPendingException(cx);
  }
  jobs_.clear();
  draining_ = false;
  return outcome;
}

void JobQueue::runJobs(JSContext* cx) {
  static const std::atomic<bool> never{false};
  if (drain(cx, never) == Drain::Failed) JS_ClearPendingException(cx);
}

// Keeps the queue aside while the debugger runs its own jobs.
class JobQueue::Saved final : public SavedJobQueue {
 public:
  Saved(JSContext* cx, JobQueue& queue) : queue_(queue), jobs_(cx), draining_(queue.draining_) {
    std::swap(jobs_.get(), queue.jobs_.get());
    queue.draining_ = false;
  }
  ~Saved() override {
    std::swap(jobs_.get(), queue_.jobs_.get());
    queue_.draining_ = draining_;
  }

 private:
  JobQueue& queue_;
  JS::PersistentRooted<Jobs> jobs_;
  bool draining_;
};

js::UniquePtr<JS::JobQueue::SavedJobQueue> JobQueue::saveJobQueue(JSContext* cx) {
  auto saved = js::MakeUnique<Saved>(cx, *this);
  if (!saved) JS_ReportOutOfMemory(cx);
  return saved;
}

}  // namespace tarn::charts::engine
