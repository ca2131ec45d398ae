// The human view of whole documents, as golden text at fixed widths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "json/parse.h"
#include "view/document_view.h"

namespace tarn::view {
namespace {

// Dates in the view are local: these documents are read in UTC.
class DocumentViewTest : public ::testing::Test {
 protected:
  // Dates in the view are local, so each test forces TZ to UTC and calls tzset so the C library
  // rereads the zone before any date is drawn; without this the golden dates would depend on the
  // machine's zone.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // An unset TZ is kept apart from an empty one, so TearDown can put back exactly what was there
    // before.
    saved_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    // Puts back the earlier TZ, or removes it when there was none, then calls tzset again so later
    // tests see the original zone.
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  // Parses the document and draws it at the given width and colour; a document that is not drawn
  // becomes the marker "(not drawn)", so every case compares plain strings.
  static std::string shown(std::string_view document, std::size_t width, bool colour = false) {
    auto value = json::parse(document);
    EXPECT_TRUE(value) << document;
    ViewSettings settings;
    settings.width = width;
    settings.colour = colour;
    return render_document(*value, settings).value_or("(not drawn)");
  }

 private:
  std::optional<std::string> saved_;
};

// A data envelope whose rows run over dates, so the view adds a sparkline per number column and
// names the range in the heading; the contract and provenance do not appear in the drawn text.
constexpr std::string_view kWishlistHistory = R"({
  "command": "wishlists history",
  "contract": "tarn.cli.v1",
  "data": {
    "product": "my-game", "start_date": "2026-12-11", "end_date": "2026-12-13", "granularity": "day",
    "rows": [
      {"period": "2026-12-11", "additions": 160, "deletions": 17, "net": 143, "groups": [{"key": "youtube", "additions": 15}]},
      {"period": "2026-12-12", "additions": 2380, "deletions": 25, "net": 2355, "groups": []},
      {"period": "2026-12-13", "additions": 231, "deletions": 21, "net": 210, "groups": []}
    ],
    "totals": {"additions": 2771, "deletions": 63, "net": 2708}
  },
  "project": "my-game",
  "provenance": {"agent_context": "tarn context --project my-game", "generated_at": "2026-12-17T11:08:23Z",
                 "host": "http://127.0.0.1:53761", "invocation_id": "9d1c"},
  "range": {"from": "2026-12-11", "timezone": "UTC", "to": "2026-12-13"}
})";

// At 40 the four whole columns need 15, 9, 9 and 5 columns plus three gaps of 2, which is 44, so
// NET is left out; three need only 37. The series use every row: deletions 17, 25 and 21 span 8,
// and (21-17)/8×7 = 3.5 rounds to level 4, the block ▅.
TEST_F(DocumentViewTest, ADataEnvelopeIsAHeadingATableAndItsSeries) {
  EXPECT_EQ(shown(kWishlistHistory, 80),
            "Wishlists history · my-game · Fri 11 Dec 2026 to Sun 13 Dec 2026\n"
            "\n"
            "Granularity  day\n"
            "\n"
            "PERIOD           ADDITIONS  DELETIONS    NET\n"
            "Fri 11 Dec 2026        160         17    143\n"
            "Sat 12 Dec 2026      2,380         25  2,355\n"
            "Sun 13 Dec 2026        231         21    210\n"
            "\n"
            "ADDITIONS  ▁█▁  2,771 in total\n"
            "DELETIONS  ▁█▅  63 in total\n"
            "NET        ▁█▁  2,708 in total\n"
            "Totals: additions 2,771, deletions 63, net 2,708\n");
  // Narrower: the last number column gives way (its series stays), and the
  // totals no longer fit one line.
  EXPECT_EQ(shown(kWishlistHistory, 40),
            "Wishlists history · my-game · Fri 11 De…\n"
            "\n"
            "Granularity  day\n"
            "\n"
            "PERIOD           ADDITIONS  DELETIONS\n"
            "Fri 11 Dec 2026        160         17\n"
            "Sat 12 Dec 2026      2,380         25\n"
            "Sun 13 Dec 2026        231         21\n"
            "(1 more column)\n"
            "\n"
            "ADDITIONS  ▁█▁  2,771 in total\n"
            "DELETIONS  ▁█▅  63 in total\n"
            "NET        ▁█▁  2,708 in total\n"
            "\n"
            "Totals\n"
            "  Additions  2,771\n"
            "  Deletions  63\n"
            "  Net        2,708\n");
}

// There is no data envelope here. Nested objects come out as one line at 80 and as an indented
// block at 40, and the list becomes the table between them. Each ESC in the second name is drawn
// as a blank, so the bracketed rest of the sequence shows as plain text.
constexpr std::string_view kProjects = R"({
  "contract": "tarn.cli.v1",
  "user": {"id": "user_mock_1", "email": "dev@tarn.example", "name": "Mock Developer"},
  "organization": {"id": "org_mock_1", "name": "Mock Studio"},
  "projects": [
    {"id": "prj_mock_1", "slug": "my-game", "display_name": "My Game", "access_origin": "organization"},
    {"id": "prj_mock_5", "slug": "aero-drift", "display_name": "Æro Drift: the \u001b[31mlong\u001b[0m edition", "access_origin": "shared"}
  ]
})";

// At 40 the dropped ID column is counted by the "(1 more column)" line, and DISPLAY NAME gives
// way, cut to 13 columns that end in "…".
TEST_F(DocumentViewTest, AListIsATableCutToTheWidth) {
  // The escape sequence in a name reaches the terminal as plain text.
  EXPECT_EQ(shown(kProjects, 80),
            "Organization: id org_mock_1, name Mock Studio\n"
            "\n"
            "ID          ACCESS ORIGIN  DISPLAY NAME                          SLUG\n"
            "prj_mock_1  organization   My Game                               my-game\n"
            "prj_mock_5  shared         Æro Drift: the  [31mlong [0m edition  aero-drift\n"
            "User: email dev@tarn.example, id user_mock_1, name Mock Developer\n");
  // Identifiers the service made go first when room is short; the longest
  // text ends in "…".
  EXPECT_EQ(shown(kProjects, 40),
            "Organization\n"
            "  Id    org_mock_1\n"
            "  Name  Mock Studio\n"
            "\n"
            "ACCESS ORIGIN  DISPLAY NAME   SLUG\n"
            "organization   My Game        my-game\n"
            "shared         Æro Drift: t…  aero-drift\n"
            "(1 more column)\n"
            "\n"
            "User\n"
            "  Email  dev@tarn.example\n"
            "  Id     user_mock_1\n"
            "  Name   Mock Developer\n");
}

// The summary command's document. The current week has 6 of 7 observed days and is not complete,
// which brings in the sentences about growing totals and a provisional comparison; the catalog and
// the timezones are not drawn.
constexpr std::string_view kSummary = R"({"command":"wishlists.summary","contract":"tarn.commands.v1","data":{
  "catalog":{"additions":"wishlists_metric_timeline_total"},
  "comparison":{"additions_change":-29,"additions_change_percent":-2.2428460943542152,"complete":false,"net_change_difference":-20},
  "current":{"additions":1264,"tracked":405,"untracked":859,"deletions":114,"net_change":1150,"observed_days":6,"expected_days":7,"complete":false,"from":"2026-12-07","to":"2026-12-13"},
  "period_timezone":"UTC",
  "previous":{"additions":1293,"tracked":412,"untracked":881,"deletions":123,"net_change":1170,"observed_days":7,"expected_days":7,"complete":true,"from":"2026-11-30","to":"2026-12-06"},
  "source_day_timezone":"UTC"},"project":"my-game","provenance":{"generated_at":"2026-12-17T11:08:23Z","host":"h"}})";

// At 80 the sentences break at blanks. The change of -2.2428… percent is shown with one decimal,
// and the additions change of -29 is worded as "29 fewer".
TEST_F(DocumentViewTest, TheWishlistSummaryIsAFewSentences) {
  EXPECT_EQ(shown(kSummary, 80),
            "my-game: 1,264 wishlists added from Mon 7 Dec 2026 to Sun 13 Dec 2026, 114\n"
            "deleted, net +1,150.\n"
            "Only 6 of 7 days were observed, so these totals may still grow.\n"
            "That is 29 fewer additions (-2.2%) than the week before (1,293 from Mon 30 Nov\n"
            "2026 to Sun 6 Dec 2026), and the net change is 20 lower.\n"
            "One of the two periods is incomplete, so the comparison is provisional.\n"
            "405 of the additions came from tracked links, 859 were untracked.\n");
  // Colour marks the project, and gains and losses.
  const std::string coloured = shown(kSummary, 80, true);
  // The bold project takes 17 bytes: 4 for ESC [1m, 7 for my-game, 4 for ESC [0m, and 2 for the
  // colon and the blank.
  EXPECT_EQ(coloured.substr(0, 17), "\x1b[1mmy-game\x1b[0m: ");
  // A gain is wrapped in SGR 32 and a fall in SGR 31, the codes that Style::good and Style::bad
  // use.
  EXPECT_NE(coloured.find("net \x1b[32m+1,150\x1b[0m."), std::string::npos);
  EXPECT_NE(coloured.find("That is \x1b[31m29 fewer\x1b[0m additions"), std::string::npos);
}

// Where text from the service reaches the view: the heading (project, a
// range that is no dates), keys, cells and the summary's sentences. Each
// direction override or isolate there is a blank, and the columns still
// line up.
TEST_F(DocumentViewTest, DirectionControlsFromTheServiceAreBlanked) {
  // The document is a std::string so that one case can be built by editing kSummary; what names
  // the trace, and shown is the expected start of the drawn text.
  struct Case {
    const char* what;
    std::string document;
    const char* shown;
  };
  // The third case swaps the quoted "my-game", 9 bytes with its quotes, which is the project
  // value, for one with RLE inside; only the summary's first line is checked.
  const Case cases[] = {
      {"heading and table",
       R"({"command":"assets list","project":"my\u2067game","range":{"from":"week\u202E1","to":"week\u20692"},)"
       R"("data":[{"name":"abc\u202Eexe.txt","size":1200},{"name":"logo.png","size":3}]})",
       "Assets list · my game · week 1 to week 2\n"
       "\n"
       "NAME          SIZE\n"
       "abc exe.txt  1,200\n"
       "logo.png         3\n"},
      {"keys and values",
       R"({"owner\u202Dname":"\u2066Mock\u202C Studio","id":7})",
       "Id          7\n"
       "Owner name   Mock  Studio\n"},
      {"the wishlist summary",
       std::string(kSummary).replace(std::string(kSummary).find("\"my-game\""), 9, R"("my\u202Bgame")"),
       "my game: 1,264 wishlists added from Mon 7 Dec 2026 to Sun 13 Dec 2026, 114\n"},
  };
  // Only the start of each drawn text is compared, up to the expected lines, while the search for
  // controls covers the whole text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = shown(c.document, 80);
    EXPECT_EQ(text.substr(0, std::string_view(c.shown).size()), c.shown);
    // The nine controls are LRE, RLE, PDF, LRO, RLO, LRI, RLI, FSI and PDI; marks such as RLM are
    // not among them.
    for (const char* control : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"}) {
      EXPECT_EQ(text.find(control), std::string::npos) << text;
    }
  }
}

// Only an object or a list of objects is drawn; a list of numbers, a bare string and an envelope
// with an error key all come back as nothing.
TEST_F(DocumentViewTest, ObjectsAndListsOfObjectsAreDrawnErrorsAndOtherValuesAreNot) {
  EXPECT_EQ(shown(R"({"id": 1})", 80), "Id  1\n");
  // The ID column is as wide as its title, 2, and N is padded to the 5 columns of "1,200", so six
  // blanks part ID and N.
  EXPECT_EQ(shown(R"([{"id": "a", "n": 1200}, {"id": "b", "n": 3}])", 80), "ID      N\na   1,200\nb       3\n");
  EXPECT_EQ(shown(R"([1, 2])", 80), "(not drawn)");
  EXPECT_EQ(shown(R"("text")", 80), "(not drawn)");
  EXPECT_EQ(shown(R"({"contract":"tarn.commands.v1","error":{"code":"x","message":"y"}})", 80), "(not drawn)");
}

}  // namespace
}  // namespace tarn::view
