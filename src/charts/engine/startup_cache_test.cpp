#include "charts/engine/startup_cache.h"

// JS::Rooted links itself into the context's root list, which GCC 12 at -O2
// takes for a dangling pointer to a local.
#pragma GCC diagnostic ignored "-Wdangling-pointer"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/PropertyAndElement.h>
#include <js/RealmOptions.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>
#include <jsapi.h>

namespace tarn::charts::engine {
namespace {

std::string cache_of(std::string_view build_id) {
  std::string_view scripts[kStartupCacheEntries - 1] = {"prelude bytes", "first", "", "third and longer"};
  return encode_startup_cache(build_id, "built-ins", scripts);
}

std::string_view self_hosted_text(const StartupCache& cache) {
  JS::SelfHostedCache bytes = cache.self_hosted();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The module's bytes are 16-aligned; a std::string's need not be.
struct Aligned {
  explicit Aligned(const std::string& bytes) { std::memcpy(storage, bytes.data(), size = bytes.size()); }
  std::string_view view() const { return {storage, size}; }
  alignas(16) char storage[512];
  std::size_t size;
};

TEST(StartupCache, ReadsWhatWasWrittenForTheSameEngineBuild) {
  Aligned bytes(cache_of("mozjs-1234"));
  StartupCache cache(bytes.view(), "mozjs-1234");
  EXPECT_EQ(self_hosted_text(cache), "built-ins");
  EXPECT_EQ(cache.script(0), "prelude bytes");
  EXPECT_EQ(cache.script(1), "first");
  EXPECT_EQ(cache.script(2), "");
  EXPECT_EQ(cache.script(3), "third and longer");
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cache.script(0).data()) % 16, 0u);
}

// A stale or damaged cache must never reach the engine: it is ignored whole
// and everything is compiled from source.
TEST(StartupCache, AnotherEngineBuildOrDamagedBytesGiveNothing) {
  const std::string good = cache_of("mozjs-1234");
  std::string wrong_magic = good;
  wrong_magic[0] = 'X';
  std::string wrong_count = good;
  wrong_count[8] = 9;
  std::string beyond_end = good;
  beyond_end.resize(good.size() - 1);
  struct Case {
    const char* what;
    std::string bytes;
    std::string_view build_id;
  } cases[] = {
      {"another engine build", good, "mozjs-5678"},
      {"an engine without a build id", good, ""},
      {"a build id that only starts the same", good, "mozjs-123"},
      {"no bytes", "", "mozjs-1234"},
      {"only the header", good.substr(0, 16), "mozjs-1234"},
      {"another format", wrong_magic, "mozjs-1234"},
      {"another number of entries", wrong_count, "mozjs-1234"},
      {"the last entry cut short", beyond_end, "mozjs-1234"},
  };
  for (const auto& c : cases) {
    Aligned bytes(c.bytes);
    StartupCache cache(bytes.view(), c.build_id);
    EXPECT_EQ(self_hosted_text(cache), "") << c.what;
    for (std::size_t i = 0; i + 1 < kStartupCacheEntries; ++i) EXPECT_EQ(cache.script(i), "") << c.what;
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};
#pragma GCC diagnostic pop

// One engine for the process, as in the module.
class Engine : public ::testing::Environment {
 public:
  void SetUp() override {
    JS::SetProcessBuildIdOp(engine_build_id_op);
    ASSERT_TRUE(JS_Init());
    cx = JS_NewContext(JS::DefaultHeapMaxBytes);
    ASSERT_NE(cx, nullptr);
    ASSERT_TRUE(JS::InitSelfHostedCode(cx));
  }
  void TearDown() override {
    JS_DestroyContext(cx);
    JS_ShutDown();
  }
  static inline JSContext* cx = nullptr;
};
const auto* const kEngine = ::testing::AddGlobalTestEnvironment(new Engine);

// Runs `stencil` in a fresh global and returns the global `answer` as a number.
double answer_of(JSContext* cx, JS::Stencil* stencil, const EmbeddedScript& source) {
  JS::RealmOptions realm_options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, realm_options));
  JSAutoRealm realm(cx, global);
  JS::CompileOptions options(cx);
  script_options(options, source);
  JS::InstantiateOptions instantiate(options);
  JS::RootedScript script(cx, JS::InstantiateGlobalStencil(cx, instantiate, stencil));
  JS::RootedValue ignored(cx);
  if (!script || !JS_ExecuteScript(cx, script, &ignored)) return -1;
  JS::RootedValue answer(cx);
  if (!JS_GetProperty(cx, global, "answer", &answer) || !answer.isNumber()) return -1;
  return answer.toNumber();
}

TEST(LoadScript, DecodesItsEncodingAndCompilesWhenThereIsNoneUsable) {
  JSContext* cx = Engine::cx;
  static const char kText[] = "var answer = (function () { return 6 * 7; })();";
  const EmbeddedScript source{"answer.js", kText, sizeof kText - 1, true};
  JS::RealmOptions realm_options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, realm_options));
  JSAutoRealm realm(cx, global);

  RefPtr<JS::Stencil> compiled = load_script(cx, source, {});
  ASSERT_TRUE(compiled);
  EXPECT_EQ(answer_of(cx, compiled, source), 42);

  JS::TranscodeBuffer buffer;
  ASSERT_EQ(JS::EncodeStencil(cx, compiled, buffer), JS::TranscodeResult::Ok);
  alignas(16) static char encoded[1 << 16];
  ASSERT_LE(buffer.length(), sizeof encoded);
  std::memcpy(encoded, buffer.begin(), buffer.length());
  RefPtr<JS::Stencil> decoded = load_script(cx, source, {encoded, buffer.length()});
  ASSERT_TRUE(decoded);
  EXPECT_EQ(answer_of(cx, decoded, source), 42);

  alignas(16) static const char kGarbage[64] = "not an encoded stencil at all";
  RefPtr<JS::Stencil> recompiled = load_script(cx, source, {kGarbage, sizeof kGarbage});
  ASSERT_TRUE(recompiled);
  EXPECT_FALSE(JS_IsExceptionPending(cx));
  EXPECT_EQ(answer_of(cx, recompiled, source), 42);
}

}  // namespace
}  // namespace tarn::charts::engine
