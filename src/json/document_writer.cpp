#include "json/document_writer.h"

namespace tarn::json {

Error write_document(Writer& out, const Value& value, EncodeOptions options) {
  if (auto* documents = dynamic_cast<DocumentWriter*>(&out)) return documents->write_document(value);
  return write_encoded(out, value, options);
}

}  // namespace tarn::json
