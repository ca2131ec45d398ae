/*
 * Opens the chart module with dlopen, checks its ABI version and wraps its C function table in a
 * ModuleEngine, whose evaluate makes a fresh run object for each call. While the module evaluates,
 * a watcher thread checks the caller's context and interrupts the run when it ends. The calling
 * thread then sets a done flag under a mutex and joins the watcher before it reads the result, so
 * the run is freed only after the watcher has stopped. One engine per process is kept in a
 * function-local static behind a mutex; module_engine() without a path searches beside the
 * executable and in ../lib/tarn first.
 */
#include "charts/script_engine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "charts/engine/abi.h"
#include "util/try.h"

namespace tarn::charts {
namespace {

constexpr auto kCancelPollInterval = std::chrono::milliseconds(10);

Error interrupted(const Error& reason) { return reason.wrap("chart script interrupted"); }

class ModuleEngine final : public Engine {
 public:
  ModuleEngine(std::string path, const tarn_charts_api* api) : path_(std::move(path)), api_(api) {}

  const std::string& path() const { return path_; }

  Result<std::string> evaluate(const ContextPtr& ctx, std::string_view options_json,
                               const std::vector<Global>& globals,
                               std::string_view expression) const override {
    std::vector<tarn_charts_global> inputs;
    inputs.reserve(globals.size());
    for (const auto& g : globals) {
      // Each input holds views into the names and values of globals, which are not copied, so
      // globals must stay alive until evaluate returns.
      inputs.push_back({{g.name.data(), g.name.size()}, {g.value.data(), g.value.size()}});
    }
    // An ended context stops the run before it starts, whenever the
    // watcher would get to it.
    if (Error reason = ctx->err()) return interrupted(reason);
    // The run is freed with the module's own run_free; it is declared before the watcher, so it is
    // destroyed after the watcher object.
    std::unique_ptr<tarn_charts_run, void (*)(tarn_charts_run*)> run(api_->run_new(), api_->run_free);
    if (!run) return Error::plain("out of memory");

    // The watcher stops the run when the caller's context ends; the done
    // signal lets it end without touching the run.
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;
    std::thread watcher;
    try {
      watcher = std::thread([&] {
        std::unique_lock lock(mutex);
        // done is read with the mutex held, so the notify after done is set cannot slip in between
        // the check and the wait.
        while (!done) {
          if (ctx->err()) {
            api_->interrupt(run.get());
            return;
          }
          // A context is not a waitable thing: look again every few
          // milliseconds, and exactly at its deadline.
          auto wake = Context::Clock::now() + kCancelPollInterval;
          // Example: a deadline 3 ms away makes the watcher wake after 3 ms instead of 10, so the
          // interrupt follows the deadline closely.
          if (auto deadline = ctx->deadline(); deadline && *deadline < wake) wake = *deadline;
          signal.wait_until(lock, wake);
        }
      });
    } catch (const std::system_error& e) {
      return Error::plain(std::string("cannot start the chart script watcher: ") + e.what());
    }

    char* text = nullptr;
    size_t size = 0;
    int status = api_->evaluate(run.get(), {options_json.data(), options_json.size()}, inputs.data(),
                                inputs.size(), {expression.data(), expression.size()}, &text, &size);
    {
      std::lock_guard lock(mutex);
      // The flag is set under the lock, then notify wakes the watcher from wait_until, and join
      // waits until it has stopped; only after that is it certain that the watcher no longer uses
      // run.
      done = true;
    }
    signal.notify_all();
    watcher.join();

    // The text is copied before text_free releases the module's buffer.
    std::string result = text != nullptr ? std::string(text, size) : std::string();
    api_->text_free(text);
    switch (status) {
      case TARN_CHARTS_OK:
        return result;
      case TARN_CHARTS_INTERRUPTED: {
        Error reason = ctx->err();
        // When the module reports an interrupt but the context has no error, the reason falls back
        // to the plain "interrupted".
        return interrupted(reason ? reason : Error::plain("interrupted"));
      }
      default:
        // Any other status is a script failure: the module's text becomes the message, or a
        // generic one when that text is empty.
        return Error::plain(result.empty() ? "chart script failed" : result);
    }
  }

 private:
  std::string path_;
  const tarn_charts_api* api_;
};

Result<std::unique_ptr<ModuleEngine>> open_module(const std::string& path) {
  // The module is never closed: its engine thread lives until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = dlerror();
    // dlerror can return null, in which case the path is named instead.
    return Error::plain("cannot load the chart engine: " + std::string(why != nullptr ? why : path));
  }
  auto entry = reinterpret_cast<tarn_charts_module_fn>(dlsym(handle, TARN_CHARTS_MODULE_SYMBOL));
  const tarn_charts_api* api = entry != nullptr ? entry() : nullptr;
  // A missing entry symbol, a null table and a different abi_version all give this same mismatch
  // error.
  if (api == nullptr || api->abi_version != TARN_CHARTS_ABI_VERSION) {
    return Error::plain("the chart engine " + path + " does not match this tarn");
  }
  return std::make_unique<ModuleEngine>(path, api);
}

// The one chart module of the process.
struct Loaded {
  std::mutex mutex;
  std::unique_ptr<ModuleEngine> engine;
};

Loaded& loaded() {
  static Loaded instance;
  return instance;
}

// readlink does not add a terminator and returns the byte count, so the string is cut to that
// count; a result that fills the whole 4096-byte buffer may be truncated and is treated as
// unknown.
std::string executable_directory() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

Result<const Engine*> module_engine(const std::string& path) {
  auto& state = loaded();
  // The lock is held through open_module, so two first calls at once cannot both dlopen.
  std::lock_guard lock(state.mutex);
  if (state.engine) {
    // Paths are compared as text, so a different spelling of the same file counts as another
    // engine and is refused.
    if (state.engine->path() == path) return static_cast<const Engine*>(state.engine.get());
    return Error::plain("another chart engine is already loaded: " + state.engine->path());
  }
  TRY_ASSIGN(state.engine, open_module(path));
  return static_cast<const Engine*>(state.engine.get());
}

Result<const Engine*> module_engine() {
  {
    auto& state = loaded();
    std::lock_guard lock(state.mutex);
    if (state.engine) return static_cast<const Engine*>(state.engine.get());
  }
  std::string directory = executable_directory();
  if (directory.empty()) return Error::plain("cannot find the chart engine: the program's location is unknown");
  const std::string candidates[] = {
      directory + "/" + std::string(kModuleFileName),
      directory + "/../lib/tarn/" + std::string(kModuleFileName),
  };
  for (const auto& candidate : candidates) {
    // Only existence is tested: the first candidate present is loaded, and if loading it fails
    // that error is returned without trying the second.
    if (access(candidate.c_str(), F_OK) == 0) return module_engine(candidate);
  }
  return Error::plain("cannot find the chart engine " + std::string(kModuleFileName) + " in " + directory +
                      " or " + directory + "/../lib/tarn");
}

}  // namespace tarn::charts
