// The chart module: SpiderMonkey behind the C interface of abi.h.
//
// The engine is single-threaded and set up once per process, so the module
// owns one engine thread that serves every evaluation in turn. The thread
// has a stack of a known size, whatever the caller's, which the engine's
// recursion limit is measured against. The engine lives until the process
// exits, like the compiled scripts; it must be shut down before the engine
// library's own static destructors run, or they crash on its busy locks.
#include <pthread.h>

// JS::Rooted links itself into the context's root list, which GCC 12 at -O2
// takes for a dangling pointer to a local.
#pragma GCC diagnostic ignored "-Wdangling-pointer"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <js/BuildId.h>
#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/PropertyAndElement.h>
#include <js/RealmOptions.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <js/Warnings.h>
#include <js/experimental/JSStencil.h>
#include <jsapi.h>

#include "charts/engine/abi.h"
#include "charts/engine/embedded_scripts.h"
#include "charts/engine/job_queue.h"
#include "charts/engine/startup_cache.h"

struct tarn_charts_run {
  std::atomic<bool> interrupted{false};
};

namespace tarn::charts::engine {
namespace {

// The engine thread's stack, and the part of it that scripts may use. The
// engine counts no frames, it stops a script whose native stack use passes
// the quota with a catchable "too much recursion". 512 KiB lets plain
// recursion reach 3,000 to 10,000 frames and every shape tried (many locals,
// calls through built-ins, getters) past 1,000 frames; the 8 MiB stack
// leaves room for the engine's own work (collection, error reports) at the
// limit.
constexpr std::size_t kThreadStackSize = 8u << 20;
constexpr std::size_t kScriptStackQuota = 512u << 10;
constexpr std::uint32_t kHeapMaxBytes = 1024u << 20;
// How often code runs before the optimising compiler takes it (the engine's
// default is 1,000). A process computes one or two charts: optimising their
// warm code on helper threads cost more than it saved (the heavy chart of the
// benchmarks: 4.7 M more instructions and 200 more page faults than without),
// while code that really loops over a large payload still gets it.
constexpr std::uint32_t kOptimiseAfter = 100000;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};
#pragma GCC diagnostic pop

void ignore_warning(JSContext*, JSErrorReport*) {}

// Replaces invalid UTF-8 with U+FFFD, one per offending byte, as the rest of
// the program reads such bytes; the engine would refuse the text instead.
std::string_view valid_utf8(std::string_view text, std::string& storage) {
  auto sequence = [&](std::size_t i) -> std::size_t {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    auto tail = [&](std::size_t k) { return k < text.size() && (byte(k) & 0xC0) == 0x80; };
    unsigned char b = byte(i);
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return tail(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
      if (!tail(i + 1) || !tail(i + 2)) return 0;
      unsigned char c = byte(i + 1);
      if (b == 0xE0 && c < 0xA0) return 0;  // overlong
      if (b == 0xED && c > 0x9F) return 0;  // surrogate
      return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
      if (!tail(i + 1) || !tail(i + 2) || !tail(i + 3)) return 0;
      unsigned char c = byte(i + 1);
      if (b == 0xF0 && c < 0x90) return 0;  // overlong
      if (b == 0xF4 && c > 0x8F) return 0;  // above U+10FFFF
      return 4;
    }
    return 0;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = sequence(i);
    if (n == 0) break;
    i += n;
  }
  if (i == text.size()) return text;
  storage.assign(text.substr(0, i));
  while (i < text.size()) {
    std::size_t n = sequence(i);
    if (n == 0) {
      storage += "\xEF\xBF\xBD";
      i += 1;
    } else {
      storage.append(text.substr(i, n));
      i += n;
    }
  }
  return storage;
}

struct Request {
  std::string_view options_json;
  const tarn_charts_global* globals = nullptr;
  std::size_t global_count = 0;
  std::string_view expression;
};

// Everything the engine thread owns; made, used and shut down on that thread.
class Runtime {
 public:
  // Empty on success, else why the engine could not start.
  std::string start();
  // Releases everything in the order the engine requires; the engine cannot
  // be started again in this process.
  void shut_down();
  int evaluate(const Request& request, const std::atomic<bool>& stop, std::string& out);
  JSContext* context() const { return cx_; }

 private:
  struct Script {
    const char* path;
    RefPtr<JS::Stencil> stencil;
  };

  static bool on_interrupt(JSContext* cx);
  // Compiles the prelude and the chart scripts, or records why not; false
  // when interrupted before the outcome was known.
  bool compile();
  int instance(const Request& request, std::string& out);
  bool run(const Script& script);
  bool drain();
  bool define_text(JS::HandleObject global, std::string_view name, std::string_view value);
  bool to_text(JS::HandleValue value, std::string& out);
  int failure(std::string& out);

  bool initialised_ = false;
  JSContext* cx_ = nullptr;
  JobQueue* jobs_ = nullptr;
  JS::PersistentRootedObject* anchor_ = nullptr;  // owns the zone of every instance
  const std::atomic<bool>* stop_ = nullptr;       // the current run's flag
  StartupCache cache_{embedded_startup_cache(), engine_build_id()};
  bool compiled_ = false;
  std::string compile_error_;
  std::vector<Script> scripts_;  // the prelude, then the chart scripts
  bool collect_ = false;         // collect garbage before the next instance
};

std::string Runtime::start() {
  JS::SetProcessBuildIdOp(engine_build_id_op);
  if (!JS_Init()) return "cannot initialise the script engine";
  initialised_ = true;
  cx_ = JS_NewContext(kHeapMaxBytes);
  if (cx_ == nullptr) return "cannot create the script engine context";
  JS_SetNativeStackQuota(cx_, kScriptStackQuota);
  JS_SetGlobalJitCompilerOption(cx_, JSJITCOMPILER_ION_NORMAL_WARMUP_TRIGGER, kOptimiseAfter);
  jobs_ = new JobQueue(cx_);
  JS::SetJobQueue(cx_, jobs_);
  if (!JS::InitSelfHostedCode(cx_, cache_.self_hosted())) return "cannot initialise the script engine's built-ins";
  JS_SetContextPrivate(cx_, this);
  if (!JS_AddInterruptCallback(cx_, on_interrupt)) return "cannot install the script interrupt";
  JS::SetWarningReporter(cx_, ignore_warning);

  // Every instance lives in this global's zone: the realms of finished
  // instances are then collected by the ordinary collections of one zone.
  JS::RealmOptions options;
  anchor_ = new JS::PersistentRootedObject(
      cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!*anchor_) return "cannot create the script engine's first global";
  return {};
}

void Runtime::shut_down() {
  if (cx_ != nullptr) {
    scripts_.clear();  // stencils must go before the context
    delete anchor_;
    anchor_ = nullptr;
    JS::SetJobQueue(cx_, nullptr);
    delete jobs_;
    jobs_ = nullptr;
    JS_DestroyContext(cx_);
    cx_ = nullptr;
  }
  if (initialised_) JS_ShutDown();
  initialised_ = false;
}

bool Runtime::on_interrupt(JSContext* cx) {
  // Also called for the engine's own reasons; go on unless the run must stop.
  auto* self = static_cast<Runtime*>(JS_GetContextPrivate(cx));
  return self->stop_ == nullptr || !self->stop_->load();
}

bool Runtime::compile() {
  // Compiling outside of any realm is not supported.
  JSAutoRealm realm(cx_, *anchor_);
  std::vector<const EmbeddedScript*> sources{&kPrelude};
  for (const auto& script : kChartScripts) sources.push_back(&script);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const EmbeddedScript* source = sources[i];
    if (!source->present) {
      compile_error_ = std::string("chart script ") + source->path + " is missing from this build";
      scripts_.clear();
      return true;
    }
    RefPtr<JS::Stencil> stencil = load_script(cx_, *source, cache_.script(i));
    if (!stencil) {
      std::string message;
      scripts_.clear();
      // Only a real compile error is kept for the rest of the process.
      if (failure(message) == TARN_CHARTS_INTERRUPTED) return false;
      compile_error_ = message;
      return true;
    }
    scripts_.push_back(Script{source->path, std::move(stencil)});
  }
  return true;
}

int Runtime::evaluate(const Request& request, const std::atomic<bool>& stop, std::string& out) {
  if (stop.load()) return TARN_CHARTS_INTERRUPTED;
  stop_ = &stop;
  if (!compiled_) compiled_ = compile();
  int status = TARN_CHARTS_FAILED;
  if (!compiled_) {
    status = TARN_CHARTS_INTERRUPTED;
  } else if (!compile_error_.empty()) {
    out = compile_error_;
  } else {
    if (collect_) {
      // After running out of memory the engine cannot even make a global
      // until a collection has run.
      JS_GC(cx_);
      collect_ = false;
    }
    status = instance(request, out);
  }
  jobs_->clear();
  if (JS_IsExceptionPending(cx_)) JS_ClearPendingException(cx_);
  stop_ = nullptr;
  return status;
}

int Runtime::instance(const Request& request, std::string& out) {
  JS::RealmOptions options;
  options.creationOptions().setNewCompartmentInExistingZone(*anchor_);
  JS::RootedObject global(
      cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) return failure(out);
  JSAutoRealm realm(cx_, global);

  if (!define_text(global, "tarnOptionsJSON", request.options_json)) return failure(out);
  for (const auto& script : scripts_) {
    if (!run(script)) return failure(out);
  }
  for (std::size_t i = 0; i < request.global_count; ++i) {
    const auto& g = request.globals[i];
    if (!define_text(global, {g.name.data, g.name.size}, {g.value.data, g.value.size})) {
      return failure(out);
    }
  }

  JS::CompileOptions compile_options(cx_);
  compile_options.setFileAndLine("expression", 1);
  std::string storage;
  std::string_view expression = valid_utf8(request.expression, storage);
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(cx_, expression.data(), expression.size(), JS::SourceOwnership::Borrowed)) {
    return failure(out);
  }
  JS::RootedValue value(cx_);
  if (!JS::Evaluate(cx_, compile_options, text, &value)) return failure(out);
  if (!drain()) return failure(out);
  if (!to_text(value, out)) return failure(out);
  return TARN_CHARTS_OK;
}

bool Runtime::run(const Script& script) {
  JS::CompileOptions compile_options(cx_);
  compile_options.setFileAndLine(script.path, 1);
  JS::InstantiateOptions options(compile_options);
  JS::RootedScript instantiated(cx_, JS::InstantiateGlobalStencil(cx_, options, script.stencil));
  if (!instantiated) return false;
  JS::RootedValue ignored(cx_);
  return JS_ExecuteScript(cx_, instantiated, &ignored) && drain();
}

bool Runtime::drain() { return jobs_->drain(cx_, *stop_) == JobQueue::Drain::Done; }

bool Runtime::define_text(JS::HandleObject global, std::string_view name, std::string_view value) {
  std::string storage;
  std::string_view checked = valid_utf8(value, storage);
  JS::RootedString text(cx_, JS_NewStringCopyUTF8N(cx_, JS::UTF8Chars(checked.data(), checked.size())));
  std::string name_storage;
  std::string_view checked_name = valid_utf8(name, name_storage);
  JS::RootedString key(cx_,
                       JS_NewStringCopyUTF8N(cx_, JS::UTF8Chars(checked_name.data(), checked_name.size())));
  if (!text || !key) return false;
  JS::RootedId id(cx_);
  if (!JS_StringToId(cx_, key, &id)) return false;
  JS::RootedValue v(cx_, JS::StringValue(text));
  return JS_DefinePropertyById(cx_, global, id, v, JSPROP_ENUMERATE);
}

bool Runtime::to_text(JS::HandleValue value, std::string& out) {
  JS::RootedString text(cx_, JS::ToString(cx_, value));
  if (!text) return false;
  JSLinearString* linear = JS_EnsureLinearString(cx_, text);
  if (linear == nullptr) return false;
  out.resize(JS::GetDeflatedUTF8StringLength(linear));
  JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(out.data(), out.size()));
  return true;
}

// Turns the state after a failed engine call into a status and a message.
int Runtime::failure(std::string& out) {
  if (!JS_IsExceptionPending(cx_)) {
    // An uncatchable termination: ours, when the run was interrupted.
    if (stop_ != nullptr && stop_->load()) return TARN_CHARTS_INTERRUPTED;
    out = "chart script terminated";
    return TARN_CHARTS_FAILED;
  }
  if (JS_IsThrowingOutOfMemory(cx_)) {
    JS_ClearPendingException(cx_);
    collect_ = true;
    out = "out of memory";
    return TARN_CHARTS_FAILED;
  }
  JS::ExceptionStack exception(cx_);
  if (!JS::StealPendingExceptionStack(cx_, &exception)) {
    JS_ClearPendingException(cx_);
    out = "chart script failed with an unreadable exception";
    return TARN_CHARTS_FAILED;
  }
  JS::ErrorReportBuilder report(cx_);
  if (!report.init(cx_, exception, JS::ErrorReportBuilder::NoSideEffects) ||
      report.toStringResult().c_str() == nullptr) {
    JS_ClearPendingException(cx_);
    out = "chart script failed with an unreadable exception";
    return TARN_CHARTS_FAILED;
  }
  out = report.toStringResult().c_str();
  const JSErrorReport* where = report.report();
  if (where != nullptr && where->filename != nullptr && where->filename[0] != '\0') {
    out += " at ";
    out += where->filename;
    out += ':';
    out += std::to_string(where->lineno);
    out += ':';
    out += std::to_string(where->column + 1);
  }
  if (JS_IsExceptionPending(cx_)) JS_ClearPendingException(cx_);
  return TARN_CHARTS_FAILED;
}

// The engine thread and the hand-over of requests to it.
class Engine {
 public:
  static Engine& get() {
    static Engine* engine = new Engine();  // lives as long as the process
    return *engine;
  }

  int evaluate(tarn_charts_run* run, const Request& request, std::string& out) {
    std::lock_guard turn(callers_);
    std::unique_lock lock(mutex_);
    if (!start_error_.empty()) {
      out = start_error_;
      return TARN_CHARTS_FAILED;
    }
    if (stopping_) {
      out = "the chart engine has shut down";
      return TARN_CHARTS_FAILED;
    }
    request_ = &request;
    run_ = run;
    out_ = &out;
    done_ = false;
    wake_.notify_all();
    finished_.wait(lock, [&] { return done_; });
    return status_;
  }

  void interrupt(tarn_charts_run* run) {
    std::lock_guard lock(mutex_);
    run->interrupted.store(true);
    if (run_ == run && cx_ != nullptr) JS_RequestInterruptCallback(cx_);
  }

 private:
  Engine() {
    std::unique_lock lock(mutex_);
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0 &&
                   pthread_attr_setstacksize(&attributes, kThreadStackSize) == 0 &&
                   pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                   pthread_create(&thread, &attributes, &Engine::main, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
      start_error_ = "cannot start the chart engine thread";
      return;
    }
    finished_.wait(lock, [&] { return ready_; });
    // Handlers run in the reverse order of registration: this one, made
    // after the engine library was loaded, runs before its destructors.
    if (std::atexit(&Engine::at_exit) != 0) start_error_ = "cannot register the chart engine's shutdown";
  }

  static void at_exit() { get().stop(); }

  // Stops the engine thread (interrupting a run in progress) and waits
  // until the engine is shut down.
  void stop() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    if (run_ != nullptr && cx_ != nullptr) {
      run_->interrupted.store(true);
      JS_RequestInterruptCallback(cx_);
    }
    wake_.notify_all();
    finished_.wait(lock, [&] { return stopped_; });
  }

  static void* main(void* self) {
    static_cast<Engine*>(self)->serve();
    return nullptr;
  }

  void serve() {
    Runtime runtime;
    std::string error = runtime.start();
    std::unique_lock lock(mutex_);
    start_error_ = error;
    cx_ = error.empty() ? runtime.context() : nullptr;
    ready_ = true;
    finished_.notify_all();
    for (;;) {
      wake_.wait(lock, [&] { return request_ != nullptr || stopping_; });
      if (request_ == nullptr) break;
      const Request& request = *request_;
      tarn_charts_run* run = run_;
      lock.unlock();
      int status = TARN_CHARTS_FAILED;
      try {
        status = runtime.evaluate(request, run->interrupted, *out_);
      } catch (const std::exception&) {
        *out_ = "out of memory";
      }
      lock.lock();
      status_ = status;
      request_ = nullptr;
      run_ = nullptr;
      done_ = true;
      finished_.notify_all();
    }
    cx_ = nullptr;
    lock.unlock();
    runtime.shut_down();
    lock.lock();
    stopped_ = true;
    finished_.notify_all();
  }

  std::mutex callers_;  // one evaluation at a time
  std::mutex mutex_;    // guards what follows
  std::condition_variable wake_;
  std::condition_variable finished_;
  bool ready_ = false;
  bool stopping_ = false;
  bool stopped_ = false;
  std::string start_error_;
  JSContext* cx_ = nullptr;
  const Request* request_ = nullptr;
  tarn_charts_run* run_ = nullptr;  // the run being evaluated, for interrupt()
  std::string* out_ = nullptr;
  bool done_ = false;
  int status_ = TARN_CHARTS_FAILED;
};

tarn_charts_run* run_new() { return new (std::nothrow) tarn_charts_run(); }

void interrupt(tarn_charts_run* run) {
  if (run != nullptr) Engine::get().interrupt(run);
}

void run_free(tarn_charts_run* run) { delete run; }

char* copy_text(const std::string& text, std::size_t* size) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  *size = text.size();
  return copy;
}

int evaluate(tarn_charts_run* run, tarn_charts_text options_json, const tarn_charts_global* globals,
             std::size_t global_count, tarn_charts_text expression, char** result,
             std::size_t* result_size) {
  *result = nullptr;
  *result_size = 0;
  Request request;
  request.options_json = {options_json.data, options_json.size};
  request.globals = globals;
  request.global_count = global_count;
  request.expression = {expression.data, expression.size};
  std::string out;
  int status = TARN_CHARTS_FAILED;
  try {
    if (run == nullptr) {
      out = "no chart run given";
    } else {
      status = Engine::get().evaluate(run, request, out);
    }
  } catch (const std::bad_alloc&) {
    status = TARN_CHARTS_FAILED;
    out = "out of memory";
  } catch (const std::exception& e) {
    status = TARN_CHARTS_FAILED;
    out = e.what();
  }
  if (status == TARN_CHARTS_INTERRUPTED) return status;
  *result = copy_text(out, result_size);
  if (*result == nullptr) return TARN_CHARTS_FAILED;
  return status;
}

void text_free(char* text) { std::free(text); }

const tarn_charts_api kApi = {
    TARN_CHARTS_ABI_VERSION, run_new, interrupt, run_free, evaluate, text_free,
};

}  // namespace
}  // namespace tarn::charts::engine

extern "C" __attribute__((visibility("default"))) const tarn_charts_api* tarn_charts_module(void) {
  return &tarn::charts::engine::kApi;
}
