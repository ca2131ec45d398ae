/*
 * Builds errors as immutable chains of shared nodes. Each constructor makes a fresh Node, and wrap
 * and with_cause point the new node at the existing one as its cause, so copies and wrappers share
 * the inner nodes. An Error with no node means success, and every accessor has an answer for that
 * case: an empty message, Plain kind or a null detail. message, kind and detail read only the
 * outermost node, while is walks the whole chain.
 */
#include "util/error.h"

#include <cstring>


namespace tarn {

struct Error::Node {
  std::string message;
  ErrorKind kind = ErrorKind::Plain;
  std::shared_ptr<const ErrorDetail> detail;
  std::shared_ptr<const Node> cause;
};

Error Error::plain(std::string message, ErrorKind kind) {
  auto node = std::make_shared<Node>();
  node->message = std::move(message);
  node->kind = kind;
  return Error(std::move(node));
}

Error Error::system(std::string_view op, std::string_view path, int errnum) {
  std::string message(op);
  if (!path.empty()) {
    message += ' ';
    message += path;
  }
  message += ": ";
  // System messages read as lower-case sentences, like every other message.
  std::string reason = std::strerror(errnum);
  // Only the first letter is lowered, and only when the second is not upper case, so a reason that
  // opens with an upper-case abbreviation keeps its case.
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' && (reason.size() < 2 || reason[1] < 'A' || reason[1] > 'Z')) {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  message += reason;
  ErrorKind kind = ErrorKind::Plain;
  // The kind lets callers test is(NotExist) or is(Exist) without parsing the reason text.
  if (errnum == ENOENT) kind = ErrorKind::NotExist;
  if (errnum == EEXIST) kind = ErrorKind::Exist;
  return plain(std::move(message), kind);
}

Error Error::with_detail(std::string message, std::shared_ptr<const ErrorDetail> detail) {
  auto node = std::make_shared<Node>();
  node->message = std::move(message);
  node->detail = std::move(detail);
  return Error(std::move(node));
}

Error Error::wrap(std::string_view context) const {
  // Wrapping success gives success again, not a node that holds only the context.
  if (!node_) return {};
  auto node = std::make_shared<Node>();
  // For example, "open a.txt: no such file or directory" wrapped with "load" reads "load: open
  // a.txt: no such file or directory", and it keeps the inner kind.
  node->message = std::string(context) + ": " + node_->message;
  node->kind = node_->kind;
  node->cause = node_;
  return Error(std::move(node));
}

Error Error::with_cause(std::string message, ErrorKind kind) const {
  auto node = std::make_shared<Node>();
  node->message = std::move(message);
  node->kind = kind;
  // Unlike wrap, this makes an error even when this one is empty; the cause is then null.
  node->cause = node_;
  return Error(std::move(node));
}

const std::string& Error::message() const {
  // A static is needed so that a reference can also be returned for success.
  static const std::string empty;
  return node_ ? node_->message : empty;
}

ErrorKind Error::kind() const { return node_ ? node_->kind : ErrorKind::Plain; }

bool Error::is(ErrorKind kind) const {
  for (const Node* n = node_.get(); n != nullptr; n = n->cause.get()) {
    if (n->kind == kind) return true;
  }
  return false;
}

const ErrorDetail* Error::detail() const { return node_ ? node_->detail.get() : nullptr; }

Error Error::cause() const { return node_ ? Error(node_->cause) : Error(); }

}  // namespace tarn
