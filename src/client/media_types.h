// Media types of uploaded files, by file-name extension.
#pragma once

#include <string>
#include <string_view>

namespace tarn::client {

// The registered type of `file_name`'s extension (letter case ignored),
// text types with "; charset=utf-8"; empty when the extension is unknown.
std::string media_type_for(std::string_view file_name);

}  // namespace tarn::client
