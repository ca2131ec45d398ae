/*
 * Splits a multipart/form-data body into its parts, with the boundary taken from the Content-Type
 * that the router keeps under kMultipartTypeHeader. multipart_parts walks the body one delimiter
 * at a time and reads each part's header lines. It passes each Content-Disposition value to
 * disposition_parameters. If any step of the framing fails, the whole result is empty rather than
 * partial.
 */
#include "multipart.h"

#include <map>

#include "util/strings.h"
#include "util/url.h"

namespace tarn::mock {

namespace {

// "form-data; name=a; filename=\"b c\"" -> {name: a, filename: b c}.
std::map<std::string, std::string> disposition_parameters(std::string_view value) {
  std::map<std::string, std::string> out;
  // Parsing starts at the first ';', so the disposition type itself ("form-data") is never taken
  // as a parameter.
  std::size_t i = value.find(';');
  while (i != std::string_view::npos && i < value.size()) {
    ++i;
    while (i < value.size() && value[i] == ' ') ++i;
    std::size_t eq = value.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string key = to_lower_ascii(trim(value.substr(i, eq - i)));
    i = eq + 1;
    std::string v;
    if (i < value.size() && value[i] == '"') {
      ++i;
      while (i < value.size() && value[i] != '"') {
        // A backslash is dropped and the character after it is kept, so \" inside quotes does not
        // end the value.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        v += value[i++];
      }
      ++i;
    } else {
      std::size_t end = value.find(';', i);
      v = std::string(trim(value.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i)));
      i = end == std::string_view::npos ? value.size() : end;
    }
    // "filename*=UTF-8''a%20b" is stored as filename "a b". The text after the second apostrophe
    // is percent-decoded, and with fewer than two apostrophes the whole value is. The key loses
    // its '*', so between filename and filename* the one later in the header wins.
    if (key.size() > 1 && key.back() == '*') {
      // charset'language'percent-encoded
      key.pop_back();
      std::size_t quote = v.find('\'', v.find('\'') + 1);
      auto decoded = unescape(v.substr(quote == std::string::npos ? 0 : quote + 1), false);
      if (decoded) v = *decoded;
    }
    out[key] = v;
    i = value.find(';', i);
  }
  return out;
}

}  // namespace

std::optional<std::vector<FormPart>> multipart_parts(const httplib::Request& req) {
  std::string type = req.get_header_value(kMultipartTypeHeader);
  std::size_t b = type.find("boundary=");
  if (b == std::string::npos) return std::nullopt;
  // 9 is the length of "boundary=".
  std::string boundary = type.substr(b + 9);
  if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.size() - 2);
  const std::string delimiter = "--" + boundary;
  const std::string& body = req.body;
  std::vector<FormPart> parts;
  // Text before the first delimiter is ignored. Example: boundary xyz and body
  // "--xyz\r\nContent-Disposition: form-data; name=a\r\n\r\nhi\r\n--xyz--" give one part named a
  // with content "hi".
  std::size_t at = body.find(delimiter);
  if (at == std::string::npos) return std::nullopt;
  while (true) {
    at += delimiter.size();
    if (body.compare(at, 2, "--") == 0) return parts;  // the closing delimiter
    if (body.compare(at, 2, "\r\n") != 0) return std::nullopt;
    at += 2;
    std::size_t head_end = body.find("\r\n\r\n", at);
    if (head_end == std::string::npos) return std::nullopt;
    FormPart part;
    for (const std::string& line : split(body.substr(at, head_end - at), "\r\n")) {
      std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = to_lower_ascii(trim(line.substr(0, colon)));
      std::string value(trim(line.substr(colon + 1)));
      if (name == "content-type") part.content_type = value;
      if (name == "content-disposition") {
        auto params = disposition_parameters(value);
        part.name = params["name"];
        if (params.count("filename") != 0) {
          part.has_filename = true;
          part.filename = params["filename"];
        }
      }
    }
    std::size_t content_start = head_end + 4;
    // The CRLF before the next delimiter belongs to the delimiter, not to the content.
    std::size_t next = body.find("\r\n" + delimiter, content_start);
    if (next == std::string::npos) return std::nullopt;
    part.content = body.substr(content_start, next - content_start);
    parts.push_back(std::move(part));
    // Leaves at on the next "--boundary", which the top of the loop steps over.
    at = next + 2;
  }
}

}  // namespace tarn::mock
