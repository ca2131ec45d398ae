// The world map document built into the program: country outlines projected
// into the 1000 x 600 map canvas, in drawing order, with the ISO codes and the
// aliases used to match the names that the service reports.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarn::charts {

struct MapCountry {
  std::string code;  // ISO 3166-1 alpha-2; empty for territories without one
  std::string name;
  std::string path;  // SVG path data, absolute M/L/Z only
};

// Normalises country names and codes so that spellings of one country meet:
// upper case, no "." or ",", single blanks, then the alias table.
class CountryNames {
 public:
  CountryNames() = default;
  // `aliases` maps a name or code to the name it stands for; both sides are
  // normalised here.
  explicit CountryNames(const std::map<std::string, std::string>& aliases);

  std::string Normalise(std::string_view key) const;

 private:
  std::map<std::string, std::string> aliases_;
};

struct WorldMap {
  std::string projection;
  CountryNames names;
  std::vector<MapCountry> countries;
};

// Decodes a world map document (keys `projection`, `aliases`, `countries`).
Result<WorldMap> DecodeWorldMap(std::string_view document);
// The embedded world map.
Result<WorldMap> LoadWorldMap();

// Upper case, "." and "," removed, white space runs collapsed to one blank
// and trimmed: the form in which country keys are compared.
std::string CanonicalCountryText(std::string_view key);

// The attribution and licence text of the embedded outlines.
std::string_view MapAttribution();

}  // namespace tarn::charts
