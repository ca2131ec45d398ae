// Errors as values. An Error is either empty (success) or a chain of causes,
// each with a message; the outermost message is the text a user sees.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarn {

// Something a layer above attaches to an error and looks for again in the
// chain by its type; this layer never looks inside.
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
};

// What a caller may need to branch on, independent of the message.
enum class ErrorKind {
  Plain,
  HelpRequested,     // an option parser printed its usage for -h/--help
  Cancelled,         // the run was interrupted (SIGINT)
  DeadlineExceeded,  // a deadline passed
  NotExist,          // a file or directory does not exist
  Exist,             // a file exists where a new one was to be created
};

class [[nodiscard]] Error {
 public:
  Error() = default;

  static Error plain(std::string message, ErrorKind kind = ErrorKind::Plain);
  // An error from errno, in the "op path: reason" form of the system's tools.
  static Error system(std::string_view op, std::string_view path, int errnum);
  // An error with `message` that carries `detail`.
  static Error with_detail(std::string message, std::shared_ptr<const ErrorDetail> detail);

  // A new error whose message is "context: <this message>", wrapping this one.
  Error wrap(std::string_view context) const;
  // A new error with its own message and kind, wrapping this one as its cause.
  Error with_cause(std::string message, ErrorKind kind = ErrorKind::Plain) const;

  explicit operator bool() const { return node_ != nullptr; }
  const std::string& message() const;
  ErrorKind kind() const;
  // True when this error or any cause in its chain has `kind`.
  bool is(ErrorKind kind) const;
  // The detail of this error itself (not of its causes), or nullptr.
  const ErrorDetail* detail() const;
  // The first detail of type `D` in the chain, or nullptr; it lives as long
  // as this error.
  template <class D>
  const D* find_detail() const {
    for (Error e = *this; e; e = e.cause()) {
      if (const auto* found = dynamic_cast<const D*>(e.detail())) return found;
    }
    return nullptr;
  }
  Error cause() const;

 private:
  struct Node;
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// A value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

}  // namespace tarn
