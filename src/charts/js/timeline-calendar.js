// The reporting calendar of the historical charts. An absent report is not a
// reported zero: periods without an observation are laid out and marked
// missing, and only callers that count events fill them with 0.
(function installTarnTimelineCalendar(root) {
  'use strict';

  const HOUR = 3600000;
  const DAY = 86400000;
  const WEEK = 7 * DAY;
  // Stops malformed or extreme requests from running away.
  const MAX_PERIODS = 100000;
  const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})(T.*)?$/;
  const PLAIN_DATE = /^\d{4}-\d{2}-\d{2}$/;
  const MISSING_MESSAGE = 'No data available';
  const TOOLTIP_ID = 'tarn-timeline-calendar-tooltip';

  function isValidDate(value) {
    return value instanceof Date && !Number.isNaN(value.getTime());
  }

  function isEmpty(value) {
    return value === undefined || value === null || value === '';
  }

  // Engines disagree on calendar overflow in date texts (2024-02-31), so the
  // day is checked here rather than left to Date.
  function validCalendarDay(year, month, day) {
    if (month < 1 || month > 12 || day < 1) return false;
    return day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
  }

  function parse(value) {
    if (value instanceof Date) return isValidDate(value) ? new Date(value.getTime()) : null;
    const text = String(value);
    const match = DATE_TEXT.exec(text);
    if (!match) return null;
    const year = Number(match[1]);
    const month = Number(match[2]);
    const day = Number(match[3]);
    if (!validCalendarDay(year, month, day)) return null;
    const date = text.length === 10 ? new Date(Date.UTC(year, month - 1, day)) : new Date(text);
    if (text.length === 10) date.setUTCFullYear(year);
    return isValidDate(date) ? date : null;
  }

  function floor(value, unit) {
    const date = parse(value);
    if (!date) return null;
    date.setUTCMinutes(0, 0, 0);
    if (unit !== 'hour') date.setUTCHours(0);
    if (unit === 'week') date.setUTCDate(date.getUTCDate() - ((date.getUTCDay() + 6) % 7));
    if (unit === 'month') date.setUTCDate(1);
    return date;
  }

  function next(value, unit) {
    const date = parse(value);
    if (!date) return null;
    if (unit === 'month') {
      date.setUTCMonth(date.getUTCMonth() + 1);
      return date;
    }
    const step = unit === 'hour' ? HOUR : unit === 'week' ? WEEK : DAY;
    return new Date(date.getTime() + step);
  }

  function key(value, unit) {
    const date = floor(value, unit);
    if (!date) return '';
    const iso = date.toISOString();
    return unit === 'hour' ? iso.slice(0, 19) + 'Z' : iso.slice(0, 10);
  }

  function inputValue(id) {
    if (typeof document === 'undefined' || !document || typeof document.getElementById !== 'function') return '';
    const element = document.getElementById(id);
    if (!element || isEmpty(element.value)) return '';
    return element.value;
  }

  function range(dates, options) {
    const opts = options || {};
    const valid = (Array.isArray(dates) ? dates : [])
      .map(parse)
      .filter(Boolean)
      .sort((a, b) => a.getTime() - b.getTime());
    let endValue = opts.end;
    if (isEmpty(endValue) && opts.globalRange !== false) endValue = inputValue('endDate');
    let end = isEmpty(endValue) ? null : parse(endValue);
    if (!end) end = valid.length ? new Date(valid[valid.length - 1].getTime()) : null;
    // A date-picker bound includes every hour of its final day.
    if (end && opts.granularity === 'hour' && typeof endValue === 'string' && PLAIN_DATE.test(endValue)) {
      end.setUTCHours(23);
    }
    let startValue = opts.start;
    if (isEmpty(startValue) && opts.globalRange !== false) startValue = inputValue('startDate');
    let start = isEmpty(startValue) ? null : parse(startValue);
    if (!start) start = valid.length ? new Date(valid[0].getTime()) : null;
    return { start, end };
  }

  function periods(dates, options) {
    const opts = options || {};
    const unit = opts.granularity || 'day';
    const bounds = range(dates, opts);
    const start = bounds.start ? floor(bounds.start, unit) : null;
    const end = bounds.end ? floor(bounds.end, unit) : null;
    if (!start || !end || start.getTime() > end.getTime()) return [];
    const keys = [];
    let cursor = start;
    while (cursor && cursor.getTime() <= end.getTime() && keys.length < MAX_PERIODS) {
      keys.push(key(cursor, unit));
      cursor = next(cursor, unit);
    }
    return keys;
  }

  function domain(dates, unit) {
    const bounds = range(dates, { globalRange: false, granularity: unit });
    const start = bounds.start ? floor(bounds.start, unit) : null;
    const last = bounds.end ? floor(bounds.end, unit) : null;
    if (!start || !last) return null;
    return { start, end: next(last, unit) };
  }

  function rows(source, options) {
    const opts = options || {};
    const dateField = opts.dateField || 'date';
    const unit = opts.granularity || 'day';
    const list = (Array.isArray(source) ? source : []).filter((row) => row !== null && typeof row === 'object');
    const byPeriod = new Map();
    for (const row of list) {
      const period = key(row[dateField], unit);
      if (period) byPeriod.set(period, row);
    }
    const dates = list.map((row) => row[dateField]);
    return periods(dates, Object.assign({}, opts, { granularity: unit })).map((period) => {
      const row = byPeriod.get(period);
      if (row) return Object.assign({}, row, { [dateField]: period });
      return Object.assign({}, opts.empty || {}, { [dateField]: period, missing: opts.fill !== 0 });
    });
  }

  function model(source, options) {
    const opts = options || {};
    const chart = source || {};
    const unit = opts.granularity || 'day';
    const dates = Array.isArray(opts.dates) ? opts.dates : Array.isArray(chart.labels) ? chart.labels : [];
    const positions = new Map();
    dates.forEach((date, index) => {
      const period = key(date, unit);
      if (period) positions.set(period, index);
    });
    const labels = periods(dates, Object.assign({}, opts, { granularity: unit }));
    const sourceIndices = labels.map((label) => (positions.has(label) ? positions.get(label) : -1));
    const absent = opts.fill === 0 ? 0 : null;
    const relay = (list) =>
      sourceIndices.map((index) => {
        if (index < 0) return absent;
        const value = list[index];
        return value === undefined ? null : value;
      });
    const datasets = (Array.isArray(chart.datasets) ? chart.datasets : []).map((dataset) => {
      const copy = Object.assign({}, dataset, { spanGaps: false });
      for (const field of ['data', 'rawData', 'ratioNumerators', 'ratioDenominators']) {
        if (Array.isArray(dataset[field])) copy[field] = relay(dataset[field]);
      }
      return copy;
    });
    return Object.assign({}, chart, { labels, datasets, sourceIndices });
  }

  function missing(row) {
    return Boolean(row && (row.missing || row.hasData === false));
  }

  function message(row) {
    if (missing(row)) return MISSING_MESSAGE;
    if (!row || isEmpty(row.observedDays)) return '';
    const expected = Number(row.expectedDays);
    const observed = Number(row.observedDays);
    if (expected > observed) return `Partial data · ${expected - observed} of ${expected} days missing`;
    return '';
  }

  // Runs of missing periods, as index spans, for the page to outline.
  function svgGaps(calendarRows) {
    const gaps = [];
    (Array.isArray(calendarRows) ? calendarRows : []).forEach((row, index) => {
      if (!missing(row)) return;
      const last = gaps[gaps.length - 1];
      if (last && last.end === index - 1) last.end = index;
      else gaps.push({ start: index, end: index });
    });
    return gaps;
  }

  function hasDom() {
    return typeof document !== 'undefined' && document && typeof document.createElement === 'function';
  }

  function showTooltip(anchor, row) {
    if (!hasDom() || !document.body) return null;
    let tip = document.getElementById(TOOLTIP_ID);
    if (!tip) {
      tip = document.createElement('div');
      tip.id = TOOLTIP_ID;
      tip.setAttribute('role', 'tooltip');
      document.body.appendChild(tip);
    }
    tip.textContent = message(row) || MISSING_MESSAGE;
    if (anchor && typeof anchor.getBoundingClientRect === 'function') {
      const box = anchor.getBoundingClientRect();
      tip.style.left = `${Math.round(box.left + box.width / 2)}px`;
      tip.style.top = `${Math.round(box.top)}px`;
    }
    tip.hidden = false;
    return tip;
  }

  function hideTooltip() {
    if (!hasDom()) return;
    const tip = document.getElementById(TOOLTIP_ID);
    if (tip) tip.hidden = true;
  }

  function destroy() {
    if (!hasDom()) return;
    const tip = document.getElementById(TOOLTIP_ID);
    if (tip && tip.parentNode) tip.parentNode.removeChild(tip);
  }

  const SKIPPED_CHART_TYPES = new Set(['scatter', 'bubble']);

  // Puts every date-labelled chart of the page on the calendar before drawing.
  const chartPlugin = Object.freeze({
    id: 'tarnTimelineCalendar',
    beforeUpdate(chart, args, pluginOptions) {
      const config = chart && chart.config;
      const data = chart && chart.data;
      if (!config || !data || !Array.isArray(data.labels)) return;
      if ((pluginOptions && pluginOptions.disabled) || SKIPPED_CHART_TYPES.has(config.type)) return;
      if (chart.options && chart.options.indexAxis === 'y') return;
      if (!data.labels.length || !data.labels.every((label) => DATE_TEXT.test(String(label)))) return;
      const laid = model(data, { granularity: (pluginOptions && pluginOptions.granularity) || 'day' });
      data.labels = laid.labels;
      data.datasets = laid.datasets;
    },
    afterDestroy() {
      hideTooltip();
    },
  });

  if (typeof Chart !== 'undefined' && Chart && typeof Chart.register === 'function') {
    Chart.register(chartPlugin);
  }

  root.TarnTimelineCalendar = Object.freeze({
    parse,
    floor,
    next,
    key,
    range,
    periods,
    domain,
    rows,
    model,
    missing,
    message,
    svgGaps,
    showTooltip,
    hideTooltip,
    destroy,
    chartPlugin,
  });
})(window);
