// A streaming XML reader (expat) that reports elements by local name and
// character data, and ignores everything else (comments, processing
// instructions, the document type).
#pragma once

#include <span>
#include <string_view>

#include "util/error.h"

namespace tarn::charts {

struct XmlAttribute {
  std::string_view name;  // local name: any "prefix:" removed
  std::string_view value;  // references and entities decoded
};

class XmlEvents {
 public:
  virtual ~XmlEvents() = default;
  // An error returned by a handler stops the reading and is what read_xml
  // returns.
  virtual Error start_element(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
  virtual Error end_element() = 0;
  // Text may arrive in several pieces.
  virtual Error character_data(std::string_view text) = 0;
};

// Reads `document` to its end. A document without any element is read as
// an empty stream; a malformed one fails with
// "XML syntax error on line <n>, column <c>: <reason>".
Error read_xml(std::string_view document, XmlEvents& events);

}  // namespace tarn::charts
