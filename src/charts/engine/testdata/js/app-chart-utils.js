// Test stand-in for the chart utilities: installs one global, nothing else.
(function () {
  "use strict";
  const PALETTE = ["#22d3ee", "#fb7185", "#facc15"];
  window.TarnChartUtils = {
    palette: (index) => PALETTE[index % PALETTE.length],
  };
})();
