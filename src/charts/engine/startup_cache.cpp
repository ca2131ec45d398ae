#include "charts/engine/startup_cache.h"

#include <elf.h>
#include <link.h>

#include <cstring>

#include <js/CompileOptions.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <jsapi.h>

namespace tarn::charts::engine {
namespace {

// The layout, all in native byte order: the magic; the entry count and the
// build id's size (32 bits each); each entry's offset and size (64 bits
// each); the build id; the entries, each at a multiple of 16 from the start
// (the module keeps the bytes 16-aligned, and the engine reads encoded
// bytecode in place).
constexpr char kMagic[8] = {'t', 'a', 'r', 'n', 'c', 'c', '0', '1'};
constexpr std::size_t kAlignment = 16;

struct Header {
  char magic[8];
  std::uint32_t entry_count;
  std::uint32_t build_id_size;
};

struct EntryRecord {
  std::uint64_t offset;
  std::uint64_t size;
};

// The GNU build id note of the loaded object holding `address`, in hex.
struct BuildIdSearch {
  std::uintptr_t address;
  std::string id;
};

int find_build_id(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<BuildIdSearch*>(data);
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum && !holds; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    holds = segment.p_type == PT_LOAD && search->address >= start && search->address < start + segment.p_memsz;
  }
  if (!holds) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    const auto* note = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
    const unsigned char* end = note + segment.p_memsz;
    while (note + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) header;
      std::memcpy(&header, note, sizeof header);
      const unsigned char* name = note + sizeof header;
      const unsigned char* desc = name + ((header.n_namesz + 3) & ~3u);
      const unsigned char* next = desc + ((header.n_descsz + 3) & ~3u);
      if (next > end) break;
      if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
        static const char kHex[] = "0123456789abcdef";
        for (std::size_t k = 0; k < header.n_descsz; ++k) {
          search->id += kHex[desc[k] >> 4];
          search->id += kHex[desc[k] & 15];
        }
        return 1;
      }
      note = next;
    }
  }
  return 1;
}

std::size_t aligned(std::size_t offset) { return (offset + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

const std::string& engine_build_id() {
  static const std::string id = [] {
    BuildIdSearch search{reinterpret_cast<std::uintptr_t>(&JS_NewContext), {}};
    dl_iterate_phdr(find_build_id, &search);
    return search.id.empty() ? std::string() : "tarn-charts-mozjs-" + search.id;
  }();
  return id;
}

bool engine_build_id_op(JS::BuildIdCharVector* id) {
  const std::string& text = engine_build_id();
  // The engine wants an identity even when no cache is used.
  std::string_view stamp = text.empty() ? std::string_view("tarn-charts-uncached") : std::string_view(text);
  return id->append(stamp.data(), stamp.size());
}

StartupCache::StartupCache(std::string_view bytes, std::string_view build_id) {
  Header header;
  if (build_id.empty() || bytes.size() < sizeof header) return;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.entry_count != kStartupCacheEntries) return;
  const std::size_t records = sizeof header;
  const std::size_t id_offset = records + kStartupCacheEntries * sizeof(EntryRecord);
  if (bytes.size() < id_offset || bytes.size() - id_offset < header.build_id_size) return;
  if (bytes.substr(id_offset, header.build_id_size) != build_id) return;
  std::string_view found[kStartupCacheEntries];
  for (std::size_t i = 0; i < kStartupCacheEntries; ++i) {
    EntryRecord record;
    std::memcpy(&record, bytes.data() + records + i * sizeof record, sizeof record);
    if (record.offset > bytes.size() || record.size > bytes.size() - record.offset) return;
    found[i] = bytes.substr(record.offset, record.size);
  }
  for (std::size_t i = 0; i < kStartupCacheEntries; ++i) entries_[i] = found[i];
}

JS::SelfHostedCache StartupCache::self_hosted() const {
  return JS::SelfHostedCache(reinterpret_cast<const std::uint8_t*>(entries_[0].data()), entries_[0].size());
}

JS::CompileOptions& script_options(JS::CompileOptions& options, const EmbeddedScript& source) {
  return options.setFileAndLine(source.path, 1);
}

RefPtr<JS::Stencil> load_script(JSContext* cx, const EmbeddedScript& source, std::string_view encoded) {
  if (!encoded.empty()) {
    JS::CompileOptions options(cx);
    script_options(options, source);
    // The module's bytes live as long as the process: the engine may run
    // the bytecode where it lies.
    options.borrowBuffer = true;
    options.usePinnedBytecode = true;
    JS::Stencil* decoded = nullptr;
    JS::TranscodeRange range(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size());
    if (JS::DecodeStencil(cx, JS::DecodeOptions(options), range, &decoded) == JS::TranscodeResult::Ok &&
        decoded != nullptr) {
      return RefPtr<JS::Stencil>(already_AddRefed<JS::Stencil>(decoded));
    }
    // Not this engine's encoding after all: compile instead.
    if (JS_IsExceptionPending(cx)) JS_ClearPendingException(cx);
  }
  JS::CompileOptions options(cx);
  script_options(options, source);
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(cx, source.text, source.size, JS::SourceOwnership::Borrowed)) return nullptr;
  return JS::CompileGlobalScriptToStencil(cx, options, text);
}

std::string encode_startup_cache(std::string_view build_id, std::string_view self_hosted,
                                 const std::string_view (&scripts)[kStartupCacheEntries - 1]) {
  std::string_view entries[kStartupCacheEntries];
  entries[0] = self_hosted;
  for (std::size_t i = 1; i < kStartupCacheEntries; ++i) entries[i] = scripts[i - 1];

  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.entry_count = static_cast<std::uint32_t>(kStartupCacheEntries);
  header.build_id_size = static_cast<std::uint32_t>(build_id.size());
  std::string out(reinterpret_cast<const char*>(&header), sizeof header);
  std::size_t offset = aligned(sizeof header + kStartupCacheEntries * sizeof(EntryRecord) + build_id.size());
  for (const auto& entry : entries) {
    EntryRecord record{offset, entry.size()};
    out.append(reinterpret_cast<const char*>(&record), sizeof record);
    offset = aligned(offset + entry.size());
  }
  out.append(build_id);
  for (const auto& entry : entries) {
    out.resize(aligned(out.size()), '\0');
    out.append(entry);
  }
  return out;
}

}  // namespace tarn::charts::engine
