// The expat entry points the rasteriser uses, opened on first use: only a
// PNG export reads SVG.
#include <expat.h>

#include "charts/raster/raster_libraries.h"
#include "util/shared_library.h"

TARN_ON_DEMAND_LIBRARY("libexpat.so.1", "libexpat1");

namespace tarn::charts {

Error require_expat() { return on_demand_library().require(); }

}  // namespace tarn::charts

extern "C" {

XML_Parser XML_ParserCreate(const XML_Char* encoding) {
  TARN_FORWARD(XML_ParserCreate);
  return real(encoding);
}

void XML_ParserFree(XML_Parser parser) {
  TARN_FORWARD(XML_ParserFree);
  real(parser);
}

void XML_SetUserData(XML_Parser parser, void* user_data) {
  TARN_FORWARD(XML_SetUserData);
  real(parser, user_data);
}

void XML_SetElementHandler(XML_Parser parser, XML_StartElementHandler start, XML_EndElementHandler end) {
  TARN_FORWARD(XML_SetElementHandler);
  real(parser, start, end);
}

void XML_SetCharacterDataHandler(XML_Parser parser, XML_CharacterDataHandler handler) {
  TARN_FORWARD(XML_SetCharacterDataHandler);
  real(parser, handler);
}

enum XML_Status XML_Parse(XML_Parser parser, const char* s, int len, int is_final) {
  TARN_FORWARD(XML_Parse);
  return real(parser, s, len, is_final);
}

enum XML_Status XML_StopParser(XML_Parser parser, XML_Bool resumable) {
  TARN_FORWARD(XML_StopParser);
  return real(parser, resumable);
}

enum XML_Error XML_GetErrorCode(XML_Parser parser) {
  TARN_FORWARD(XML_GetErrorCode);
  return real(parser);
}

const XML_LChar* XML_ErrorString(enum XML_Error code) {
  TARN_FORWARD(XML_ErrorString);
  return real(code);
}

XML_Size XML_GetCurrentLineNumber(XML_Parser parser) {
  TARN_FORWARD(XML_GetCurrentLineNumber);
  return real(parser);
}

XML_Size XML_GetCurrentColumnNumber(XML_Parser parser) {
  TARN_FORWARD(XML_GetCurrentColumnNumber);
  return real(parser);
}

}  // extern "C"
