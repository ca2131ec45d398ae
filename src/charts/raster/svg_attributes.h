// The attributes of one open SVG element after inheritance. Only the fill
// colour, the font size and the text anchor pass from an element to its
// children; a child's own attribute overrides the inherited one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::charts {

class SvgAttributes {
 public:
  // The attributes an element starts with: for a child, the inherited ones
  // of `parent`, an absent one as the empty text; for the root, none.
  static SvgAttributes inherited_from(const SvgAttributes* parent);

  // Sets or replaces `name` (a local name).
  void set(std::string_view name, std::string_view value);
  // The value of `name`; the empty text when absent.
  std::string_view get(std::string_view name) const;
  // The value of `name` as a number; 0 when absent or not a number.
  double number(std::string_view name) const;

 private:
  // Elements have a handful of attributes, so a list beats a map.
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace tarn::charts
