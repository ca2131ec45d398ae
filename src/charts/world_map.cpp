/*
 * Decodes the built-in world map document into a WorldMap and normalises country names so that
 * differently written keys compare equal. DecodeWorldMap reads the projection, then the alias
 * table, which it hands to CountryNames, then the countries in document order. A member of the
 * wrong type stops decoding with an error that names its path. CountryNames canonicalises both
 * sides of each alias when it is built, so Normalise needs only one lookup of the canonical key.
 */
#include "charts/world_map.h"

#include "charts/embedded_data.h"
#include "charts/model_fields.h"
#include "json/parse.h"
#include "util/strings.h"
#include "util/text_case.h"
#include "util/try.h"
#include "util/utf8.h"

namespace tarn::charts {

// Works on the upper-cased text rune by rune. Dots and commas are dropped outright, and each run
// of white space becomes one pending blank that is written only before the next kept character. So
// leading and trailing space vanish: "  bosnia and   herz. " becomes "BOSNIA AND HERZ".
std::string CanonicalCountryText(std::string_view key) {
  std::string upper = text::to_upper(key);
  std::string out;
  bool pending_blank = false;
  std::string_view rest = upper;
  while (!rest.empty()) {
    char32_t rune = 0;
    std::size_t n = utf8::decode(rest, rune);
    if (n == 0) n = 1;  // to_upper left only valid UTF-8
    if (rune == '.' || rune == ',') {
      rest.remove_prefix(n);
      continue;
    }
    if (is_unicode_space(rune)) {
      // The blank is pending only when out already has text, which drops leading space. A space
      // after a dropped comma still counts, so "KOREA, REPUBLIC" keeps one blank where the comma
      // was.
      pending_blank = !out.empty();
    } else {
      if (pending_blank) out += ' ';
      pending_blank = false;
      out.append(rest.data(), n);
    }
    rest.remove_prefix(n);
  }
  return out;
}

CountryNames::CountryNames(const std::map<std::string, std::string>& aliases) {
  // Both key and target are canonicalised, so aliases match in any case or spacing. If two keys
  // canonicalise alike, the later one in the map's sorted order overwrites the earlier.
  for (const auto& [key, target] : aliases) aliases_[CanonicalCountryText(key)] = CanonicalCountryText(target);
}

// When no alias matches, the canonical form itself is returned. An alias target is not looked up
// again.
std::string CountryNames::Normalise(std::string_view key) const {
  std::string canonical = CanonicalCountryText(key);
  auto alias = aliases_.find(canonical);
  return alias == aliases_.end() ? canonical : alias->second;
}

Result<WorldMap> DecodeWorldMap(std::string_view document) {
  TRY_ASSIGN(const json::Value parsed, json::parse(document));
  TRY_ASSIGN(const json::Object* root, ReadObject(&parsed, "world map"));
  WorldMap map;
  // When ReadObject yields no object, the result is an empty WorldMap rather than an error.
  if (root == nullptr) return map;
  const json::Object& o = *root;
  TRY(ReadText(o.find("projection"), "projection", map.projection));
  TRY_ASSIGN(const json::Object* aliases, ReadObject(o.find("aliases"), "aliases"));
  std::map<std::string, std::string> alias_table;
  if (aliases != nullptr) {
    for (const json::Member& member : *aliases) {
      std::string target;
      // Each alias value must be text. The error path is "aliases." plus the key, as the tests
      // expect for a number value.
      TRY(ReadText(&member.value, "aliases." + std::string(member.key()), target));
      alias_table[std::string(member.key())] = target;
    }
  }
  map.names = CountryNames(alias_table);
  TRY_ASSIGN(const json::Array* countries, ReadList(o.find("countries"), "countries"));
  if (countries != nullptr) {
    // The list is sized up front and filled by index, so order follows the document. An element
    // for which ReadObject yields no object stays an empty MapCountry.
    map.countries.resize(countries->size());
    for (std::size_t i = 0; i < map.countries.size(); ++i) {
      std::string path = ElementPath("countries", i);
      TRY_ASSIGN(const json::Object* country, ReadObject(&(*countries)[i], path));
      if (country == nullptr) continue;
      MapCountry& c = map.countries[i];
      TRY(ReadText(country->find("code"), path + ".code", c.code));
      TRY(ReadText(country->find("name"), path + ".name", c.name));
      TRY(ReadText(country->find("path"), path + ".path", c.path));
    }
  }
  return map;
}

Result<WorldMap> LoadWorldMap() { return DecodeWorldMap(embedded::WorldMapJson()); }

std::string_view MapAttribution() {
  std::string_view text = embedded::WorldMapAttribution();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace tarn::charts
