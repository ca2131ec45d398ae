#include "client/media_types.h"


#include "util/inline_text.h"
#include "util/strings.h"

namespace tarn::client {

namespace {

struct MediaType {
  InlineText<8> extension;
  InlineText<80> type;
};

// Bytes only, no pointers: nothing to relocate at start-up.
constexpr MediaType kTypes[] = {
    // Images
    {".apng", "image/apng"},
    {".avif", "image/avif"},
    {".bmp", "image/bmp"},
    {".gif", "image/gif"},
    {".heic", "image/heic"},
    {".heif", "image/heif"},
    {".ico", "image/vnd.microsoft.icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".webp", "image/webp"},
    // Video and audio
    {".avi", "video/x-msvideo"},
    {".m4v", "video/x-m4v"},
    {".mkv", "video/x-matroska"},
    {".mov", "video/quicktime"},
    {".mp4", "video/mp4"},
    {".mpeg", "video/mpeg"},
    {".mpg", "video/mpeg"},
    {".webm", "video/webm"},
    {".aac", "audio/aac"},
    {".flac", "audio/flac"},
    {".m4a", "audio/mp4"},
    {".mp3", "audio/mpeg"},
    {".ogg", "audio/ogg"},
    {".opus", "audio/opus"},
    {".wav", "audio/wav"},
    // Text
    {".css", "text/css"},
    {".csv", "text/csv"},
    {".htm", "text/html"},
    {".html", "text/html"},
    {".ics", "text/calendar"},
    {".js", "text/javascript"},
    {".md", "text/markdown"},
    {".mjs", "text/javascript"},
    {".tsv", "text/tab-separated-values"},
    {".txt", "text/plain"},
    {".xml", "text/xml"},
    // Documents and data
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".epub", "application/epub+zip"},
    {".gz", "application/gzip"},
    {".json", "application/json"},
    {".key", "application/vnd.apple.keynote"},
    {".ndjson", "application/x-ndjson"},
    {".odp", "application/vnd.oasis.opendocument.presentation"},
    {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {".odt", "application/vnd.oasis.opendocument.text"},
    {".pdf", "application/pdf"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".rtf", "application/rtf"},
    {".tar", "application/x-tar"},
    {".wasm", "application/wasm"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".yaml", "application/yaml"},
    {".yml", "application/yaml"},
    {".zip", "application/zip"},
    // Fonts
    {".otf", "font/otf"},
    {".ttf", "font/ttf"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
};

}  // namespace

std::string media_type_for(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension = to_lower_ascii(file_name.substr(dot));
  for (const MediaType& known : kTypes) {
    if (known.extension.view() != extension) continue;
    std::string out(known.type.view());
    if (starts_with(out, "text/")) out += "; charset=utf-8";
    return out;
  }
  return {};
}

}  // namespace tarn::client
