/*
 * Sends each write to the descriptor given at construction through write_all.
 */
#include "util/writer.h"

#include "util/files.h"

namespace tarn {

Error FdWriter::write(std::string_view bytes) { return write_all(fd_, bytes); }

}  // namespace tarn
