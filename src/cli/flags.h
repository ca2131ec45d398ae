// The option parser of the built-in commands: one flag set per command,
// named after it ("wishlists history"). Options take one or two dashes and
// a value after "=" or as the next word (a switch only after "="). Parsing
// stops at the first word that is not an option, or after "--". On an error
// or -h/--help the set writes its message and usage to the error writer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "util/duration.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::cli {

// A user-defined option value (for example one that collects repeats).
class FlagValue {
 public:
  virtual ~FlagValue() = default;
  virtual Error set(const std::string& text) = 0;
  virtual std::string text() const = 0;
};

// Collects every occurrence of a repeatable option, in order.
class RepeatedFlags final : public FlagValue {
 public:
  Error set(const std::string& text) override {
    values_.push_back(text);
    return {};
  }
  std::string text() const override;
  const std::vector<std::string>& values() const { return values_; }

 private:
  std::vector<std::string> values_;
};

class FlagSet {
 public:
  explicit FlagSet(std::string name) : name_(std::move(name)) {}

  void add_string(const std::string& name, std::string* target, std::string default_value, std::string usage);
  void add_bool(const std::string& name, bool* target, bool default_value, std::string usage);
  void add_int(const std::string& name, long long* target, long long default_value, std::string usage);
  void add_duration(const std::string& name, Duration* target, Duration default_value, std::string usage);
  void add_value(const std::string& name, FlagValue* target, std::string usage);
  // A repeatable option: every occurrence is appended to `target`.
  void add_strings(const std::string& name, std::vector<std::string>* target, std::string usage);

  // Parses `args`; on failure the message and usage have been written to
  // `err`. -h/--help (when not defined) fail with the help-requested error.
  Error parse(const std::vector<std::string>& args, Writer& err);

  // The words after the options.
  const std::vector<std::string>& args() const { return rest_; }
  // Whether the option was given on the command line.
  bool was_set(const std::string& name) const;

  // "Usage of <name>:" and the option list.
  std::string usage() const;

 private:
  enum class Type { String, Bool, Int, Duration, Value };
  struct Flag {
    std::string name;
    std::string usage;
    Type type;
    std::string default_text;
    std::function<Error(const std::string&)> set;
    bool set_on_command_line = false;
  };
  Flag* find(const std::string& name);
  void add(Flag flag);
  Error fail(Writer& err, std::string message, ErrorKind kind = ErrorKind::Plain);

  std::string name_;
  std::vector<Flag> flags_;
  std::vector<std::string> rest_;
};

// The error of a help request: "flag: help requested".
Error help_requested();

}  // namespace tarn::cli
