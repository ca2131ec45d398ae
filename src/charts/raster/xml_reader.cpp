/*
 * Feeds a document to expat and turns its element-start, element-end and character-data callbacks
 * into calls on an XmlEvents, with element and attribute names cut to their local part. One
 * ReadState, passed to all three callbacks as expat's user data, carries the parser, the target,
 * the first error and a reused attribute buffer. After a handler fails, later callbacks do nothing
 * and the parser is stopped, so read_xml returns that error rather than expat's. The document goes
 * to expat in pieces whose length fits its int parameter.
 */
#include "charts/raster/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "charts/raster/raster_libraries.h"
#include "util/try.h"

namespace tarn::charts {
namespace {

// Keeps the part after the last colon, so "xlink:href" gives "href" and a name without a colon
// comes back whole; the view points into expat's string and is valid only during the callback.
std::string_view local_name(const XML_Char* name) {
  std::string_view text(name);
  const std::size_t colon = text.rfind(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

struct ReadState {
  XML_Parser parser;
  XmlEvents* events;
  Error error;
  bool saw_element = false;
  // Cleared and refilled on each start tag; its views point into expat's buffers, so the span
  // given to start_element must not be kept past that call.
  std::vector<XmlAttribute> attributes;
};

// Handlers run inside expat: errors and exceptions stop the parser and are
// kept for read_xml, and nothing is thrown through C code.
template <class Handler>
void handle(ReadState& state, Handler&& handler) {
  // Once an error is kept, every later callback is a no-op, so a callback expat still delivers
  // after the stop never reaches the events.
  if (state.error) return;
  try {
    state.error = handler();
  } catch (...) {
    // Every exception, whatever its type, is reported with this one message.
    state.error = Error::plain("read SVG: out of memory");
  }
  // XML_FALSE makes the stop final; XML_Parse then reports an error status, which read_xml tells
  // apart from a syntax error by looking at state.error first.
  if (state.error) XML_StopParser(state.parser, XML_FALSE);
}

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& state = *static_cast<ReadState*>(user);
  handle(state, [&] {
    state.saw_element = true;
    state.attributes.clear();
    // expat passes attributes as a null-terminated array of name and value pointers in turn, so i
    // steps by two.
    for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
      state.attributes.push_back({local_name(attributes[i]), attributes[i + 1]});
    }
    return state.events->start_element(local_name(name), state.attributes);
  });
}

void XMLCALL on_end(void* user, const XML_Char*) {
  auto& state = *static_cast<ReadState*>(user);
  handle(state, [&] { return state.events->end_element(); });
}

void XMLCALL on_text(void* user, const XML_Char* text, int length) {
  auto& state = *static_cast<ReadState*>(user);
  handle(state, [&] {
    return state.events->character_data({text, static_cast<std::size_t>(length)});
  });
}

struct ParserCloser {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

Error read_xml(std::string_view document, XmlEvents& events) {
  TRY(require_expat());
  // The unique_ptr frees the parser on every return path, errors included.
  std::unique_ptr<XML_ParserStruct, ParserCloser> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return Error::plain("read SVG: out of memory");
  ReadState state{parser.get(), &events, {}, false, {}};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);

  // Each call gets at most half of INT_MAX bytes so the cast to int cannot overflow; a short
  // document, or an empty one, is a single call with last set to true.
  constexpr std::size_t kChunk = INT_MAX / 2;
  XML_Status status = XML_STATUS_OK;
  do {
    const std::size_t length = std::min(document.size(), kChunk);
    const bool last = length == document.size();
    status = XML_Parse(parser.get(), document.data(), static_cast<int>(length), last);
    document.remove_prefix(length);
    // The final piece ends the loop even when its status is OK.
    if (last) break;
  } while (status == XML_STATUS_OK);
  if (status == XML_STATUS_OK) return {};
  // A handler's error wins over the stop status expat reports for it.
  if (state.error) return state.error;
  const XML_Error code = XML_GetErrorCode(parser.get());
  // A document in which no start tag reached a handler ends with XML_ERROR_NO_ELEMENTS and is read
  // as an empty stream.
  if (code == XML_ERROR_NO_ELEMENTS && !state.saw_element) return {};
  // expat counts columns from 0, hence the + 1.
  return Error::plain("XML syntax error on line " +
                      std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
                      std::to_string(XML_GetCurrentColumnNumber(parser.get()) + 1) + ": " +
                      XML_ErrorString(code));
}

}  // namespace tarn::charts
