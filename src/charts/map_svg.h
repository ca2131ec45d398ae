// The choropleth world map of the geography charts: every country of the
// embedded world map, coloured by the value the service reports for it.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace tarn::charts {

// Draws the chart payload of `chart_id` (`countries` with `country_code`,
// `adds` and `net`; for "reddit_ads_geography" also `rows`.`country` with
// `breakdown_value` and `amount_spent`). Fails only when the payload does not
// decode.
Result<std::string> RenderMapSVG(std::string_view title, std::string_view chart_id, const json::Value& payload);

// The fill of a country with `value` on a scale whose largest positive value
// is `max_positive` and largest negative magnitude is `max_negative`.
std::string MapColour(double value, double max_positive, double max_negative);

}  // namespace tarn::charts
