// Test stand-in for the chart cards: a few definitions shaped like the real
// ones, and models that exercise the host (prelude, state, limits, jobs).
(function () {
  "use strict";
  const toggle = (key, label) => ({
    key,
    label,
    defaultValue: "off",
    control: "toggle",
    toggleLabel: "Enable " + label,
    description: "Switch " + label + ".",
    options: [{ value: "off", label: "Off" }, { value: "on", label: "On" }],
  });

  const DEFINITIONS = [
    {
      id: "steam_store_visits",
      tab: "Steam Store",
      view: "Overview",
      title: "Steam Store Visits",
      description: "Steam Store visits over time.",
      endpoint: "/api/steam-page/chart-data",
      defaultType: "line",
      allowedHeights: ["half", "full"],
      settings: [toggle("timeline_events", "Timeline events")],
      adapter: (payload) => payload,
    },
    {
      id: "wishlist_geography",
      title: "Wishlists by country",
      description: "Wishlist additions by country.",
      endpoint: "/api/wishlists/geography",
      defaultType: "bar",
      supportedTypes: ["bar", "map"],
    },
    {
      id: "sales_geography",
      title: "Sales by country",
      description: "Net Steam units by country.",
      endpoint: "/api/sales/geography",
      defaultType: "bar",
      supportedTypes: ["line"],
    },
    {
      id: "reddit_ads_geography",
      title: "Reddit Ads by country",
      description: "Reddit Ads spend by country.",
      endpoint: "/api/reddit/report-breakdowns/geography",
      defaultType: "bar",
    },
  ];
  const AGENT_DEFINITIONS = [
    {
      id: "publishing_heatmap",
      title: "Posting-time audience",
      description: "Audience by weekday and hour.",
      endpoint: "/api/publishing/posting-times",
      defaultType: "heatmap",
      supportedTypes: ["heatmap"],
      catalogIds: ["publishing_slot_audience"],
    },
    {
      id: "wishlists_country",
      title: "Wishlists country trend",
      description: "Country drilldown. Requires --country.",
      endpoint: "/api/wishlists/geography/country-timeseries",
      defaultType: "line",
      requiredParameters: ["country"],
      catalogIds: ["wishlists_geography_country_timeseries_api"],
      rollupMode: "last",
    },
    // Test charts: models that probe the host.
    { id: "echo", defaultType: "bar" },
    { id: "typed", defaultType: "bar" },
    { id: "loop", defaultType: "bar" },
    { id: "async_loop", defaultType: "bar" },
    { id: "recurse", defaultType: "bar" },
    { id: "deep", defaultType: "bar" },
    { id: "mutate", defaultType: "bar" },
    { id: "state", defaultType: "bar" },
    { id: "jobs", defaultType: "line" },
  ];

  const cards = {
    definitions: DEFINITIONS,
    agentDefinitions: DEFINITIONS.concat(AGENT_DEFINITIONS),
    jobsRan: false,
  };

  function depth(n) {
    return n <= 1 ? 1 : 1 + depth(n - 1);
  }

  function runaway(n) {
    return runaway(n + 1) + 1;
  }

  const MODELS = {
    echo: (payload) => ({
      labels: [],
      datasets: [],
      payload,
      granularity: getPanelGranularity(),
      from: document.getElementById("startDate").value,
      to: document.getElementById("endDate").value,
      otherInput: document.getElementById("granularity"),
      breakdown: wishlistBentoGetCardSettingValue("some_other_card", "breakdown"),
      absentSetting: wishlistBentoGetCardSettingValue("echo", "absent") === undefined,
      inheritedSetting: wishlistBentoGetCardSettingValue("echo", "toString") === undefined,
      style: getComputedStyle(document.documentElement).getPropertyValue("--chart-grid"),
      windowIsGlobal: window === globalThis && window.TarnChartUtils === TarnChartUtils,
      palette: TarnChartUtils.palette(4),
      calendarRegistered: TarnTimelineCalendar.registered,
      totalFormatter: (value) => String(value),
      yTickFormatter: null,
      missing: undefined,
      ratio: 0 / 0,
      byRegion: new Map([["eu", 1], ["us", new Map([["ny", 2]])]]),
      nested: { sources: new Map([["2024-05-01", [{ source: "(direct)", visits: 3 }]]]) },
    }),
    typed: () => ({ type: "line", labels: ["a"] }),
    loop: () => {
      for (;;) {}
    },
    async_loop: () => {
      (async () => {
        for (;;) await null;
      })();
      return { labels: [] };
    },
    recurse: () => ({ value: runaway(0) }),
    deep: (payload) => ({ depth: depth(payload.depth) }),
    mutate: () => {
      globalThis.leaked = true;
      Object.prototype.polluted = true;
      TarnChartUtils.palette = () => "changed";
      return {};
    },
    state: () => ({
      leaked: typeof leaked,
      polluted: ({}).polluted === undefined ? "clean" : "polluted",
      palette: TarnChartUtils.palette(0),
    }),
    jobs: () => ({ jobsRan: cards.jobsRan }),
  };

  cards.model = function (id, payload) {
    const known = cards.agentDefinitions.some((d) => d.id === id);
    if (!known) throw new Error("Unknown chart: " + id);
    const adapter = MODELS[id] || ((p) => p);
    return adapter(payload || {});
  };

  // Promise jobs queued by a script's top level run before the host goes on.
  Promise.resolve().then(() => {
    cards.jobsRan = true;
  });

  window.TarnDashboardChartCards = cards;
})();
