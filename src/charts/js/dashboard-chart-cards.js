// Chart cards of the dashboard: the chart definitions, their adapters from
// service payloads to chart models, and the model pipeline (adapter, daily
// calendar, rollup into the panel's granularity).
(function installTarnDashboardChartCards(root) {
  'use strict';

  const PALETTE = Object.freeze(['#22d3ee', '#fb7185', '#facc15', '#a78bfa', '#34d399', '#60a5fa', '#f97316']);
  const DAY_MS = 86400000;
  // Bounds a day walk when the inputs are malformed or extreme.
  const MAX_DAYS = 100000;
  const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;
  const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;
  const STEAM_CHART_ENDPOINT = '/api/steam-page/chart-data';
  const SALES_TIMELINE_ENDPOINT = '/api/impact/sales-timeline-data';
  // These sources report the current UTC day while it is still filling up.
  const LAST_COMPLETE_DAY_ENDPOINTS = new Set([STEAM_CHART_ENDPOINT, SALES_TIMELINE_ENDPOINT]);
  const SOURCE_SUM_FIELDS = Object.freeze([
    'visits',
    'wishlists',
    'trustedVisits',
    'trackedVisits',
    'returningVisits',
    'purchases',
    'activations',
  ]);
  const TOOLTIP_KEYS = Object.freeze(['dashboardRichTooltip', 'steamVisitTooltip']);

  // ---------------------------------------------------------------------------
  // Page access. The dashboard page supplies these; elsewhere they fall back.

  function chartUtils() {
    return root.TarnChartUtils;
  }

  function calendar() {
    return root.TarnTimelineCalendar;
  }

  function inputValue(id) {
    if (typeof document === 'undefined' || !document || typeof document.getElementById !== 'function') return '';
    const element = document.getElementById(id);
    if (!element || element.value === undefined || element.value === null) return '';
    return String(element.value);
  }

  function textOf(value) {
    return value ? String(value) : '';
  }

  function inSelectedRange(value) {
    const day = textOf(value).slice(0, 10);
    if (!day) return false;
    const start = inputValue('startDate');
    const end = inputValue('endDate');
    if (start && day < start) return false;
    if (end && day > end) return false;
    return true;
  }

  function cardSetting(id, key, fallback) {
    if (typeof wishlistBentoGetCardSettingValue !== 'function') return fallback;
    const value = wishlistBentoGetCardSettingValue(id, key);
    return value === undefined || value === null || value === '' ? fallback : value;
  }

  function dashboardGranularity() {
    const granularity = typeof getPanelGranularity === 'function' ? getPanelGranularity() : '';
    return granularity || 'day';
  }

  // ---------------------------------------------------------------------------
  // Small value helpers.

  function palette(index) {
    return PALETTE[((index % PALETTE.length) + PALETTE.length) % PALETTE.length];
  }

  function hasOwn(object, key) {
    return Object.prototype.hasOwnProperty.call(object, key);
  }

  function isObject(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function objectOr(value) {
    return isObject(value) ? value : {};
  }

  function listOf(value) {
    return Array.isArray(value) ? value : [];
  }

  function objectRows(value) {
    return listOf(value).filter(isObject);
  }

  function textOr(value, fallback) {
    return typeof value === 'string' && value ? value : fallback;
  }

  // A number, or null for anything that is not one (null, blanks, junk text).
  function finiteOrNull(value) {
    if (value === null || value === undefined || typeof value === 'boolean') return null;
    if (typeof value === 'string' && value.trim() === '') return null;
    const number = Number(value);
    return Number.isFinite(number) ? number : null;
  }

  function numberOrZero(value) {
    const number = finiteOrNull(value);
    return number === null ? 0 : number;
  }

  function valueOrZero(value) {
    return value || 0;
  }

  function sum(values) {
    let total = 0;
    for (const value of values) total += value;
    return total;
  }

  function day10(value) {
    return value === undefined || value === null ? '' : String(value).slice(0, 10);
  }

  function capitalize(text) {
    return text ? text.charAt(0).toUpperCase() + text.slice(1) : text;
  }

  function parseDayKey(text) {
    if (!DATE_KEY.test(text)) return null;
    const time = Date.UTC(Number(text.slice(0, 4)), Number(text.slice(5, 7)) - 1, Number(text.slice(8, 10)));
    return Number.isFinite(time) ? time : null;
  }

  function dayKey(time) {
    return new Date(time).toISOString().slice(0, 10);
  }

  // Every UTC day from start to end inclusive; empty when start is after end.
  function daysBetween(start, end) {
    const from = parseDayKey(day10(start));
    const to = day10(end);
    if (from === null || !to) return [];
    const days = [];
    for (let time = from; days.length < MAX_DAYS; time += DAY_MS) {
      const key = dayKey(time);
      if (key > to) break;
      days.push(key);
    }
    return days;
  }

  function dashboardBucketStart(label, granularity) {
    const text = day10(label);
    if (!DATE_KEY.test(text)) return '';
    if (granularity === 'month') return text.slice(0, 8) + '01';
    if (granularity === 'week') {
      const time = parseDayKey(text);
      if (time === null) return '';
      const weekday = (new Date(time).getUTCDay() + 6) % 7;
      return dayKey(time - weekday * DAY_MS);
    }
    return text;
  }

  // ---------------------------------------------------------------------------
  // Number formatting for the page. Functions never reach the JSON model.

  function groupThousands(number) {
    const rounded = Math.round(Math.abs(number));
    const digits = String(rounded).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
    return (number < 0 && rounded !== 0 ? '-' : '') + digits;
  }

  function formatPercent(value) {
    const number = finiteOrNull(value);
    if (number === null) return '';
    return `${number.toFixed(Math.abs(number) < 10 ? 2 : 1)}%`;
  }

  function formatUsd(value) {
    const number = finiteOrNull(value);
    if (number === null) return '';
    const text = groupThousands(number);
    return text.charAt(0) === '-' ? `-$${text.slice(1)}` : `$${text}`;
  }

  function formatEur(value) {
    const number = finiteOrNull(value);
    if (number === null) return '';
    const text = groupThousands(number);
    return text.charAt(0) === '-' ? `-€${text.slice(1)}` : `€${text}`;
  }

  // ---------------------------------------------------------------------------
  // Card settings.

  const OFF_ON_OPTIONS = Object.freeze([
    Object.freeze({ value: 'off', label: 'Off' }),
    Object.freeze({ value: 'on', label: 'On' }),
  ]);

  function toggleSetting(key, label, toggleLabel, description) {
    return Object.freeze({
      key,
      label,
      defaultValue: 'off',
      control: 'toggle',
      toggleLabel,
      description,
      options: OFF_ON_OPTIONS,
    });
  }

  const VISITS_BREAKDOWN_SETTING = Object.freeze({
    key: 'breakdown',
    label: 'Breakdown',
    defaultValue: 'total',
    options: Object.freeze([
      Object.freeze({ value: 'total', label: 'Total', description: 'Show all Steam Store visits as one series.' }),
      Object.freeze({
        value: 'utm',
        label: 'UTM breakdown',
        description: 'Show total, trusted, and tracked UTM visits with source details.',
      }),
      Object.freeze({
        value: 'channel',
        label: 'Steam channel breakdown',
        description: 'Break visits down by Steam traffic channel.',
      }),
    ]),
  });

  const WISHLIST_LINE_SETTING = toggleSetting(
    'wishlist_per_visit_line',
    'Traffic quality',
    'Add wishlist per visit line',
    'Plot wishlist conversion on a secondary percentage axis.',
  );

  const SALES_LINE_SETTING = toggleSetting(
    'sales_per_visit_line',
    'Sales conversion',
    'Add sales per visit line',
    'Plot units sold divided by visits on the same secondary percentage axis.',
  );

  const TIMELINE_EVENTS_SETTING = toggleSetting(
    'timeline_events',
    'Timeline events',
    'Enable timeline events',
    'Show marketing and platform events below the chart timeline.',
  );

  const IMPRESSIONS_BREAKDOWN_SETTING = Object.freeze({
    key: 'breakdown',
    label: 'Breakdown',
    defaultValue: 'total',
    options: Object.freeze([
      Object.freeze({ value: 'total', label: 'Total', description: 'Show all Steam Store impressions as one series.' }),
      Object.freeze({ value: 'channel', label: 'By channel', description: 'Break impressions down by Steam traffic channel.' }),
    ]),
  });

  const DAU_AGGREGATION_SETTING = Object.freeze({
    key: 'dau_aggregation',
    label: 'DAU aggregation',
    defaultValue: 'average',
    description:
      'For weekly and monthly views, use Average for trends or Max to highlight the highest daily activity. Daily values are unchanged.',
    options: Object.freeze([
      Object.freeze({
        value: 'average',
        label: 'Average',
        description: 'Average daily activity in each week or month for long-term trends.',
      }),
      Object.freeze({
        value: 'max',
        label: 'Max',
        description: 'Highest daily activity in each week or month to highlight spikes.',
      }),
    ]),
  });

  const PEAK_LINE_SETTING = toggleSetting(
    'peak_ccu_line',
    'Peak CCU',
    'Show peak CCU with DAU',
    'Add a peak concurrent player line. Peak CCU is the highest daily peak in each period.',
  );

  const CHANNEL_BREAKDOWN_SETTING = Object.freeze({
    key: 'breakdown',
    label: 'Channel breakdown',
    defaultValue: 'total',
    control: 'toggle',
    toggleLabel: 'Break down by channel',
    description: 'Split this metric into platform channels.',
    options: Object.freeze([
      Object.freeze({ value: 'total', label: 'Off' }),
      Object.freeze({ value: 'channel', label: 'On' }),
    ]),
  });

  // ---------------------------------------------------------------------------
  // Steam Store page metrics.

  function steamDatasetColor(role, index, color) {
    if (role === 'visits_total') return color;
    if (role === 'trusted_visits') return '#1D60DF';
    if (role === 'tracked_visits') return '#F59E0B';
    return index === 0 ? color : palette(index);
  }

  function steamDatasetOrder(role) {
    if (role === 'visits_total') return 3;
    if (role === 'trusted_visits') return 2;
    return 1;
  }

  function adaptSteamPageMetric(payload, metric, label, color, roles, breakdown, modelOptions) {
    const chart = objectOr(objectOr(objectOr(objectOr(payload.charts)[metric])[breakdown || 'none']).payload);
    const periods = listOf(chart.periods);
    const chosen = [];
    periods.forEach((period, index) => {
      if (inSelectedRange(period)) chosen.push(index);
    });
    const isRate = chart.valueType === 'rate';
    const series = objectRows(chart.series);
    let picked = series;
    if (Array.isArray(roles) && roles.length) {
      picked = series.filter((item) => roles.includes(textOf(item.role)));
      if (!picked.length && series.length) picked = [series[0]];
    }
    const datasets = picked.map((item, index) => {
      const role = item.role === undefined || item.role === null ? '' : String(item.role);
      const seriesColor = steamDatasetColor(role, index, color);
      const values = listOf(item.values);
      const tooltipOnly = Boolean(item.tooltipOnly);
      return {
        label: role === 'trusted_visits' ? 'UTM tracked' : item.name || label,
        data: chosen.map((position) => {
          const value = finiteOrNull(values[position]);
          if (value === null) return null;
          return isRate ? value * 100 : value;
        }),
        borderColor: seriesColor,
        backgroundColor: tooltipOnly ? 'rgba(0,0,0,0)' : seriesColor,
        role,
        catalogUiKey: item.catalogUiKey === undefined || item.catalogUiKey === null ? '' : String(item.catalogUiKey),
        tooltipOnly,
        overlay: Boolean(item.overlay),
        order: steamDatasetOrder(role),
      };
    });
    const finiteValues = datasets.flatMap((dataset) => dataset.data.filter((value) => Number.isFinite(value)));
    let total = 0;
    if (isRate && finiteValues.length) total = sum(finiteValues) / finiteValues.length;
    else if (datasets.length) total = sum(datasets[0].data.map(numberOrZero));
    const model = {
      labels: chosen.map((position) => day10(periods[position])),
      datasets,
      total,
      totalSuffix: isRate ? '' : ` ${String(label).toLowerCase()}`,
      totalFormatter: isRate ? formatPercent : null,
      yTickFormatter: isRate ? formatPercent : null,
      tooltipValueFormatter: isRate ? formatPercent : null,
    };
    const extra = typeof modelOptions === 'function' ? modelOptions(chart, chosen) : modelOptions;
    return Object.assign(model, objectOr(extra));
  }

  function steamTooltipBase(chart) {
    return {
      granularity: textOr(chart.granularity, 'day'),
      valueType: textOr(chart.valueType, 'count'),
    };
  }

  function utmSourcesByPeriod(chart) {
    const sources = new Map();
    for (const entry of objectRows(chart.utmSourceBreakdown)) {
      sources.set(day10(entry.period), Array.isArray(entry.sources) ? entry.sources : []);
    }
    return sources;
  }

  function addWishlistPerVisitLine(model, payload) {
    if (cardSetting('steam_store_visits', 'wishlist_per_visit_line', 'off') !== 'on') return model;
    const chart = objectOr(objectOr(objectOr(objectOr(payload.charts).wishlists_per_visit).none).payload);
    const periods = listOf(chart.periods);
    const series = objectRows(chart.series)[0];
    if (!series || !periods.length) return model;
    const values = listOf(series.values);
    const byDay = new Map();
    periods.forEach((period, index) => {
      const value = finiteOrNull(values[index]);
      byDay.set(day10(period), value === null ? null : value * 100);
    });
    const dataset = {
      type: 'line',
      label: 'Wishlist per visit',
      data: model.labels.map((label) => (byDay.has(label) ? byDay.get(label) : null)),
      borderColor: '#facc15',
      backgroundColor: 'rgba(250,204,21,.14)',
      borderWidth: 2,
      pointRadius: 0,
      pointHoverRadius: 4,
      tension: 0.22,
      fill: false,
      spanGaps: true,
      yAxisID: 'y1',
      order: 0,
      role: 'wishlists_per_visit',
      catalogUiKey: series.catalogUiKey || 'wishlists_per_visit',
      valueType: 'rate',
      tooltipValueFormatter: formatPercent,
    };
    return Object.assign({}, model, {
      datasets: model.datasets.concat([dataset]),
      dualAxis: true,
      showSecondaryAxis: false,
      y1Title: 'Wishlist per visit',
      y1TickFormatter: formatPercent,
    });
  }

  function visitsPerLabel(model) {
    const totalDataset = model.datasets.find((dataset) => dataset.role === 'visits_total');
    if (totalDataset) {
      const data = listOf(totalDataset.data);
      return model.labels.map((label, index) => Number(data[index]));
    }
    const counted = model.datasets.filter(
      (dataset) => dataset.valueType !== 'rate' && !dataset.tooltipOnly && !dataset.overlay,
    );
    return model.labels.map((label, index) =>
      sum(counted.map((dataset) => listOf(dataset.data)[index]).filter((value) => Number.isFinite(value))),
    );
  }

  function addSalesPerVisitLine(model, payload) {
    if (cardSetting('steam_store_visits', 'sales_per_visit_line', 'off') !== 'on') return model;
    const sales = payload.salesTimeline;
    if (!isObject(sales) || sales.dataAvailable === false) return model;
    const timeline = objectOr(sales.timeline);
    const rows = objectRows(timeline.series);
    if (!rows.length) return model;
    const unitsByDay = new Map();
    for (const row of rows) {
      const date = day10(row.date);
      const total = finiteOrNull(row.total);
      if (!date || total === null) continue;
      unitsByDay.set(date, total);
    }
    const fullStart = day10(timeline.fullStartDate);
    const fullEnd = day10(timeline.fullEndDate);
    const visits = visitsPerLabel(model);
    const units = model.labels.map((label) => {
      if (fullStart && label < fullStart) return null;
      if (fullEnd && label > fullEnd) return null;
      return unitsByDay.has(label) ? unitsByDay.get(label) : 0;
    });
    const rates = units.map((unitCount, index) => {
      const visitCount = visits[index];
      if (unitCount === null || !Number.isFinite(visitCount) || visitCount <= 0) return null;
      return (unitCount / visitCount) * 100;
    });
    if (!rates.some((rate) => Number.isFinite(rate))) return model;
    const hadRate = model.datasets.some((dataset) => dataset.valueType === 'rate');
    const dataset = {
      type: 'line',
      label: 'Sales per visit',
      data: rates,
      borderColor: '#34d399',
      backgroundColor: 'rgba(52,211,153,.14)',
      borderWidth: 2,
      pointRadius: 0,
      pointHoverRadius: 4,
      tension: 0.22,
      fill: false,
      spanGaps: true,
      yAxisID: 'y1',
      order: 0,
      role: 'sales_per_visit',
      catalogUiKey: 'sales_per_visit',
      valueType: 'rate',
      ratioNumerators: units,
      ratioDenominators: visits,
      tooltipValueFormatter: formatPercent,
    };
    return Object.assign({}, model, {
      datasets: model.datasets.concat([dataset]),
      dualAxis: true,
      showSecondaryAxis: false,
      y1Title: hadRate ? 'Conversion rate' : 'Sales per visit',
      y1TickFormatter: formatPercent,
    });
  }

  function adaptSteamStoreVisits(payload) {
    const breakdown = cardSetting('steam_store_visits', 'breakdown', 'total');
    let model;
    if (breakdown === 'channel') {
      model = adaptSteamPageMetric(payload, 'visits', 'Visits', '#38bdf8', null, 'channel', { stacked: true });
    } else if (breakdown === 'utm') {
      model = adaptSteamPageMetric(
        payload,
        'visits',
        'Visits',
        '#38bdf8',
        ['visits_total', 'trusted_visits', 'tracked_visits'],
        'none',
        (chart) => ({
          steamVisitTooltip: Object.assign(steamTooltipBase(chart), { sourcesByPeriod: utmSourcesByPeriod(chart) }),
        }),
      );
    } else {
      model = adaptSteamPageMetric(payload, 'visits', 'Visits', '#38bdf8', ['visits_total'], 'none');
    }
    return addSalesPerVisitLine(addWishlistPerVisitLine(model, payload), payload);
  }

  function adaptSteamStoreImpressions(payload) {
    if (cardSetting('steam_store_impressions', 'breakdown', 'total') === 'channel') {
      return adaptSteamPageMetric(payload, 'impressions', 'Impressions', '#60a5fa', null, 'channel', (chart) => ({
        stacked: true,
        dashboardRichTooltip: Object.assign(steamTooltipBase(chart), {
          totalLabel: 'Impressions',
          totalColor: '#60a5fa',
          catalogUiKey: 'steam_page_impressions',
          seriesAsBreakdown: true,
          breakdownLabel: 'Channels',
        }),
      }));
    }
    return adaptSteamPageMetric(payload, 'impressions', 'Impressions', '#60a5fa', null, 'none', (chart) => ({
      dashboardRichTooltip: Object.assign(steamTooltipBase(chart), { catalogUiKey: 'steam_page_impressions' }),
    }));
  }

  function adaptSteamWishlistsPerVisit(payload) {
    return adaptSteamPageMetric(payload, 'wishlists_per_visit', 'Wishlist per Visit', '#22D3EE', null, 'none');
  }

  function adaptPlacementImpressions(payload) {
    const chart = objectOr(objectOr(payload.channelsBreakdownCharts).category);
    const periods = listOf(chart.periods);
    const chosen = [];
    periods.forEach((period, index) => {
      if (inSelectedRange(period)) chosen.push(index);
    });
    const series = objectRows(chart.series);
    const kept = series
      .map((item, index) => {
        const impressions = listOf(item.impressions);
        const inferred = listOf(item.inferred);
        const dataset = {
          label: item.name,
          data: chosen.map((position) => finiteOrNull(impressions[position])),
          inferred: chosen.map((position) => (Array.isArray(inferred[position]) ? inferred[position] : [])),
          backgroundColor: palette(index),
          borderColor: palette(index),
          catalogUiKey: 'steam_channels_impressions_delta',
        };
        return { dataset, children: listOf(item.children) };
      })
      .filter((entry) => entry.dataset.data.some((value) => value !== null));
    const datasets = kept.map((entry) => entry.dataset);
    return {
      labels: chosen.map((position) => periods[position]),
      datasets,
      stacked: true,
      hideLegend: true,
      total: sum(datasets.flatMap((dataset) => dataset.data.filter((value) => value !== null))),
      totalSuffix: ' impressions',
      dashboardRichTooltip: { valueType: 'count', catalogScope: 'steam_store_traffic' },
      placementChildren: (datasetIndex) => (kept[datasetIndex] ? kept[datasetIndex].children : []),
    };
  }

  function adaptSteamChannelChanges(payload) {
    const points = objectRows(payload.channelsDeltaHistory).filter((point) => inSelectedRange(point.capturedAt));
    const movement = new Map();
    for (const point of points) {
      const channel = textOf(point.channel);
      movement.set(channel, (movement.get(channel) || 0) + Math.abs(numberOrZero(point.visitsDelta)));
    }
    const channels = Array.from(movement.entries())
      .sort((a, b) => b[1] - a[1])
      .slice(0, 5)
      .map((entry) => entry[0]);
    const labels = Array.from(new Set(points.map((point) => day10(point.capturedAt)))).sort();
    const lastDelta = new Map();
    for (const point of points) {
      lastDelta.set(`${day10(point.capturedAt)}\u0000${textOf(point.channel)}`, numberOrZero(point.visitsDelta));
    }
    const datasets = channels.map((channel, index) => ({
      label: channel,
      data: labels.map((label) => {
        const key = `${label}\u0000${channel}`;
        return lastDelta.has(key) ? lastDelta.get(key) : 0;
      }),
      backgroundColor: palette(index),
      borderColor: palette(index),
    }));
    return {
      labels,
      datasets,
      total: sum(points.map((point) => numberOrZero(point.visitsDelta))),
      totalSuffix: ' visits',
      stacked: true,
    };
  }

  // ---------------------------------------------------------------------------
  // Reviews.

  function reviewRows(payload) {
    const daily = objectRows(payload.daily);
    const timeline = calendar();
    const inRange = daily.filter((row) => inSelectedRange(row.day));
    const start = timeline.range(daily.map((row) => row.day)).start;
    let prior = null;
    if (start) {
      for (const row of daily) {
        const date = timeline.parse(row.day);
        if (!date || date.getTime() > start.getTime()) continue;
        if (!prior || String(row.day) > String(prior.day)) prior = row;
      }
    }
    let positive = prior && prior.cumulative_positive !== undefined ? prior.cumulative_positive : null;
    let negative = prior && prior.cumulative_negative !== undefined ? prior.cumulative_negative : null;
    return timeline.rows(inRange, { dateField: 'day', fill: 0 }).map((row) => {
      if (row.cumulative_positive !== undefined && row.cumulative_positive !== null) positive = row.cumulative_positive;
      if (row.cumulative_negative !== undefined && row.cumulative_negative !== null) negative = row.cumulative_negative;
      return Object.assign({}, row, {
        positive: row.positive ?? 0,
        negative: row.negative ?? 0,
        total: row.total ?? 0,
        cumulative_positive: positive,
        cumulative_negative: negative,
      });
    });
  }

  function adaptReviewsDaily(payload) {
    const rows = reviewRows(payload);
    return {
      labels: rows.map((row) => day10(row.day)),
      datasets: [
        {
          label: 'Positive',
          data: rows.map((row) => valueOrZero(row.positive)),
          borderColor: '#34d399',
          backgroundColor: '#34d399',
        },
        {
          label: 'Negative',
          data: rows.map((row) => valueOrZero(row.negative)),
          borderColor: '#fb7185',
          backgroundColor: '#fb7185',
        },
      ],
      total: sum(rows.map((row) => numberOrZero(row.total))),
      totalSuffix: ' reviews',
      stacked: true,
    };
  }

  function adaptReviewsRating(payload) {
    const rows = reviewRows(payload);
    const values = rows.map((row) => {
      const positive = numberOrZero(row.cumulative_positive);
      const negative = numberOrZero(row.cumulative_negative);
      const count = positive + negative;
      return count === 0 ? null : (positive / count) * 100;
    });
    return {
      labels: rows.map((row) => day10(row.day)),
      datasets: [
        {
          label: 'Positive rating',
          data: values,
          borderColor: '#34d399',
          backgroundColor: 'rgba(52,211,153,.18)',
          fill: true,
        },
      ],
      total: values.length ? values[values.length - 1] : 0,
      totalFormatter: formatPercent,
    };
  }

  // ---------------------------------------------------------------------------
  // Player activity.

  function adaptConcurrentPlayers(payload) {
    const projects = Array.isArray(payload.projectSeries) ? objectRows(payload.projectSeries) : [payload];
    const daySet = new Set();
    const rowsByProject = projects.map((project) => {
      const byDay = new Map();
      for (const row of objectRows(project.series)) {
        if (!inSelectedRange(row.day)) continue;
        const day = String(row.day);
        daySet.add(day);
        byDay.set(day, row);
      }
      return byDay;
    });
    const days = Array.from(daySet).sort();
    const several = projects.length > 1;
    const aggregation = cardSetting('concurrent_players', 'dau_aggregation', 'average') === 'max' ? 'max' : 'average';
    const daily = dashboardGranularity() === 'day';
    const peakLine = cardSetting('concurrent_players', 'peak_ccu_line', 'off') === 'on';
    const valueOf = (byDay, day, field) => {
      const row = byDay.get(day);
      return row && row[field] !== undefined && row[field] !== null ? row[field] : null;
    };
    const datasets = [];
    projects.forEach((project, index) => {
      const prefix = several ? `${textOf(project.projectName)} · ` : '';
      const color = several ? palette(index) : '#a3e635';
      const byDay = rowsByProject[index];
      let dauLabel = 'DAU';
      let dauKey = 'daily_active_users';
      if (!daily) {
        dauLabel = aggregation === 'max' ? 'Max DAU' : 'Average DAU';
        dauKey = aggregation === 'max' ? 'max_daily_active_users' : 'average_daily_active_users';
      }
      datasets.push({
        label: prefix + dauLabel,
        data: days.map((day) => valueOf(byDay, day, 'daily_active_users')),
        rollupMode: aggregation,
        catalogUiKey: dauKey,
        borderColor: color,
        backgroundColor: color,
        fill: false,
        order: 1,
      });
      if (peakLine) {
        datasets.push({
          label: `${prefix}Peak CCU`,
          data: days.map((day) => valueOf(byDay, day, 'peak_concurrent_players')),
          rollupMode: 'max',
          catalogUiKey: 'peak_concurrent_players',
          type: 'line',
          borderColor: several ? color : palette(0),
          backgroundColor: 'transparent',
          borderWidth: 2,
          borderDash: several ? [5, 3] : [],
          fill: false,
          pointRadius: 0,
          tension: 0,
          order: 0,
        });
      }
    });
    return {
      labels: days,
      datasets,
      total: null,
      dashboardRichTooltip: { valueType: 'count', catalogScope: 'steam_engagement' },
    };
  }

  // ---------------------------------------------------------------------------
  // Sales timeline.

  function adaptSalesMetric(payload, field, label, color, options) {
    const opts = options || {};
    const rows = objectRows(objectOr(payload.timeline).series).filter((row) => inSelectedRange(row.date));
    const valueOf = (row) => {
      if (!row) return null;
      if (opts.usdRequired && !row.hasSalesUsd) return null;
      const value =
        field === 'netUnits' ? numberOrZero(row.total) - numberOrZero(row.deletes) : numberOrZero(row[field]);
      return opts.absolute ? Math.abs(value) : value;
    };
    const byDay = new Map();
    for (const row of rows) byDay.set(day10(row.date), row);
    let days = [];
    if (rows.length) {
      const rowDays = Array.from(byDay.keys()).sort();
      days = daysBetween(inputValue('startDate') || rowDays[0], inputValue('endDate') || rowDays[rowDays.length - 1]);
    }
    const currency = Boolean(opts.currency);
    return {
      labels: days,
      datasets: [
        {
          label,
          data: days.map((day) => (byDay.has(day) ? valueOf(byDay.get(day)) : null)),
          spanGaps: false,
          borderColor: color,
          backgroundColor: color,
          catalogUiKey: opts.catalogKey,
        },
      ],
      total: sum(rows.map(valueOf).filter((value) => value !== null)),
      totalSuffix: currency ? '' : opts.suffix,
      totalFormatter: currency ? formatUsd : null,
      yTickFormatter: currency ? formatUsd : null,
      tooltipValueFormatter: currency ? formatUsd : null,
      dashboardRichTooltip: { valueType: currency ? 'currency' : 'count', catalogScope: 'sales' },
    };
  }

  function salesAdapter(field, label, color, options) {
    return (payload) => adaptSalesMetric(payload, field, label, color, options);
  }

  // ---------------------------------------------------------------------------
  // Geography rankings.

  // Rankings are not rolled up, so their values are made numbers here: the
  // drawing of a ranking reads numbers only.
  function rankedValue(value) {
    return numberOrZero(valueOrZero(value));
  }

  function topRows(rows, valueOf) {
    return rows
      .slice()
      .sort((a, b) => numberOrZero(valueOf(b)) - numberOrZero(valueOf(a)))
      .slice(0, 8);
  }

  function countryColor(row, rank) {
    const hex = typeof row.bar_color_hex === 'string' ? row.bar_color_hex : '';
    if (HEX_COLOR.test(hex)) return hex;
    if (typeof root.wishlistCountryColor === 'function') {
      const color = root.wishlistCountryColor(row.country_code, rank);
      if (color) return color;
    }
    return palette(rank);
  }

  function adaptWishlistGeography(payload) {
    const rows = topRows(objectRows(payload.countries), (row) => valueOrZero(row.adds));
    const colors = rows.map(countryColor);
    return {
      labels: rows.map((row) =>
        [textOf(row.flag_emoji), textOf(row.country_name || row.country_code)].filter((part) => part).join(' '),
      ),
      datasets: [
        {
          label: 'Additions',
          data: rows.map((row) => rankedValue(row.adds)),
          backgroundColor: colors,
          borderColor: colors.slice(),
        },
      ],
      indexAxis: 'y',
      total: objectOr(objectOr(payload.summary).country_totals).adds ?? null,
      axisFontFamily: "'Twemoji Country Flags', 'Inter', sans-serif",
    };
  }

  function adaptSalesGeography(payload) {
    const rows = topRows(objectRows(payload.countries), (row) => valueOrZero(row.net));
    return {
      labels: rows.map((row) => textOf(row.country_name)),
      datasets: [
        {
          label: 'Net units',
          data: rows.map((row) => rankedValue(row.net)),
          backgroundColor: '#34d399',
          borderColor: '#34d399',
        },
      ],
      indexAxis: 'y',
      total: objectOr(objectOr(payload.summary).country_totals).net ?? null,
      totalSuffix: ' units',
    };
  }

  function adaptRedditAdsGeography(payload) {
    const rows = topRows(objectRows(objectOr(payload.rows).country), (row) => valueOrZero(row.amount_spent));
    return {
      labels: rows.map((row) => textOf(row.breakdown_value)),
      datasets: [
        {
          label: 'Spend (EUR)',
          data: rows.map((row) => rankedValue(row.amount_spent)),
          backgroundColor: '#ff4500',
          borderColor: '#ff4500',
        },
      ],
      indexAxis: 'y',
      total: sum(rows.map((row) => numberOrZero(row.amount_spent))),
      totalFormatter: formatEur,
    };
  }

  // ---------------------------------------------------------------------------
  // Socials.

  function adaptSocialMetric(payload, cardId, metric) {
    const utils = chartUtils();
    const rows = Array.isArray(payload) ? objectRows(payload).filter((row) => inSelectedRange(row.event_datetime)) : [];
    const dayTotals = new Map();
    const channelDays = new Map();
    const channelTotals = new Map();
    for (const row of rows) {
      const day = day10(row.event_datetime);
      const value = numberOrZero(row[metric]);
      const channel = utils.normalizeSocialChannel(row.platform || row.source_type || 'other');
      dayTotals.set(day, (dayTotals.get(day) || 0) + value);
      if (!channelDays.has(channel)) channelDays.set(channel, new Map());
      const days = channelDays.get(channel);
      days.set(day, (days.get(day) || 0) + value);
      channelTotals.set(channel, (channelTotals.get(channel) || 0) + value);
    }
    const labels = Array.from(dayTotals.keys()).sort();
    const byChannel = cardSetting(cardId, 'breakdown', 'total') === 'channel';
    let datasets;
    if (byChannel) {
      const channels = Array.from(channelTotals.keys()).sort(
        (a, b) => channelTotals.get(b) - channelTotals.get(a) || a.localeCompare(b),
      );
      datasets = channels.map((channel) => {
        const color = utils.socialChannelColor(channel);
        const days = channelDays.get(channel);
        return {
          label: utils.socialChannelLabel(channel),
          data: labels.map((label) => days.get(label) || 0),
          backgroundColor: color,
          borderColor: color,
          socialChannel: true,
        };
      });
    } else {
      const color = metric === 'likes' ? '#fb7185' : '#a78bfa';
      datasets = [
        {
          label: capitalize(metric),
          data: labels.map((label) => dayTotals.get(label)),
          backgroundColor: color,
          borderColor: color,
        },
      ];
    }
    return {
      socialMetric: metric,
      socialRows: rows,
      eventCounts: true,
      labels,
      datasets,
      total: sum(labels.map((label) => dayTotals.get(label))),
      totalSuffix: ` ${metric}`,
      stacked: byChannel,
    };
  }

  function socialAdapter(cardId, metric) {
    return (payload) => adaptSocialMetric(payload, cardId, metric);
  }

  function adaptSocialAudience(payload) {
    const utils = chartUtils();
    const platforms = objectRows(payload.platforms);
    const labelSet = new Set();
    const withPoints = [];
    for (const platform of platforms) {
      const points = objectRows(platform.points);
      if (!points.length) continue;
      const byDay = new Map();
      for (const point of points) {
        if (!inSelectedRange(point.captured_at)) continue;
        const day = day10(point.captured_at);
        labelSet.add(day);
        byDay.set(day, valueOrZero(point.audience_count));
      }
      withPoints.push({ platform, byDay });
    }
    const labels = Array.from(labelSet).sort();
    const datasets = withPoints.map(({ platform, byDay }) => {
      const channel = utils.normalizeSocialChannel(platform.platform || platform.source_type);
      const color = utils.socialChannelColor(channel);
      return {
        label: platform.display_name || utils.socialChannelLabel(channel),
        data: labels.map((label) => (byDay.has(label) ? byDay.get(label) : null)),
        backgroundColor: color,
        borderColor: color,
        socialChannel: true,
      };
    });
    return {
      labels,
      datasets,
      total: sum(platforms.map((platform) => numberOrZero(platform.latest_total))),
      totalSuffix: ' audience',
    };
  }

  // ---------------------------------------------------------------------------
  // Reddit Ads.

  function adaptRedditAdsPerformance(payload) {
    const rows = Array.isArray(payload)
      ? objectRows(payload)
          .filter((row) => inSelectedRange(row.date))
          .sort((a, b) => {
            const left = String(a.date);
            const right = String(b.date);
            return left < right ? -1 : left > right ? 1 : 0;
          })
      : [];
    return {
      labels: rows.map((row) => day10(row.date)),
      datasets: [
        {
          label: 'Spend (EUR)',
          data: rows.map((row) => valueOrZero(row.daily_spend)),
          borderColor: '#ff4500',
          backgroundColor: 'rgba(255,69,0,.24)',
          yAxisID: 'y',
        },
        {
          label: 'Clicks',
          data: rows.map((row) => valueOrZero(row.reddit_clicks)),
          borderColor: '#22d3ee',
          backgroundColor: 'rgba(34,211,238,.18)',
          yAxisID: 'y1',
        },
      ],
      total: sum(rows.map((row) => numberOrZero(row.daily_spend))),
      totalFormatter: formatEur,
      dualAxis: true,
    };
  }

  // ---------------------------------------------------------------------------
  // Launch forecast.

  const FORECAST_MONTHS = 12;
  const FORECAST_TAIL_MONTHS = FORECAST_MONTHS - 1;

  // Ratio of a geometric series over the tail months whose first month
  // carries the target share of the whole.
  function geometricRatio(targetShare) {
    if (targetShare >= 0.9499) return 0;
    let low = 0;
    let high = 0.999999;
    for (let step = 0; step < 60; step += 1) {
      const middle = (low + high) / 2;
      const share = (1 - middle) / (1 - middle ** FORECAST_TAIL_MONTHS);
      if (share > targetShare) low = middle;
      else high = middle;
    }
    return (low + high) / 2;
  }

  function adaptLaunchForecast(payload) {
    const input = (key) => numberOrZero(payload[key]);
    const wishlists = input('forecast_wishlists');
    const firstYear = (wishlists * input('forecast_year1_wishlist_pct')) / 100;
    const launchMonth = Math.min(firstYear, (wishlists * input('cvr_pct')) / 100);
    const remainder = Math.max(0, firstYear - launchMonth);
    const targetShare = Math.max(1 / FORECAST_TAIL_MONTHS + 0.0001, Math.min(0.95, input('forecast_launch_concentration_pct') / 100));
    const ratio = geometricRatio(targetShare);
    const weights = [];
    for (let k = 0; k < FORECAST_TAIL_MONTHS; k += 1) weights.push(ratio ** k);
    const weightSum = sum(weights);
    const wishlistUnits = [launchMonth].concat(weights.map((weight) => (weightSum === 0 ? 0 : (remainder * weight) / weightSum)));
    const retention = Math.max(0, 1 - input('forecast_organic_decay_pct') / 100);
    const organicFirst = input('forecast_organic_month1_units');
    const organicUnits = [];
    for (let k = 0; k < FORECAST_MONTHS; k += 1) organicUnits.push(organicFirst * retention ** k);
    const revenuePerUnit = ((input('price_usd') * input('steam_cut_pct')) / 100) * input('eur_usd');
    const labels = [];
    for (let k = 1; k <= FORECAST_MONTHS; k += 1) labels.push(`M${k}`);
    return {
      labels,
      datasets: [
        { label: 'Wishlist conversions', data: wishlistUnits, backgroundColor: '#22d3ee', borderColor: '#22d3ee' },
        { label: 'Organic sales', data: organicUnits, backgroundColor: '#facc15', borderColor: '#facc15' },
      ],
      total: sum(wishlistUnits.map((units, index) => (units + organicUnits[index]) * revenuePerUnit)),
      totalFormatter: formatEur,
      stacked: true,
    };
  }

  // ---------------------------------------------------------------------------
  // Charts that only the command line offers.

  function timelineRows(payload) {
    return objectRows(payload.series).filter((row) => inSelectedRange(row.date));
  }

  function adaptWishlistDevelopment(payload) {
    const rows = timelineRows(payload);
    return {
      labels: rows.map((row) => row.date),
      stacked: true,
      datasets: [
        {
          label: 'Tracked',
          data: rows.map((row) => finiteOrNull(row.tracked)),
          borderColor: '#d97706',
          catalogMetricId: 'wishlists_metric_timeline_tracked',
        },
        {
          label: 'Untracked',
          data: rows.map((row) => finiteOrNull(row.untracked)),
          borderColor: '#facc15',
          catalogMetricId: 'wishlists_metric_timeline_untracked',
        },
      ],
    };
  }

  function adaptWishlistDeletions(payload) {
    const rows = timelineRows(payload);
    return {
      labels: rows.map((row) => row.date),
      datasets: [
        {
          label: 'Deletions',
          data: rows.map((row) => finiteOrNull(row.deletes)),
          borderColor: '#fb7185',
          catalogMetricId: 'wishlists_metric_timeline_deletions',
        },
      ],
    };
  }

  function adaptPublishingHeatmap(payload) {
    return {
      labels: [],
      datasets: [],
      cells: payload.hour_heat ?? [],
      timezone: payload.timezone ?? null,
      posting_times: payload.posting_times ?? [],
      catalogMetricId: 'publishing_slot_audience',
      sourceWindow: 'last 18 months; source availability and minimum sample gates apply',
    };
  }

  function countryTrendAdapter(addsLabel, deletesLabel) {
    return (payload) => {
      const points = objectRows(payload.points);
      return {
        labels: points.map((point) => point.period),
        country: payload.country_code ?? null,
        datasets: [
          { label: addsLabel, data: points.map((point) => finiteOrNull(point.adds)), borderColor: '#facc15' },
          { label: deletesLabel, data: points.map((point) => finiteOrNull(point.deletes)), borderColor: '#fb7185' },
          { label: 'Net', data: points.map((point) => finiteOrNull(point.net)), borderColor: '#22d3ee' },
        ],
      };
    };
  }

  // ---------------------------------------------------------------------------
  // Definitions.

  const HALF_FULL = Object.freeze(['half', 'full']);

  function salesDefinition(id, title, description, field, label, color, options) {
    return {
      id,
      tab: 'Sales',
      view: 'Overview',
      title,
      description,
      endpoint: SALES_TIMELINE_ENDPOINT,
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      settings: [TIMELINE_EVENTS_SETTING],
      adapter: salesAdapter(field, label, color, options),
    };
  }

  const DEFINITIONS = [
    {
      id: 'wishlist_geography',
      tab: 'Wishlists',
      view: 'Geography',
      title: 'Wishlists by country',
      description: 'Wishlist additions by country.',
      endpoint: '/api/wishlists/geography',
      defaultType: 'bar',
      supportedTypes: ['bar', 'map'],
      allowedHeights: ['half', 'full', 'tall'],
      adapter: adaptWishlistGeography,
    },
    {
      id: 'steam_store_visits',
      tab: 'Steam Store',
      view: 'Overview',
      title: 'Steam Store Visits',
      description: 'Steam Store visits over time.',
      endpoint: STEAM_CHART_ENDPOINT,
      defaultType: 'line',
      allowedHeights: HALF_FULL,
      settings: [VISITS_BREAKDOWN_SETTING, WISHLIST_LINE_SETTING, SALES_LINE_SETTING, TIMELINE_EVENTS_SETTING],
      adapter: adaptSteamStoreVisits,
    },
    {
      id: 'steam_store_impressions',
      tab: 'Steam Store',
      view: 'Overview',
      title: 'Impressions',
      description: 'Steam Store impressions over time.',
      endpoint: STEAM_CHART_ENDPOINT,
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      settings: [IMPRESSIONS_BREAKDOWN_SETTING, TIMELINE_EVENTS_SETTING],
      adapter: adaptSteamStoreImpressions,
    },
    {
      id: 'steam_placement_impressions',
      tab: 'Steam Store',
      view: 'Placements',
      title: 'Placement impressions',
      description: 'Impressions by page and placement, available from saved placement history.',
      endpoint: '/api/steam-page/overview',
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      settings: [TIMELINE_EVENTS_SETTING],
      adapter: adaptPlacementImpressions,
    },
    {
      id: 'steam_wishlists_per_visit',
      tab: 'Steam Store',
      view: 'Overview',
      title: 'Wishlist per Visit',
      description: 'Wishlists generated per Steam Store visit.',
      endpoint: STEAM_CHART_ENDPOINT,
      defaultType: 'line',
      allowedHeights: HALF_FULL,
      rollupMode: 'average',
      adapter: adaptSteamWishlistsPerVisit,
    },
    {
      id: 'steam_channel_changes',
      tab: 'Steam Store',
      view: 'Channels',
      title: 'Steam channel changes',
      description: 'Daily changes in Steam traffic by channel.',
      endpoint: '/api/steam-page/overview',
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      adapter: adaptSteamChannelChanges,
    },
    {
      id: 'reviews_daily',
      tab: 'Reviews',
      view: 'Development',
      title: 'Daily Steam reviews',
      description: 'Positive and negative Steam reviews over time.',
      endpoint: '/api/reviews/graphs',
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      adapter: adaptReviewsDaily,
    },
    {
      id: 'reviews_rating',
      tab: 'Reviews',
      view: 'Development',
      title: 'Steam rating over time',
      description: 'Cumulative positive-review percentage.',
      endpoint: '/api/reviews/graphs',
      defaultType: 'line',
      allowedHeights: HALF_FULL,
      rollupMode: 'last',
      adapter: adaptReviewsRating,
    },
    {
      id: 'concurrent_players',
      tab: 'Engagement',
      view: 'Players',
      title: 'Player Activity',
      description: 'Daily active players with an optional peak concurrent player overlay.',
      endpoint: '/api/engagement/concurrent-players',
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      settings: [DAU_AGGREGATION_SETTING, PEAK_LINE_SETTING, TIMELINE_EVENTS_SETTING],
      adapter: adaptConcurrentPlayers,
    },
    salesDefinition('sales_units', 'Units sold', 'Gross Steam units sold over time.', 'total', 'Units sold', '#22d3ee', {
      suffix: ' units',
      catalogKey: 'sales_timeline_total',
    }),
    salesDefinition('sales_refunds', 'Refunds', 'Steam units returned over time.', 'deletes', 'Refunds', '#fb7185', {
      suffix: ' refunds',
      catalogKey: 'sales_timeline_deletions',
    }),
    salesDefinition(
      'sales_net_units',
      'Net units',
      'Steam units sold less returned units over time.',
      'netUnits',
      'Net units',
      '#34d399',
      { suffix: ' units', catalogKey: 'sales_timeline_balance' },
    ),
    salesDefinition('sales_gross', 'Gross sales', 'Gross Steam sales in USD over time.', 'grossSalesUsd', 'Gross sales', '#22d3ee', {
      currency: true,
      usdRequired: true,
      catalogKey: 'sales_timeline_gross_sales_usd',
    }),
    salesDefinition(
      'sales_refund_value',
      'Refund value',
      'Steam sales value lost to refunds in USD over time.',
      'grossReturnsUsd',
      'Refund value',
      '#fb7185',
      { currency: true, absolute: true, usdRequired: true, catalogKey: 'sales_timeline_refunds_usd' },
    ),
    salesDefinition('sales_tax', 'Tax', 'Net Steam tax in USD over time.', 'netTaxUsd', 'Tax', '#facc15', {
      currency: true,
      absolute: true,
      usdRequired: true,
      catalogKey: 'sales_timeline_net_tax_usd',
    }),
    salesDefinition('sales_net', 'Net sales', 'Net Steam sales in USD over time.', 'netSalesUsd', 'Net sales', '#34d399', {
      currency: true,
      usdRequired: true,
      catalogKey: 'sales_timeline_net_sales_usd',
    }),
    {
      id: 'sales_geography',
      tab: 'Sales',
      view: 'Geography',
      title: 'Sales by country',
      description: 'Net Steam units by country.',
      endpoint: '/api/sales/geography',
      defaultType: 'bar',
      adapter: adaptSalesGeography,
    },
    {
      id: 'social_likes',
      tab: 'Socials',
      view: 'Graph',
      title: 'Social likes',
      description: 'Likes across tracked social platforms.',
      endpoint: '/api/socials/events',
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      settings: [CHANNEL_BREAKDOWN_SETTING, TIMELINE_EVENTS_SETTING],
      adapter: socialAdapter('social_likes', 'likes'),
    },
    {
      id: 'social_comments',
      tab: 'Socials',
      view: 'Graph',
      title: 'Social comments',
      description: 'Comments across tracked social platforms.',
      endpoint: '/api/socials/events',
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      settings: [CHANNEL_BREAKDOWN_SETTING, TIMELINE_EVENTS_SETTING],
      adapter: socialAdapter('social_comments', 'comments'),
    },
    {
      id: 'social_audience',
      tab: 'Socials',
      view: 'Audience',
      title: 'Social audience',
      description: 'Followers and subscribers by platform.',
      endpoint: '/api/socials/audience',
      defaultType: 'line',
      allowedHeights: HALF_FULL,
      rollupMode: 'last',
      adapter: adaptSocialAudience,
    },
    {
      id: 'reddit_ads_performance',
      tab: 'Reddit Ads',
      view: 'Performance',
      title: 'Reddit Ads performance',
      description: 'Daily Reddit Ads spend and clicks.',
      endpoint: '/api/roi',
      defaultType: 'line',
      allowedHeights: HALF_FULL,
      adapter: adaptRedditAdsPerformance,
    },
    {
      id: 'reddit_ads_geography',
      tab: 'Reddit Ads',
      view: 'Geography',
      title: 'Reddit Ads by country',
      description: 'Reddit Ads spend by country.',
      endpoint: '/api/reddit/report-breakdowns/geography',
      defaultType: 'bar',
      adapter: adaptRedditAdsGeography,
    },
    {
      id: 'launch_forecast',
      tab: 'Data',
      view: 'Financials',
      title: '12-month launch forecast',
      description: 'Forecast revenue based on the saved financial assumptions.',
      endpoint: '/api/financials/settings',
      defaultType: 'bar',
      allowedHeights: HALF_FULL,
      adapter: adaptLaunchForecast,
    },
  ];

  const COUNTRY_TREND_DESCRIPTION =
    'Country drilldown from the same Steam geography data as the map popup. Requires --country.';

  const AGENT_DEFINITIONS = [
    {
      id: 'wishlist_development',
      title: 'Wishlist development',
      description: 'Additions split into tracked and untracked wishlists; deletions are separate.',
      endpoint: '/api/timeline',
      defaultType: 'bar',
      settings: [TIMELINE_EVENTS_SETTING],
      adapter: adaptWishlistDevelopment,
    },
    {
      id: 'wishlist_deletions',
      title: 'Wishlist deletions',
      description: 'Steam wishlist deletions by source day.',
      endpoint: '/api/timeline',
      defaultType: 'bar',
      settings: [TIMELINE_EVENTS_SETTING],
      adapter: adaptWishlistDeletions,
    },
    {
      id: 'social_views',
      title: 'Social views',
      description: 'Views across tracked social posts.',
      endpoint: '/api/socials/events',
      defaultType: 'bar',
      settings: [CHANNEL_BREAKDOWN_SETTING, TIMELINE_EVENTS_SETTING],
      adapter: socialAdapter('social_views', 'views'),
    },
    {
      id: 'publishing_heatmap',
      title: 'Posting-time audience',
      description:
        'Historical weekday/hour audience intensity in the project timezone; source window is the last 18 months, independent of chart dates.',
      endpoint: '/api/publishing/posting-times',
      defaultType: 'heatmap',
      supportedTypes: ['heatmap'],
      catalogIds: ['publishing_slot_audience'],
      adapter: adaptPublishingHeatmap,
    },
    {
      id: 'wishlists_country',
      title: 'Wishlists country trend',
      description: COUNTRY_TREND_DESCRIPTION,
      endpoint: '/api/wishlists/geography/country-timeseries',
      defaultType: 'line',
      requiredParameters: ['country'],
      catalogIds: ['wishlists_geography_country_timeseries_api'],
      adapter: countryTrendAdapter('Additions', 'Deletions'),
    },
    {
      id: 'sales_country',
      title: 'Sales country trend',
      description: COUNTRY_TREND_DESCRIPTION,
      endpoint: '/api/sales/geography/country-timeseries',
      defaultType: 'line',
      requiredParameters: ['country'],
      catalogIds: ['sales_geography_country_timeseries_api'],
      adapter: countryTrendAdapter('Units sold', 'Refunds'),
    },
  ];

  function freezeDefinition(definition) {
    for (const key of ['supportedTypes', 'allowedHeights', 'settings', 'requiredParameters', 'catalogIds']) {
      if (Array.isArray(definition[key])) definition[key] = Object.freeze(definition[key].slice());
    }
    return Object.freeze(definition);
  }

  DEFINITIONS.forEach(freezeDefinition);
  AGENT_DEFINITIONS.forEach(freezeDefinition);
  Object.freeze(DEFINITIONS);
  Object.freeze(AGENT_DEFINITIONS);

  function indexById(definitions) {
    const index = Object.create(null);
    for (const definition of definitions) index[definition.id] = definition;
    return Object.freeze(index);
  }

  const BY_ID = indexById(DEFINITIONS);
  const AGENT_BY_ID = indexById(AGENT_DEFINITIONS);
  const ALL_DEFINITIONS = Object.freeze(DEFINITIONS.concat(AGENT_DEFINITIONS));

  // ---------------------------------------------------------------------------
  // Daily calendar.

  function lastCompleteUtcDay() {
    const now = new Date();
    return dayKey(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate() - 1));
  }

  function isCalendarSeries(id, model) {
    if (model.indexAxis === 'y' || id === 'launch_forecast') return false;
    return listOf(model.labels).every((label) => typeof label === 'string' && DATE_KEY.test(label));
  }

  function steamDashboardCalendar(model, options) {
    const labels = listOf(model.labels);
    const datasets = objectRows(model.datasets);
    const positions = new Map();
    labels.forEach((label, index) => positions.set(label, index));
    const observed = (day) => {
      if (!positions.has(day)) return false;
      const position = positions.get(day);
      return datasets.some((dataset) => {
        const value = listOf(dataset.data)[position];
        return value !== null && value !== undefined;
      });
    };
    const start = inputValue('startDate') || labels[0];
    let end = inputValue('endDate') || labels[labels.length - 1];
    if (options && options.capToLastCompleteDay && end) {
      const lastComplete = lastCompleteUtcDay();
      if (String(end) > lastComplete) end = lastComplete;
    }
    if (!start || !end) return model;
    const days = daysBetween(start, end);
    const eventCounts = Boolean(model.eventCounts);
    const absent = eventCounts ? 0 : null;
    const relay = (list, empty) =>
      days.map((day) => (positions.has(day) ? list[positions.get(day)] : empty));
    return Object.assign({}, model, {
      labels: days,
      missingDays: days.map((day) => (eventCounts || observed(day) ? 0 : 1)),
      expectedDays: days.map(() => 1),
      dashboardRichTooltip: model.dashboardRichTooltip || model.steamVisitTooltip || { valueType: 'count' },
      datasets: datasets.map((dataset) => {
        const copy = Object.assign({}, dataset, { spanGaps: false });
        for (const field of ['data', 'ratioNumerators', 'ratioDenominators']) {
          if (Array.isArray(dataset[field])) copy[field] = relay(dataset[field], absent);
        }
        if (Array.isArray(dataset.inferred)) {
          copy.inferred = days.map((day) => (positions.has(day) ? dataset.inferred[positions.get(day)] : []));
        }
        return copy;
      }),
    });
  }

  // ---------------------------------------------------------------------------
  // Rollup into the panel's granularity.

  function rollupValues(values, mode) {
    const kept = values.map(finiteOrNull).filter((value) => value !== null);
    if (!kept.length) return null;
    if (mode === 'last') return kept[kept.length - 1];
    if (mode === 'max') return kept.reduce((largest, value) => (value > largest ? value : largest), kept[0]);
    if (mode === 'average') return sum(kept) / kept.length;
    return sum(kept);
  }

  // A bucket without any numerator has no rate: days the source does not
  // cover must not read as 0 %.
  function rollupRatio(numerators, denominators, positions) {
    let numerator = 0;
    let denominator = 0;
    let counted = false;
    for (const position of positions) {
      const top = finiteOrNull(numerators[position]);
      const bottom = finiteOrNull(denominators[position]);
      if (top !== null) {
        numerator += top;
        counted = true;
      }
      if (bottom !== null) denominator += bottom;
    }
    return counted && denominator > 0 ? (numerator / denominator) * 100 : null;
  }

  function rollupInferred(inferred, buckets, granularity) {
    const crossesBuckets = granularity === 'week' || granularity === 'month';
    return buckets.map((bucket) => {
      const seen = new Set();
      const spans = [];
      for (const position of bucket.positions) {
        for (const span of listOf(inferred[position])) {
          if (!isObject(span)) continue;
          const key = JSON.stringify([span.start === undefined ? null : span.start, span.end === undefined ? null : span.end]);
          if (seen.has(key)) continue;
          seen.add(key);
          spans.push(span);
        }
      }
      if (!crossesBuckets) return spans;
      return spans.filter(
        (span) => dashboardBucketStart(span.start, granularity) !== dashboardBucketStart(span.end, granularity),
      );
    });
  }

  function sourceAmount(value) {
    const number = finiteOrNull(value);
    return number === null || number < 0 ? 0 : number;
  }

  function compareSources(a, b) {
    if (b.visits !== a.visits) return b.visits - a.visits;
    if (b.wishlists !== a.wishlists) return b.wishlists - a.wishlists;
    if (b.trackedVisits !== a.trackedVisits) return b.trackedVisits - a.trackedVisits;
    return a.source < b.source ? -1 : a.source > b.source ? 1 : 0;
  }

  function sourcesOfPeriod(sourcesByPeriod, label) {
    if (sourcesByPeriod instanceof Map) return listOf(sourcesByPeriod.get(label));
    return hasOwn(sourcesByPeriod, label) ? listOf(sourcesByPeriod[label]) : [];
  }

  function rollupSources(sourcesByPeriod, labels, buckets) {
    const result = new Map();
    for (const bucket of buckets) {
      const merged = new Map();
      for (const position of bucket.positions) {
        for (const source of sourcesOfPeriod(sourcesByPeriod, labels[position])) {
          if (!isObject(source)) continue;
          const name = source.source === undefined || source.source === null ? '' : String(source.source).trim();
          const key = name || '(empty)';
          if (!merged.has(key)) {
            const entry = { source: key };
            for (const field of SOURCE_SUM_FIELDS) entry[field] = 0;
            merged.set(key, entry);
          }
          const entry = merged.get(key);
          for (const field of SOURCE_SUM_FIELDS) entry[field] += sourceAmount(source[field]);
        }
      }
      result.set(bucket.key, Array.from(merged.values()).sort(compareSources));
    }
    return result;
  }

  function rollupTooltip(tooltip, labels, buckets, granularity) {
    const rolled = Object.assign({}, tooltip, { granularity });
    const sources = tooltip.sourcesByPeriod;
    if (sources instanceof Map || isObject(sources)) {
      rolled.sourcesByPeriod = rollupSources(sources, labels, buckets);
    }
    return rolled;
  }

  function sumPerBucket(list, buckets) {
    return buckets.map((bucket) => sum(bucket.positions.map((position) => numberOrZero(list[position]))));
  }

  function rollupDashboardModel(model, definition) {
    const labels = listOf(model.labels);
    const datasets = listOf(model.datasets);
    if (!labels.length || !datasets.length) return model;
    const granularity = dashboardGranularity();
    const byKey = new Map();
    labels.forEach((label, position) => {
      const key = dashboardBucketStart(label, granularity);
      if (!key) return;
      if (!byKey.has(key)) byKey.set(key, []);
      byKey.get(key).push(position);
    });
    if (!byKey.size) return model;
    const keys = Array.from(byKey.keys()).sort();
    const buckets = keys.map((key) => ({ key, positions: byKey.get(key) }));
    const rolled = Object.assign({}, model, {
      labels: keys,
      datasets: datasets.map((dataset) => {
        if (!isObject(dataset)) return dataset;
        const isRate = dataset.valueType === 'rate';
        const mode = isRate ? 'average' : dataset.rollupMode || definition.rollupMode || 'sum';
        const data = listOf(dataset.data);
        const ratio = isRate && Array.isArray(dataset.ratioNumerators) && Array.isArray(dataset.ratioDenominators);
        const copy = Object.assign({}, dataset, {
          data: buckets.map((bucket) =>
            ratio
              ? rollupRatio(dataset.ratioNumerators, dataset.ratioDenominators, bucket.positions)
              : rollupValues(bucket.positions.map((position) => data[position]), mode),
          ),
        });
        if (Array.isArray(dataset.inferred)) copy.inferred = rollupInferred(dataset.inferred, buckets, granularity);
        return copy;
      }),
    });
    if (Array.isArray(model.missingDays)) rolled.missingDays = sumPerBucket(model.missingDays, buckets);
    if (Array.isArray(model.expectedDays)) rolled.expectedDays = sumPerBucket(model.expectedDays, buckets);
    for (const name of TOOLTIP_KEYS) {
      if (isObject(model[name])) rolled[name] = rollupTooltip(model[name], labels, buckets, granularity);
    }
    return rolled;
  }

  // ---------------------------------------------------------------------------
  // The pipeline.

  function findDefinition(id) {
    const key = String(id);
    if (hasOwn(BY_ID, key)) return BY_ID[key];
    if (hasOwn(AGENT_BY_ID, key)) return AGENT_BY_ID[key];
    return null;
  }

  function pagePayloadFilter() {
    const filter = root.TarnDashboardFilters;
    return filter && typeof filter.apply === 'function' ? filter : null;
  }

  function model(id, payload) {
    const definition = findDefinition(id);
    if (!definition) throw new Error(`Unknown chart: ${id}`);
    const filter = pagePayloadFilter();
    const filtered = filter ? filter.apply(id, payload) : payload;
    let chart = definition.adapter(filtered || {});
    if (isCalendarSeries(definition.id, chart)) {
      chart = steamDashboardCalendar(chart, {
        capToLastCompleteDay: LAST_COMPLETE_DAY_ENDPOINTS.has(definition.endpoint),
      });
    }
    return rollupDashboardModel(chart, definition);
  }

  // ---------------------------------------------------------------------------
  // Card management of the dashboard page. Without a page there is nothing
  // to manage, so these return at once.

  function hasPage() {
    return typeof document !== 'undefined' && document && typeof document.querySelectorAll === 'function';
  }

  function chartType(id) {
    const definition = findDefinition(id);
    return definition ? definition.defaultType : 'bar';
  }

  function ensureCards() {
    if (!hasPage()) return [];
    return Array.from(document.querySelectorAll('[data-tarn-chart-card]'));
  }

  async function load() {
    return ensureCards();
  }

  function rerender() {
    return ensureCards().length;
  }

  async function refreshTimelineEvents() {
    return ensureCards().length;
  }

  root.TarnDashboardChartCards = Object.freeze({
    definitions: DEFINITIONS,
    agentDefinitions: ALL_DEFINITIONS,
    byId: BY_ID,
    model,
    ensureCards,
    load,
    rerender,
    refreshTimelineEvents,
    chartType,
  });
})(window);
