/*
 * Keeps an element's attributes as a list of name and value pairs searched in order. A new element
 * first copies the three inheritable names from its parent, so the element's own set calls then
 * replace those entries in place.
 */
#include "charts/raster/svg_attributes.h"

#include "charts/raster/svg_number.h"

namespace tarn::charts {
namespace {

constexpr std::string_view kInherited[] = {"fill", "font-size", "text-anchor"};

}  // namespace

SvgAttributes SvgAttributes::inherited_from(const SvgAttributes* parent) {
  SvgAttributes attributes;
  if (parent == nullptr) return attributes;
  // Each inheritable name is set even when the parent lacks it, so the child holds it as the empty
  // text.
  for (std::string_view name : kInherited) attributes.set(name, parent->get(name));
  return attributes;
}

void SvgAttributes::set(std::string_view name, std::string_view value) {
  for (auto& entry : entries_) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  entries_.emplace_back(name, value);
}

std::string_view SvgAttributes::get(std::string_view name) const {
  for (const auto& entry : entries_) {
    if (entry.first == name) return entry.second;
  }
  return {};
}

double SvgAttributes::number(std::string_view name) const { return number_or_zero(get(name)); }

}  // namespace tarn::charts
