/*
 * Implements the Keyring interface over the freedesktop Secret Service D-Bus API, using sd-bus.
 * Each get, set or remove builds a fresh Connection and runs read_secret, write_secret or
 * delete_secrets on it: open the session bus, open a plain session where a secret is moved, pick
 * the collection, unlock it if locked, then search, create or delete items, driving any prompt the
 * service returns. The Connection records whether a call or the connection itself timed out;
 * note_timeouts folds that into the keyring's unavailable_ and unresponsive_ flags, and once
 * unavailable_ is set every later call is refused without touching the bus.
 */
#include "credentials/secret_service.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "credentials/credentials_file.h"
#include "credentials/sd_bus_library.h"
#include "credentials/session_bus_presence.h"
#include "util/try.h"

namespace tarn::credentials {

namespace {

constexpr const char* kBusName = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kPromptInterface = "org.freedesktop.Secret.Prompt";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// Preferred over whatever the default alias points to whenever Collections lists it.
constexpr const char* kLoginCollection = "/org/freedesktop/secrets/collection/login";
// The content type sent in the secret struct that CreateItem stores.
constexpr const char* kContentType = "text/plain; charset=utf8";

struct BusCloser {
  // No flush: every message that matters has been answered, and a flush
  // could wait on a peer that stopped reading.
  void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;

struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

struct SlotUnref {
  void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotUnref>;

// Owns an sd_bus_error for the length of one call.
struct BusError {
  // SD_BUS_ERROR_NULL spelt without its C compound literal: no name, no
  // message, nothing to free.
  sd_bus_error error{nullptr, nullptr, 0};
  BusError() = default;
  // Copying is barred because both copies' destructors would free the same name and message.
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  ~BusError() { sd_bus_error_free(&error); }
};

// Accepts an errno of either sign, since sd-bus returns negated ones, and lowercases the first
// letter to fit the "secret service: what: text" messages; -ENOENT gives "no such file or
// directory".
std::string errno_text(int r) {
  std::string text = std::strerror(r < 0 ? -r : r);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

Error bus_failure(std::string_view what, int r) { return Error::plain("secret service: " + std::string(what) + ": " + errno_text(r)); }

// A set D-Bus error wins over the bare errno, giving "secret service: Unlock: <error name>:
// <message>", with the message added only when it is non-empty.
Error call_failure(std::string_view what, const BusError& error, int r) {
  if (sd_bus_error_is_set(&error.error)) {
    std::string text = "secret service: " + std::string(what) + ": " + error.error.name;
    if (error.error.message != nullptr && *error.error.message != '\0') text += std::string(": ") + error.error.message;
    return Error::plain(text);
  }
  return bus_failure(what, r);
}

// Null-safe: an unset error has no name and matches nothing.
bool has_name(const BusError& error, const char* name) {
  return error.error.name != nullptr && std::strcmp(error.error.name, name) == 0;
}

// Milliseconds to the microseconds sd-bus takes: 250 ms gives 250000.
std::uint64_t usec(std::chrono::milliseconds d) { return static_cast<std::uint64_t>(d.count()) * 1000; }

struct PromptState {
  bool completed = false;
  bool dismissed = false;
};

int on_prompt_completed(sd_bus_message* m, void* userdata, sd_bus_error* /*ret_error*/) {
  auto* state = static_cast<PromptState*>(userdata);
  int dismissed = 0;
  // An unreadable argument counts as dismissed, so a malformed signal never passes for a completed
  // unlock or store.
  if (sd_bus_message_read_basic(m, 'b', &dismissed) < 0) dismissed = 1;
  state->completed = true;
  state->dismissed = dismissed != 0;
  // Returning 0 tells sd-bus the signal was handled without error.
  return 0;
}

// One connection for a whole operation: a Secret Service session belongs to
// the connection that opened it.
class Connection {
 public:
  // env must outlive the Connection, which keeps only a reference; timing holds the call and
  // connect limits and whether prompts are allowed.
  Connection(const ContextPtr& ctx, const Environment& env, SecretServiceTiming timing)
      : ctx_(ctx), env_(env), timing_(timing) {}

  Error open() {
    const std::optional<std::string> address = env_.get("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> runtime_dir = env_.get("XDG_RUNTIME_DIR");
    // A missing variable becomes a null pointer, which absent_session_bus and session_bus_address
    // take as unset.
    const char* address_text = address ? address->c_str() : nullptr;
    const char* runtime_dir_text = runtime_dir ? runtime_dir->c_str() : nullptr;
    // With no bus to be had, the library would fail at once with this same
    // error; asking it first would cost loading it.
    if (int absent = absent_session_bus(address_text, runtime_dir_text)) {
      return bus_failure("open the session bus", absent);
    }
    if (Error missing = require_sd_bus()) return missing.wrap("secret service: open the session bus");
    // The user bus as sd_bus_open_user opens it, but at the address of the
    // run's environment rather than the process's.
    sd_bus* raw = nullptr;
    int r = sd_bus_new(&raw);
    if (r < 0) return bus_failure("open the session bus", r);
    // bus_ takes ownership right after creation so every later failure closes the half-made
    // connection.
    bus_.reset(raw);
    r = sd_bus_set_address(raw, session_bus_address(address_text, runtime_dir_text).c_str());
    // Client mode and trusted, as sd_bus_open_user sets them; each step runs only while r is still
    // non-negative, and the first failure is the one reported.
    if (r >= 0) r = sd_bus_set_bus_client(raw, 1);
    if (r >= 0) r = sd_bus_set_trusted(raw, 1);
    if (r >= 0) r = sd_bus_start(raw);
    if (r < 0) return bus_failure("open the session bus", r);
    // Bounds later method calls by timing_.call.
    sd_bus_set_method_call_timeout(bus_.get(), usec(timing_.call));
    // Wait for authentication and the bus's greeting against our own limit.
    const auto deadline = Context::Clock::now() + timing_.connect;
    while (true) {
      r = sd_bus_is_ready(bus_.get());
      if (r < 0) return bus_failure("connect to the session bus", r);
      if (r > 0) return {};
      // A positive result means work was done and more may be pending, so the loop checks
      // readiness again without waiting.
      r = sd_bus_process(bus_.get(), nullptr);
      if (r < 0) return bus_failure("connect to the session bus", r);
      if (r > 0) continue;
      auto now = Context::Clock::now();
      if (now >= deadline) {
        connect_timed_out_ = true;
        return Error::plain("secret service: connect to the session bus: no answer in time");
      }
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
      // The +1 keeps a remainder under a microsecond, truncated to 0 by duration_cast, from
      // becoming a wait that returns at once.
      r = sd_bus_wait(bus_.get(), static_cast<std::uint64_t>(left.count()) + 1);
      if (r < 0) return bus_failure("connect to the session bus", r);
    }
  }

  Result<MessagePtr> new_call(const std::string& path, const char* interface, const char* member) {
    sd_bus_message* raw = nullptr;
    // Every call is addressed to the Secret Service's bus name; only the object path, interface
    // and member vary.
    int r = sd_bus_message_new_method_call(bus_.get(), &raw, kBusName, path.c_str(), interface, member);
    if (r < 0) return bus_failure(member, r);
    return MessagePtr(raw);
  }

  Result<MessagePtr> call(const MessagePtr& message, const char* what) {
    BusError error;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call(bus_.get(), message.get(), usec(timing_.call), &error.error, &reply);
    // A timeout shows either as -ETIMEDOUT from sd-bus or as a Timeout or NoReply error from the
    // bus; any of the three sets the flag that note_timeouts later reads.
    if (r == -ETIMEDOUT || has_name(error, SD_BUS_ERROR_TIMEOUT) || has_name(error, SD_BUS_ERROR_NO_REPLY)) {
      timed_out_ = true;
    }
    if (r < 0) return call_failure(what, error, r);
    return MessagePtr(reply);
  }

  Result<std::string> open_session() {
    TRY_ASSIGN(auto m, new_call(kServicePath, kServiceInterface, "OpenSession"));
    // The plain algorithm with an empty input variant: secrets then travel unencrypted over the
    // bus, and GetSecret's value bytes are the secret itself.
    int r = sd_bus_message_append(m.get(), "sv", "plain", "s", "");
    if (r < 0) return bus_failure("OpenSession", r);
    TRY_ASSIGN(auto reply, call(m, "OpenSession"));
    const char* ignored = nullptr;
    const char* session = nullptr;
    // The reply is (v, o); the variant's string is skipped and the object path names the session,
    // valid only on this connection.
    r = sd_bus_message_read(reply.get(), "vo", "s", &ignored, &session);
    if (r < 0) return bus_failure("OpenSession reply", r);
    return std::string(session);
  }

  Result<MessagePtr> get_property(const std::string& path, const char* interface, const char* name,
                                  const char* type) {
    TRY_ASSIGN(auto m, new_call(path, kPropertiesInterface, "Get"));
    int r = sd_bus_message_append(m.get(), "ss", interface, name);
    if (r < 0) return bus_failure(name, r);
    TRY_ASSIGN(auto reply, call(m, name));
    // The reply is returned positioned inside the variant, so the caller reads a value of type
    // `type` directly.
    r = sd_bus_message_enter_container(reply.get(), 'v', type);
    if (r < 0) return bus_failure(name, r);
    return reply;
  }

  // The `login` collection, else the one behind the `default` alias.
  Result<std::string> collection() {
    // Collections is an array of object paths inside the property's variant.
    TRY_ASSIGN(auto collections, get_property(kServicePath, kServiceInterface, "Collections", "ao"));
    TRY_ASSIGN(auto paths, read_paths(collections.get(), "Collections"));
    for (const std::string& p : paths) {
      if (p == kLoginCollection) return p;
    }
    TRY_ASSIGN(auto m, new_call(kServicePath, kServiceInterface, "ReadAlias"));
    int r = sd_bus_message_append(m.get(), "s", "default");
    if (r < 0) return bus_failure("ReadAlias", r);
    TRY_ASSIGN(auto reply, call(m, "ReadAlias"));
    const char* path = nullptr;
    r = sd_bus_message_read(reply.get(), "o", &path);
    if (r < 0) return bus_failure("ReadAlias reply", r);
    // "/" is the null object path: the alias is not set.
    if (std::string_view(path) == "/") return Error::plain("secret service: no login or default collection");
    return std::string(path);
  }

  Error unlock_collection_if_locked(const std::string& collection) {
    // Read as a boolean inside the variant get_property entered; 0 means unlocked and nothing more
    // happens.
    TRY_ASSIGN(auto locked, get_property(collection, kCollectionInterface, "Locked", "b"));
    int value = 0;
    int r = sd_bus_message_read_basic(locked.get(), 'b', &value);
    if (r < 0) return bus_failure("Locked", r);
    if (value == 0) return {};
    return unlock(collection);
  }

  Error unlock(const std::string& path) {
    TRY_ASSIGN(auto m, new_call(kServicePath, kServiceInterface, "Unlock"));
    // An array of one object path.
    int r = sd_bus_message_append(m.get(), "ao", 1, path.c_str());
    if (r < 0) return bus_failure("Unlock", r);
    TRY_ASSIGN(auto reply, call(m, "Unlock"));
    TRY_ASSIGN(auto unlocked, read_paths(reply.get(), "Unlock reply"));
    const char* prompt = nullptr;
    r = sd_bus_message_read(reply.get(), "o", &prompt);
    if (r < 0) return bus_failure("Unlock reply", r);
    // A "/" prompt means the service unlocked without asking the user.
    if (std::string_view(prompt) == "/") return {};
    TRY_ASSIGN(auto dismissed, run_prompt(prompt));
    if (dismissed) return Error::plain("secret service: unlocking the keyring was dismissed");
    return {};
  }

  struct Found {
    std::vector<std::string> unlocked;
    std::vector<std::string> locked;
  };

  Result<Found> search(const std::string& service, const std::string& account) {
    TRY_ASSIGN(auto m, new_call(kServicePath, kServiceInterface, "SearchItems"));
    // The two attributes create_item sets, so items this keyring stored for the pair are found.
    int r = sd_bus_message_append(m.get(), "a{ss}", 2, "service", service.c_str(), "username", account.c_str());
    if (r < 0) return bus_failure("SearchItems", r);
    TRY_ASSIGN(auto reply, call(m, "SearchItems"));
    Found found;
    // The reply carries the unlocked paths first, then the locked ones, so the two reads must stay
    // in this order.
    TRY_ASSIGN(auto unlocked, read_paths(reply.get(), "SearchItems reply"));
    TRY_ASSIGN(auto locked, read_paths(reply.get(), "SearchItems reply"));
    found.unlocked = std::move(unlocked);
    found.locked = std::move(locked);
    return found;
  }

  Result<std::string> get_secret(const std::string& item, const std::string& session) {
    TRY_ASSIGN(auto m, new_call(item, kItemInterface, "GetSecret"));
    int r = sd_bus_message_append(m.get(), "o", session.c_str());
    if (r < 0) return bus_failure("GetSecret", r);
    TRY_ASSIGN(auto reply, call(m, "GetSecret"));
    sd_bus_message* msg = reply.get();
    const char* secret_session = nullptr;
    const void* parameters = nullptr;
    std::size_t parameters_size = 0;
    const void* value = nullptr;
    std::size_t value_size = 0;
    // The secret struct is (session, parameters, value, content type); the chain stops at the
    // first negative r, and the content type is left unread.
    if ((r = sd_bus_message_enter_container(msg, 'r', "oayays")) < 0 ||
        (r = sd_bus_message_read_basic(msg, 'o', &secret_session)) < 0 ||
        (r = sd_bus_message_read_array(msg, 'y', &parameters, &parameters_size)) < 0 ||
        (r = sd_bus_message_read_array(msg, 'y', &value, &value_size)) < 0) {
      return bus_failure("GetSecret reply", r);
    }
    // Built with value_size because the secret may hold NUL bytes; the bytes are copied before
    // reply frees the message they point into.
    return std::string(static_cast<const char*>(value), value_size);
  }

  Error create_item(const std::string& collection, const std::string& session, const std::string& label,
                    const std::string& service, const std::string& account, const std::string& secret) {
    TRY_ASSIGN(auto m, new_call(collection, kCollectionInterface, "CreateItem"));
    sd_bus_message* msg = m.get();
    // The properties dictionary: a label string and the attribute dictionary that search matches
    // on.
    int r = sd_bus_message_append(msg, "a{sv}", 2, "org.freedesktop.Secret.Item.Label", "s", label.c_str(),
                                  "org.freedesktop.Secret.Item.Attributes", "a{ss}", 2, "service", service.c_str(),
                                  "username", account.c_str());
    if (r >= 0) r = sd_bus_message_open_container(msg, 'r', "oayays");
    if (r >= 0) r = sd_bus_message_append_basic(msg, 'o', session.c_str());
    // Empty parameters, as the plain session expects.
    if (r >= 0) r = sd_bus_message_append_array(msg, 'y', nullptr, 0);
    if (r >= 0) r = sd_bus_message_append_array(msg, 'y', secret.data(), secret.size());
    if (r >= 0) r = sd_bus_message_append_basic(msg, 's', kContentType);
    if (r >= 0) r = sd_bus_message_close_container(msg);
    // replace = true, so an item with the same attributes is overwritten rather than duplicated.
    if (r >= 0) r = sd_bus_message_append(msg, "b", 1);
    if (r < 0) return bus_failure("CreateItem", r);
    TRY_ASSIGN(auto reply, call(m, "CreateItem"));
    const char* item = nullptr;
    const char* prompt = nullptr;
    r = sd_bus_message_read(reply.get(), "oo", &item, &prompt);
    if (r < 0) return bus_failure("CreateItem reply", r);
    // With no prompt the item is already stored.
    if (std::string_view(prompt) == "/") return {};
    TRY_ASSIGN(auto dismissed, run_prompt(prompt));
    if (dismissed) return Error::plain("secret service: storing the secret was dismissed");
    return {};
  }

  Error delete_item(const std::string& item) {
    TRY_ASSIGN(auto m, new_call(item, kItemInterface, "Delete"));
    TRY_ASSIGN(auto reply, call(m, "Delete"));
    const char* prompt = nullptr;
    int r = sd_bus_message_read(reply.get(), "o", &prompt);
    if (r < 0) return bus_failure("Delete reply", r);
    // A "/" prompt means the item is already gone.
    if (std::string_view(prompt) == "/") return {};
    TRY_ASSIGN(auto dismissed, run_prompt(prompt));
    if (dismissed) return Error::plain("secret service: deleting the secret was dismissed");
    return {};
  }

 private:
  static Result<std::vector<std::string>> read_paths(sd_bus_message* m, const char* what) {
    std::vector<std::string> out;
    int r = sd_bus_message_enter_container(m, 'a', "o");
    if (r < 0) return bus_failure(what, r);
    const char* path = nullptr;
    while ((r = sd_bus_message_read_basic(m, 'o', &path)) > 0) out.emplace_back(path);
    if (r < 0) return bus_failure(what, r);
    r = sd_bus_message_exit_container(m);
    if (r < 0) return bus_failure(what, r);
    return out;
  }

  // Drives a prompt to its end; gives whether the user dismissed it. The
  // wait has no limit of its own: the user may be typing a password.
  Result<bool> run_prompt(const char* prompt) {
    // Refused up front when this run may not prompt, before anything is shown to the user.
    if (!timing_.prompts) return Error::plain("secret service: the keyring is locked and this run may not prompt");
    PromptState state;
    sd_bus_slot* raw_slot = nullptr;
    // Subscribe before prompting so that a quick Completed isn't missed.
    int r = sd_bus_match_signal(bus_.get(), &raw_slot, nullptr, prompt, kPromptInterface, "Completed",
                                on_prompt_completed, &state);
    if (r < 0) return bus_failure("subscribe to the prompt", r);
    // slot is declared after state, so it is released first and the callback can never write to a
    // destroyed state.
    SlotPtr slot(raw_slot);
    TRY_ASSIGN(auto m, new_call(prompt, kPromptInterface, "Prompt"));
    // An empty window id: the prompt is not tied to a window.
    r = sd_bus_message_append(m.get(), "s", "");
    if (r < 0) return bus_failure("Prompt", r);
    TRY_ASSIGN(auto reply, call(m, "Prompt"));
    while (!state.completed) {
      // Cancellation of the context ends the wait with its error, checked at least every 100 ms by
      // the wait below.
      TRY(ctx_->err());
      r = sd_bus_process(bus_.get(), nullptr);
      if (r < 0) return bus_failure("wait for the prompt", r);
      if (r > 0) continue;
      r = sd_bus_wait(bus_.get(), 100 * 1000);
      if (r < 0) return bus_failure("wait for the prompt", r);
    }
    return state.dismissed;
  }

  ContextPtr ctx_;
  const Environment& env_;
  SecretServiceTiming timing_;
  BusPtr bus_;
  bool timed_out_ = false;
  bool connect_timed_out_ = false;

 public:
  // Whether a call of the service went unanswered within its limit: the
  // bus works, the keyring behind it does not.
  bool timed_out() const { return timed_out_; }
  // Whether the bus itself never answered.
  bool connect_timed_out() const { return connect_timed_out_; }
};

// item_label("svc", "example.com") gives "Password for 'example.com' on 'svc'".
std::string item_label(const std::string& service, const std::string& account) {
  return "Password for '" + account + "' on '" + service + "'";
}

Result<std::string> read_secret(Connection& bus, const std::string& service, const std::string& account);
Error write_secret(Connection& bus, const std::string& service, const std::string& account, const std::string& secret);
Error delete_secrets(Connection& bus, const std::string& service, const std::string& account);

}  // namespace

// Either timeout stops further use of this keyring; only a call timeout marks it unresponsive,
// since then the bus answered but the service did not.
void SecretServiceKeyring::note_timeouts(bool call, bool connect) {
  if (call || connect) unavailable_ = true;
  if (call) unresponsive_ = true;
}

Error SecretServiceKeyring::not_asked_again() const {
  return Error::plain("secret service: not asked again after it did not answer in time");
}

// Timeouts are noted only when the operation failed; a success leaves the flags as they were.
Result<std::string> SecretServiceKeyring::get(const std::string& service, const std::string& account) {
  if (unavailable_) return not_asked_again();
  Connection bus(ctx_, env_, timing_);
  auto result = read_secret(bus, service, account);
  if (!result) note_timeouts(bus.timed_out(), bus.connect_timed_out());
  return result;
}

Error SecretServiceKeyring::set(const std::string& service, const std::string& account, const std::string& secret) {
  if (unavailable_) return not_asked_again();
  Connection bus(ctx_, env_, timing_);
  Error err = write_secret(bus, service, account, secret);
  if (err) note_timeouts(bus.timed_out(), bus.connect_timed_out());
  return err;
}

Error SecretServiceKeyring::remove(const std::string& service, const std::string& account) {
  // Checked before a Connection exists, so a keyring that timed out once is not even reconnected
  // to.
  if (unavailable_) return not_asked_again();
  Connection bus(ctx_, env_, timing_);
  Error err = delete_secrets(bus, service, account);
  if (err) note_timeouts(bus.timed_out(), bus.connect_timed_out());
  return err;
}

namespace {

// An unlocked match is preferred; a locked one is unlocked by itself first, and no match gives the
// same NotExist error as the credentials file.
Result<std::string> read_secret(Connection& bus, const std::string& service, const std::string& account) {
  TRY(bus.open());
  TRY_ASSIGN(auto session, bus.open_session());
  TRY_ASSIGN(auto collection, bus.collection());
  TRY(bus.unlock_collection_if_locked(collection));
  TRY_ASSIGN(auto found, bus.search(service, account));
  std::string item;
  if (!found.unlocked.empty()) {
    item = found.unlocked.front();
  } else if (!found.locked.empty()) {
    item = found.locked.front();
    TRY(bus.unlock(item));
  } else {
    return secret_not_found();
  }
  // session comes from this same connection, which the session needs.
  return bus.get_secret(item, session);
}

Error write_secret(Connection& bus, const std::string& service, const std::string& account, const std::string& secret) {
  TRY(bus.open());
  TRY_ASSIGN(auto session, bus.open_session());
  TRY_ASSIGN(auto collection, bus.collection());
  TRY(bus.unlock_collection_if_locked(collection));
  // No search first: CreateItem with replace overwrites a matching item.
  return bus.create_item(collection, session, item_label(service, account), service, account, secret);
}

Error delete_secrets(Connection& bus, const std::string& service, const std::string& account) {
  // No session is opened, since no secret crosses the bus when deleting.
  TRY(bus.open());
  TRY_ASSIGN(auto collection, bus.collection());
  TRY(bus.unlock_collection_if_locked(collection));
  TRY_ASSIGN(auto found, bus.search(service, account));
  if (found.unlocked.empty() && found.locked.empty()) return secret_not_found();
  // All locked matches are unlocked before any deletion, so a failed or dismissed unlock returns
  // with nothing yet deleted.
  for (const std::string& item : found.locked) {
    TRY(bus.unlock(item));
  }
  // Every match goes, so that no older copy outlives a sign-out.
  for (const auto* list : {&found.unlocked, &found.locked}) {
    for (const std::string& item : *list) {
      TRY(bus.delete_item(item));
    }
  }
  return {};
}

}  // namespace

}  // namespace tarn::credentials
