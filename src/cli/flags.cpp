#include "cli/flags.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "util/quote.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::cli {

Error help_requested() { return Error::plain("flag: help requested", ErrorKind::HelpRequested); }

std::string RepeatedFlags::text() const { return join(values_, ","); }

namespace {

Result<bool> parse_bool(const std::string& s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return Error::plain("parse error");
}

// Integers in the forms a programmer writes: decimal, 0x.., 0o.., 0b..,
// leading-zero octal, with optional sign and "_" between digits.
Result<long long> parse_int(const std::string& text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  bool prefixed = false;
  if (s.size() >= 2 && s[0] == '0') {
    char p = static_cast<char>(s[1] | 0x20);
    if (p == 'x') base = 16;
    if (p == 'o') base = 8;
    if (p == 'b') base = 2;
    if (base != 10) {
      s.remove_prefix(2);
      prefixed = true;
    } else {
      base = 8;
      s.remove_prefix(1);
      prefixed = true;
    }
  }
  if (s.empty() && !(prefixed && base == 8)) return Error::plain("parse error");
  unsigned long long value = 0;
  bool overflow = false;
  char previous = prefixed ? '_' : '\0';
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '_') {
      if (previous == '_' && !(prefixed && i == 0)) return Error::plain("parse error");
      if (!prefixed && i == 0) return Error::plain("parse error");
      previous = c;
      continue;
    }
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    if (d < 0 || d >= base) return Error::plain("parse error");
    if (value > (std::numeric_limits<unsigned long long>::max() - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) {
      overflow = true;
    } else {
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    previous = c;
  }
  if (previous == '_') return Error::plain("parse error");
  const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
  if (overflow || value > limit) return Error::plain("value out of range");
  if (negative) return value == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(value);
  return static_cast<long long>(value);
}

}  // namespace

void FlagSet::add(Flag flag) {
  flags_.push_back(std::move(flag));
  std::sort(flags_.begin(), flags_.end(), [](const Flag& a, const Flag& b) { return a.name < b.name; });
}

void FlagSet::add_string(const std::string& name, std::string* target, std::string default_value, std::string usage) {
  *target = default_value;
  add({name, std::move(usage), Type::String, std::move(default_value),
       [target](const std::string& v) -> Error {
         *target = v;
         return {};
       }});
}

void FlagSet::add_bool(const std::string& name, bool* target, bool default_value, std::string usage) {
  *target = default_value;
  add({name, std::move(usage), Type::Bool, default_value ? "true" : "false",
       [target](const std::string& v) -> Error {
         TRY_ASSIGN(auto b, parse_bool(v));
         *target = b;
         return {};
       }});
}

void FlagSet::add_int(const std::string& name, long long* target, long long default_value, std::string usage) {
  *target = default_value;
  add({name, std::move(usage), Type::Int, std::to_string(default_value),
       [target](const std::string& v) -> Error {
         TRY_ASSIGN(auto n, parse_int(v));
         *target = n;
         return {};
       }});
}

void FlagSet::add_duration(const std::string& name, Duration* target, Duration default_value, std::string usage) {
  *target = default_value;
  add({name, std::move(usage), Type::Duration, format_duration(default_value),
       [target](const std::string& v) -> Error {
         auto d = parse_duration(v);
         if (!d) return Error::plain("parse error");
         *target = *d;
         return {};
       }});
}

void FlagSet::add_value(const std::string& name, FlagValue* target, std::string usage) {
  add({name, std::move(usage), Type::Value, target->text(),
       [target](const std::string& v) { return target->set(v); }});
}

void FlagSet::add_strings(const std::string& name, std::vector<std::string>* target, std::string usage) {
  add({name, std::move(usage), Type::Value, join(*target, ","), [target](const std::string& v) -> Error {
         target->push_back(v);
         return {};
       }});
}

FlagSet::Flag* FlagSet::find(const std::string& name) {
  for (Flag& f : flags_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

bool FlagSet::was_set(const std::string& name) const {
  for (const Flag& f : flags_) {
    if (f.name == name) return f.set_on_command_line;
  }
  return false;
}

std::string FlagSet::usage() const {
  std::string out = name_.empty() ? "Usage:\n" : "Usage of " + name_ + ":\n";
  for (const Flag& f : flags_) {
    std::string line = "  -" + f.name;
    // A back-quoted word in the usage names the value; else the type does.
    std::string text = f.usage;
    std::string value_name;
    std::size_t open = text.find('`');
    std::size_t close = open == std::string::npos ? std::string::npos : text.find('`', open + 1);
    if (close != std::string::npos) {
      value_name = text.substr(open + 1, close - open - 1);
      text = text.substr(0, open) + value_name + text.substr(close + 1);
    } else {
      switch (f.type) {
        case Type::String: value_name = "string"; break;
        case Type::Bool: value_name = ""; break;
        case Type::Int: value_name = "int"; break;
        case Type::Duration: value_name = "duration"; break;
        case Type::Value: value_name = "value"; break;
      }
    }
    if (!value_name.empty()) line += " " + value_name;
    // Short boolean options keep their usage on the same line.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    line += replace_all(text, "\n", "\n    \t");
    bool zero = f.default_text.empty() || f.default_text == "false" || f.default_text == "0" || f.default_text == "0s";
    if (f.type == Type::Value) zero = f.default_text.empty();
    if (!zero) {
      line += f.type == Type::String ? " (default " + quote(f.default_text) + ")" : " (default " + f.default_text + ")";
    }
    out += line + "\n";
  }
  return out;
}

Error FlagSet::fail(Writer& err, std::string message, ErrorKind kind) {
  (void)err.write(message + "\n");
  (void)err.write(usage());
  return Error::plain(std::move(message), kind);
}

Error FlagSet::parse(const std::vector<std::string>& args, Writer& err) {
  std::size_t i = 0;
  while (i < args.size()) {
    const std::string& s = args[i];
    if (s.size() < 2 || s[0] != '-') break;
    std::size_t dashes = 1;
    if (s[1] == '-') {
      dashes = 2;
      if (s.size() == 2) {  // "--" ends the options
        ++i;
        break;
      }
    }
    std::string name = s.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail(err, "bad flag syntax: " + s);
    ++i;
    bool has_value = false;
    std::string value;
    if (std::size_t eq = name.find('=', 1); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    Flag* flag = find(name);
    if (flag == nullptr) {
      if (name == "help" || name == "h") {
        (void)err.write(usage());
        return help_requested();
      }
      return fail(err, "flag provided but not defined: -" + name);
    }
    if (flag->type == Type::Bool) {
      if (!has_value) value = "true";
      if (auto e = flag->set(value)) {
        return fail(err, "invalid boolean value " + quote(value) + " for -" + name + ": " + e.message());
      }
    } else {
      if (!has_value && i < args.size()) {
        value = args[i++];
        has_value = true;
      }
      if (!has_value) return fail(err, "flag needs an argument: -" + name);
      if (auto e = flag->set(value)) {
        return fail(err, "invalid value " + quote(value) + " for flag -" + name + ": " + e.message());
      }
    }
    flag->set_on_command_line = true;
  }
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return {};
}

}  // namespace tarn::cli
