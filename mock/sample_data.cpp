/*
 * Produces deterministic sample analytics for a fixed set of game profiles: daily wishlist and
 * store figures, social posts and press mentions, plus helpers for country names, flag emoji and
 * whole-number splits. Every random draw comes from a Random seeded by the game's slug, a purpose
 * string and the day, so a given game and day give the same figures on every call. Daily figures
 * start from a profile's baseline, multiply in long-term growth, a weekday factor and noise, then
 * add the decaying effect of spikes and devlog days. The profiles are built once, on first lookup.
 */
#include "sample_data.h"

#include <algorithm>
#include <cmath>

#include "util/calendar_date.h"
#include "util/utf8.h"

namespace tarn::mock {

namespace {

using date::days;
using date::sys_days;

// A small deterministic generator: the same game, purpose and day always
// give the same numbers.
class Random {
 public:
  // The seed folds each byte of "<game>/<purpose>" into a 64-bit hash by xor then multiply, then
  // mixes in the day number. Different purposes give unrelated streams, so draws made for socials
  // never shift the wishlist numbers of the same day.
  Random(const std::string& game, const char* purpose, sys_days day) {
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : game + "/" + purpose) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    state_ = h ^ (static_cast<std::uint64_t>(day.time_since_epoch().count()) * 0x9E3779B97F4A7C15ULL);
  }
  // Uniform in [0, 1).
  double next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // Keeps the top 53 bits and divides by 2^53, so the result can be 0 but never 1.
    return static_cast<double>(z >> 11) / 9007199254740992.0;
  }
  // For n of at least 1 the result lies in [0, n-1]; the min catches a product that rounds up to
  // n.
  std::size_t pick(std::size_t n) { return std::min(n - 1, static_cast<std::size_t>(next() * static_cast<double>(n))); }

 private:
  std::uint64_t state_;
};

// Expects text that parses as a date; every date in the profiles below is written as YYYY-MM-DD.
sys_days day_of(const std::string& text) { return *parse_calendar_date(text); }

const std::vector<std::pair<std::string, double>> kDefaultCountries = {
    {"US", 0.29}, {"DE", 0.08}, {"CN", 0.07}, {"GB", 0.06}, {"FR", 0.05}, {"BR", 0.05}, {"JP", 0.04},
    {"CA", 0.04}, {"RU", 0.035}, {"PL", 0.03}, {"KR", 0.03}, {"AU", 0.02}, {"ES", 0.02}, {"IT", 0.02},
    {"NL", 0.02}, {"SE", 0.015}, {"TR", 0.015}, {"MX", 0.015}, {"UA", 0.01}, {"FI", 0.01}};

// The profiles cover different optional traits: missing and unobserved days and Reddit ads
// (my-game), a data lag (other-game), no store data or socials (other-game-demo), a non-ASCII name
// (aero-drift), a rolling missing day (side-project) and near-flat growth (old-classic).
std::vector<GameProfile> build_profiles() {
  std::vector<GameProfile> out;

  GameProfile my_game;
  my_game.slug = "my-game";
  my_game.display_name = "My Game";
  my_game.store_live = "2023-02-14";
  my_game.base_adds = 38;
  my_game.growth_per_year = 0.9;
  my_game.visits_per_add = 15;
  my_game.reddit_ads = true;
  my_game.missing_days = {"2025-01-14"};
  my_game.unobserved_days = {"2025-01-16"};
  my_game.spikes = {{"2023-02-14", "Store page and announcement trailer", "trailer", 900, 3},
                    {"2023-08-24", "Gamescom showcase", "festival", 1400, 4},
                    {"2024-02-05", "Steam Next Fest demo", "festival", 2200, 5},
                    {"2024-06-10", "Summer showcase trailer", "trailer", 1800, 3},
                    {"2024-10-14", "Steam Next Fest", "festival", 2600, 5},
                    {"2025-01-20", "Release date announcement", "press", 1500, 4},
                    {"2025-06-09", "Summer Game Fest feature", "festival", 2400, 4},
                    {"2025-10-13", "Next Fest return with new demo", "festival", 2800, 5}};
  my_game.countries = kDefaultCountries;
  out.push_back(my_game);

  GameProfile other;
  other.slug = "other-game";
  other.display_name = "Other Game";
  other.store_live = "2023-09-01";
  other.base_adds = 14;
  other.growth_per_year = 0.5;
  other.visits_per_add = 22;
  // day_figures treats today and yesterday as present but not yet observed for this game.
  other.data_lag_days = 2;
  other.spikes = {{"2023-09-01", "Store page launch", "trailer", 300, 3},
                  {"2024-03-18", "Publisher showcase", "press", 700, 4},
                  {"2024-11-25", "Autumn sale feature", "sale", 500, 3},
                  {"2025-05-12", "Early access date trailer", "trailer", 900, 4}};
  other.countries = {{"US", 0.22}, {"JP", 0.12}, {"DE", 0.09}, {"GB", 0.07}, {"FR", 0.06}, {"KR", 0.06},
                     {"CN", 0.06}, {"BR", 0.04}, {"CA", 0.04}, {"PL", 0.03}, {"AU", 0.03}, {"ES", 0.02},
                     {"IT", 0.02}, {"TW", 0.02}};
  out.push_back(other);

  GameProfile demo;  // a separate store app without wishlists of its own
  demo.slug = "other-game-demo";
  demo.display_name = "Other Game";
  demo.store_live = "2024-03-18";
  demo.has_store_data = false;
  demo.has_social = false;
  demo.countries = kDefaultCountries;
  out.push_back(demo);

  GameProfile aero;
  aero.slug = "aero-drift";
  aero.display_name = "\u00c6ro Drift";
  aero.store_live = "2024-05-02";
  aero.base_adds = 22;
  aero.growth_per_year = 1.4;
  aero.visits_per_add = 12;
  aero.spikes = {{"2024-05-02", "Reveal trailer", "trailer", 1100, 3},
                 {"2024-10-14", "Steam Next Fest", "festival", 1900, 5},
                 {"2025-08-20", "Gamescom demo", "festival", 1600, 4}};
  aero.countries = {{"DE", 0.18}, {"US", 0.17}, {"DK", 0.08}, {"SE", 0.07}, {"NO", 0.06}, {"GB", 0.06},
                    {"FR", 0.05}, {"NL", 0.05}, {"PL", 0.04}, {"FI", 0.04}, {"JP", 0.03}, {"CN", 0.03}};
  out.push_back(aero);

  GameProfile side;
  side.slug = "side-project";
  side.display_name = "Side Project";
  side.store_live = "2024-01-10";
  side.base_adds = 9;
  side.growth_per_year = 0.6;
  side.visits_per_add = 18;
  side.missing_days = {"2025-02-11"};
  side.unobserved_days = {"2025-02-12", "2025-02-13"};
  // Besides the fixed missing day, the day ten days before today is also reported as not present,
  // whatever today is.
  side.missing_days_ago = 10;
  side.spikes = {{"2024-01-10", "Store page launch", "trailer", 250, 3},
                 {"2024-09-02", "Cozy games showcase", "festival", 600, 4}};
  side.countries = kDefaultCountries;
  out.push_back(side);

  GameProfile classic;
  classic.slug = "old-classic";
  classic.display_name = "Old Classic";
  classic.store_live = "2019-04-01";
  classic.base_adds = 6;
  classic.growth_per_year = 0.05;
  classic.visits_per_add = 30;
  classic.has_social = false;
  classic.countries = kDefaultCountries;
  out.push_back(classic);
  return out;
}

// ISO weekdays run from Monday = 1 to Sunday = 7, so Friday, Saturday and Sunday get lifts of 8%,
// 27% and 31% and other days none.
double weekday_factor(sys_days day) {
  switch (date::weekday{day}.iso_encoding()) {
    case 5: return 1.08;
    case 6: return 1.27;
    case 7: return 1.31;
    default: return 1.0;
  }
}

// Smaller regular pushes between the big events: a devlog every five weeks.
bool devlog_day(const GameProfile& game, sys_days day) {
  // Counted from store_live, devlogs fall on days 17, 52, 87 and so on, never on the launch day or
  // before it.
  auto since = (day - day_of(game.store_live)).count();
  return since > 0 && since % 35 == 17;
}

// Each spike that has started adds peak × e^(-days since / decay_days): a peak of 900 with decay 3
// adds 900 on its day and about 331 three days later, and future spikes add nothing. A devlog adds
// 3.5 × base_adds on its day, fading over the next five days, e.g. 133 then about 35 two days
// later for base_adds 38.
double spike_extra(const GameProfile& game, sys_days day) {
  double extra = 0;
  for (const Spike& s : game.spikes) {
    auto since = (day - day_of(s.date)).count();
    if (since >= 0) extra += s.peak * std::exp(-static_cast<double>(since) / s.decay_days);
  }
  for (int back = 0; back < 6; ++back) {
    sys_days d = day - days{back};
    if (devlog_day(game, d)) extra += 3.5 * game.base_adds * std::exp(-back / 1.5);
  }
  return extra;
}

// Linear growth with age: at 0.9 per year, two years after store_live gives 2.8; days before
// store_live stay at 1.
double growth(const GameProfile& game, sys_days day) {
  double years = static_cast<double>((day - day_of(game.store_live)).count()) / 365.25;
  return 1 + game.growth_per_year * std::max(0.0, years);
}

// Compares formatted text, so the day lists in the profiles must be written exactly as
// format_calendar_date writes dates.
bool listed(const std::vector<std::string>& days_list, sys_days day) {
  std::string text = format_calendar_date(day);
  return std::find(days_list.begin(), days_list.end(), text) != days_list.end();
}

}  // namespace

// Linear lookup by exact slug, nullptr for unknown slugs; the pointer refers into a static vector
// built once and stays valid.
const GameProfile* game_profile(const std::string& slug) {
  static const std::vector<GameProfile> profiles = build_profiles();
  for (const GameProfile& p : profiles) {
    if (p.slug == slug) return &p;
  }
  return nullptr;
}

// Three outcomes: an empty DayFigures when the game has no baseline, the day lies before
// store_live or after today, or it is a missing day; present without numbers for unobserved days
// and days inside the data lag; otherwise present, observed and filled in.
DayFigures day_figures(const GameProfile& game, sys_days day, sys_days today) {
  DayFigures f;
  if (game.base_adds <= 0 || day < day_of(game.store_live) || day > today) return f;
  if (listed(game.missing_days, day) || (game.missing_days_ago > 0 && day == today - days{game.missing_days_ago})) {
    return f;
  }
  f.present = true;
  if (listed(game.unobserved_days, day) || day > today - days{game.data_lag_days}) return f;
  f.observed = true;
  // The draws below happen in a fixed order (noise, tracked share, deletes, visits, impressions);
  // reordering or inserting a draw changes every later figure for that day.
  Random r(game.slug, "wishlists", day);
  double noise = 0.78 + 0.44 * r.next();
  double extra = spike_extra(game, day);
  // Example: base_adds 38, growth 1, a weekday, noise 1.0 and no spike give 38; noise ranges over
  // [0.78, 1.22).
  f.total = std::round(game.base_adds * growth(game, day) * weekday_factor(day) * noise + extra);
  // Campaign links carry the tracked share; big pushes bring more of it.
  double tracked_share = 0.24 + 0.18 * r.next() + (extra > game.base_adds ? 0.15 : 0);
  f.tracked = std::round(f.total * tracked_share);
  // Taken by subtraction so tracked and untracked always add up to total.
  f.untracked = f.total - f.tracked;
  f.deletes = std::round(f.total * (0.06 + 0.07 * r.next()));
  f.visits = std::round(f.total * game.visits_per_add * (0.85 + 0.3 * r.next()));
  f.impressions = std::round(f.visits * (13 + 9 * r.next()));
  return f;
}

std::vector<SocialPost> social_posts(const GameProfile& game, sys_days day) {
  std::vector<SocialPost> out;
  // Posts can start 120 days before store_live; profiles without socials get none.
  if (!game.has_social || day < day_of(game.store_live) - days{120}) return out;
  Random r(game.slug, "socials", day);
  double u = r.next();
  // Half the days have no post, 36% one and 14% two; push days, where spikes exceed four times
  // base_adds, add one more.
  int count = u < 0.5 ? 0 : (u < 0.86 ? 1 : 2);
  bool push = spike_extra(game, day) > 4 * game.base_adds;
  if (push) ++count;
  struct Platform {
    const char* name;
    double weight;
    double views;
  };
  const Platform platforms[] = {{"youtube", 0.2, 4200}, {"x", 0.3, 2300},       {"tiktok", 0.18, 8800},
                                {"instagram", 0.14, 2900}, {"reddit", 0.12, 5200}, {"discord", 0.06, 350}};
  const char* titles[] = {"Devlog #%d: lighting and weather pass",
                          "Wishlist %s on Steam - new trailer",
                          "Behind the scenes of the %s soundtrack",
                          "Which biome should we build next? Vote below",
                          "Screenshot Saturday #%d",
                          "Patch notes for the %s demo",
                          "Meet the team behind %s",
                          "Speedrun challenge: beat the first level in under 4 minutes"};
  int minute_of_day = 13 * 60;
  for (int i = 0; i < count; ++i) {
    // The weights add up to 1, so the running subtraction picks each platform with its weight; if
    // rounding lets pick pass every weight, the first platform is kept.
    double pick = r.next();
    const Platform* platform = &platforms[0];
    for (const Platform& p : platforms) {
      if (pick < p.weight) {
        platform = &p;
        break;
      }
      pick -= p.weight;
    }
    // A day's posts come in time order from 13:00, each 30 to 229 minutes after the previous one;
    // the hour is capped at 23.
    minute_of_day += 30 + static_cast<int>(r.next() * 200);
    SocialPost post;
    std::string stamp = format_calendar_date(day);
    std::string compact = stamp.substr(0, 4) + stamp.substr(5, 2) + stamp.substr(8, 2);
    post.id = "evt_" + game.slug + "_" + compact + "_" + std::to_string(i + 1);
    post.platform = platform->name;
    char time[32];
    std::snprintf(time, sizeof time, "T%02d:%02d:00Z", std::min(minute_of_day / 60, 23), minute_of_day % 60);
    post.event_datetime = stamp + time;
    const char* pattern = titles[r.pick(std::size(titles))];
    char title[160];
    // Used by "%d" titles: whole weeks since store_live plus 120, so 14 days after launch gives
    // 122.
    int number = static_cast<int>((day - day_of(game.store_live)).count() / 7 + 120);
    if (std::string(pattern).find("%d") != std::string::npos) {
      std::snprintf(title, sizeof title, pattern, number);
    } else if (std::string(pattern).find("%s") != std::string::npos) {
      std::snprintf(title, sizeof title, pattern, game.display_name.c_str());
    } else {
      std::snprintf(title, sizeof title, "%s", pattern);
    }
    post.title = title;
    post.url = "https://" + std::string(platform->name) + ".example/" + game.slug + "/" + post.id;
    // Reach spreads over e^(±1.1), about 0.33 to 3 times the platform's base views scaled by
    // growth, and triples and a half on push days.
    double reach = platform->views * growth(game, day) * std::exp((r.next() - 0.5) * 2.2) * (push ? 3.5 : 1);
    post.views = std::round(reach);
    post.likes = std::round(post.views * (0.03 + 0.05 * r.next()));
    post.comments = std::round(post.likes * (0.05 + 0.1 * r.next()));
    post.shares = std::round(post.likes * (0.02 + 0.08 * r.next()));
    out.push_back(std::move(post));
  }
  return out;
}

std::vector<Mention> mentions(const GameProfile& game, sys_days day) {
  std::vector<Mention> out;
  if (day < day_of(game.store_live)) return out;
  Random r(game.slug, "radar", day);
  // One mention on 30% of days; a day whose spike extra exceeds eight times base_adds, or 8 for a
  // zero baseline, adds two.
  int count = r.next() < 0.3 ? 1 : 0;
  if (spike_extra(game, day) > 8 * std::max(1.0, game.base_adds)) count += 2;
  struct Source {
    const char* type;
    const char* outlets[3];
  };
  const Source sources[] = {
      {"news", {"Indie Game Digest", "Pixel Courier", "The Playtest Post"}},
      {"web_search", {"blog.example", "gamesroundup.example", "cozycorner.example"}},
      {"youtube", {"CozyCritic", "Roguelite Radar", "Hidden Gems Weekly"}},
      {"reddit", {"r/IndieGaming", "r/Games", "r/pcgaming"}},
      {"twitch", {"streamer_lumen", "pixelpilgrim", "the_backlog_club"}},
  };
  const char* titles[] = {"%s is one of the most promising indies of the year",
                          "Hands-on: %s demo impressions",
                          "%s just became my most anticipated game",
                          "Five wishlist-worthy games from this week, including %s",
                          "First look at %s gameplay",
                          "Is %s worth your time? Early preview"};
  for (int i = 0; i < count; ++i) {
    const Source& s = sources[r.pick(std::size(sources))];
    Mention m;
    std::string stamp = format_calendar_date(day);
    m.id = "men_" + game.slug + "_" + stamp + "_" + std::to_string(i + 1);
    m.source_type = s.type;
    m.outlet = s.outlets[r.pick(3)];
    char title[200];
    std::snprintf(title, sizeof title, titles[r.pick(std::size(titles))], game.display_name.c_str());
    m.title = title;
    m.url = "https://radar.example/" + std::string(s.type) + "/" + m.id;
    char time[32];
    std::snprintf(time, sizeof time, "T%02d:%02d:00Z", 6 + static_cast<int>(r.next() * 16),
                  static_cast<int>(r.next() * 60));
    m.published_at = stamp + time;
    double mood = r.next();
    // Gives about 62% positive, 31% neutral and 7% negative.
    m.sentiment = mood < 0.62 ? "positive" : (mood < 0.93 ? "neutral" : "negative");
    // Reach is log-uniform from 800 up to about 72,000 (800 × e^4.5).
    m.reach = std::round(800 * std::exp(r.next() * 4.5));
    out.push_back(std::move(m));
  }
  return out;
}

// Same game, key and day give the same value in [low, high); the key acts as the purpose, so each
// key has its own stream.
double variation(const GameProfile& game, const std::string& key, sys_days day, double low, double high) {
  Random r(game.slug, key.c_str(), day);
  return low + (high - low) * r.next();
}

std::string country_name(const std::string& code) {
  static const std::pair<const char*, const char*> names[] = {
      {"US", "United States"}, {"DE", "Germany"},     {"CN", "China"},       {"GB", "United Kingdom"},
      {"FR", "France"},        {"BR", "Brazil"},      {"JP", "Japan"},       {"CA", "Canada"},
      {"RU", "Russia"},        {"PL", "Poland"},      {"KR", "South Korea"}, {"AU", "Australia"},
      {"ES", "Spain"},         {"IT", "Italy"},       {"NL", "Netherlands"}, {"SE", "Sweden"},
      {"TR", "Turkey"},        {"MX", "Mexico"},      {"UA", "Ukraine"},     {"FI", "Finland"},
      {"TW", "Taiwan"},        {"DK", "Denmark"},     {"NO", "Norway"}};
  for (const auto& [c, n] : names) {
    if (code == c) return n;
  }
  // Unknown codes come back unchanged.
  return code;
}

std::string flag_emoji(const std::string& code) {
  std::string out;
  // Each letter becomes a regional indicator symbol counted from U+1F1E6 for A, so "DE" yields a
  // two-symbol flag; codes are expected in uppercase.
  for (char c : code) utf8::append(out, static_cast<char32_t>(0x1F1E6 + (c - 'A')));
  return out;
}

// Largest-remainder split: floor every exact share, then give one extra unit to the largest
// remainders until the sum reaches total. Total 10 with weights 1, 1, 1 gives floors 3, 3, 3 and
// the extra unit goes to index 0: 4, 3, 3. All zeros when total or the weight sum is not positive.
std::vector<double> split_whole(double total, const std::vector<double>& weights) {
  double sum = 0;
  for (double w : weights) sum += w;
  std::vector<double> parts(weights.size(), 0);
  if (sum <= 0 || total <= 0) return parts;
  std::vector<std::pair<double, std::size_t>> remainders;
  double assigned = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    double exact = total * weights[i] / sum;
    parts[i] = std::floor(exact);
    assigned += parts[i];
    remainders.emplace_back(exact - parts[i], i);
  }
  std::sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) {
    // Equal remainders favour the lower index, so ties never depend on how the sort orders them.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  for (std::size_t k = 0; assigned < total && k < remainders.size(); ++k, ++assigned) parts[remainders[k].second] += 1;
  return parts;
}

}  // namespace tarn::mock
