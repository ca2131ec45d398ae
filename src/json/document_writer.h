// A writer that can take a whole JSON document as a value instead of its
// encoded text. Commands write documents through it unchanged; a front end
// that keeps results as values (the agent server) gets the value itself,
// so nothing is encoded for show and read back, however deep it nests.
#pragma once

#include "json/encode.h"
#include "json/value.h"
#include "util/writer.h"

namespace tarn::json {

class DocumentWriter : public Writer {
 public:
  virtual Error write_document(const Value& value) = 0;
};

// Writes `value` as a document: handed over whole to a DocumentWriter,
// else encoded with `options`.
Error write_document(Writer& out, const Value& value, EncodeOptions options);

}  // namespace tarn::json
