// Test stand-in for the reporting calendar: registers a plug-in only when a
// global Chart exists, which the host never provides.
(function () {
  "use strict";
  const calendar = { registered: false };
  if (typeof Chart !== "undefined") {
    Chart.register({ id: "calendar" });
    calendar.registered = true;
  }
  window.TarnTimelineCalendar = calendar;
})();
