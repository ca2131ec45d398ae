// fontconfig, loaded on first use.
//
// Only text that the embedded font cannot draw sends the rasteriser looking
// for system fonts, so the program is not linked with fontconfig: these
// definitions of the entry points it uses open the library when one of them
// is first called and forward to it.
#include <fontconfig/fontconfig.h>

#include "charts/raster/raster_libraries.h"
#include "util/shared_library.h"

TARN_ON_DEMAND_LIBRARY("libfontconfig.so.1", "libfontconfig1");

namespace tarn::charts {

Error require_fontconfig() { return on_demand_library().require(); }

}  // namespace tarn::charts

extern "C" {

FcConfig* FcInitLoadConfigAndFonts(void) {
  TARN_FORWARD(FcInitLoadConfigAndFonts);
  return real();
}

void FcConfigDestroy(FcConfig* config) {
  TARN_FORWARD(FcConfigDestroy);
  real(config);
}

FcPattern* FcPatternCreate(void) {
  TARN_FORWARD(FcPatternCreate);
  return real();
}

void FcPatternDestroy(FcPattern* pattern) {
  TARN_FORWARD(FcPatternDestroy);
  real(pattern);
}

FcBool FcPatternAddString(FcPattern* pattern, const char* object, const FcChar8* s) {
  TARN_FORWARD(FcPatternAddString);
  return real(pattern, object, s);
}

FcBool FcPatternAddCharSet(FcPattern* pattern, const char* object, const FcCharSet* c) {
  TARN_FORWARD(FcPatternAddCharSet);
  return real(pattern, object, c);
}

FcResult FcPatternGetString(const FcPattern* pattern, const char* object, int n, FcChar8** s) {
  TARN_FORWARD(FcPatternGetString);
  return real(pattern, object, n, s);
}

FcResult FcPatternGetInteger(const FcPattern* pattern, const char* object, int n, int* i) {
  TARN_FORWARD(FcPatternGetInteger);
  return real(pattern, object, n, i);
}

FcResult FcPatternGetCharSet(const FcPattern* pattern, const char* object, int n, FcCharSet** c) {
  TARN_FORWARD(FcPatternGetCharSet);
  return real(pattern, object, n, c);
}

FcCharSet* FcCharSetCreate(void) {
  TARN_FORWARD(FcCharSetCreate);
  return real();
}

void FcCharSetDestroy(FcCharSet* fcs) {
  TARN_FORWARD(FcCharSetDestroy);
  real(fcs);
}

FcBool FcCharSetAddChar(FcCharSet* fcs, FcChar32 ucs4) {
  TARN_FORWARD(FcCharSetAddChar);
  return real(fcs, ucs4);
}

FcBool FcCharSetHasChar(const FcCharSet* fcs, FcChar32 ucs4) {
  TARN_FORWARD(FcCharSetHasChar);
  return real(fcs, ucs4);
}

FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind) {
  TARN_FORWARD(FcConfigSubstitute);
  return real(config, p, kind);
}

void FcDefaultSubstitute(FcPattern* pattern) {
  TARN_FORWARD(FcDefaultSubstitute);
  real(pattern);
}

FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result) {
  TARN_FORWARD(FcFontMatch);
  return real(config, p, result);
}

}  // extern "C"
