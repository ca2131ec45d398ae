// Shared chart helpers of the dashboard: compact axis numbers, date-axis tick
// spacing, the social channel palette and the chart theme.
(function installTarnChartUtils(root) {
  'use strict';

  const SOCIAL_CHANNELS = Object.freeze({
    x: Object.freeze({ key: 'x', label: 'X', cssVar: '--social-channel-x', fallback: '#38bdf8' }),
    youtube: Object.freeze({ key: 'youtube', label: 'YouTube', cssVar: '--social-channel-youtube', fallback: '#fb7185' }),
    tiktok: Object.freeze({ key: 'tiktok', label: 'TikTok', cssVar: '--social-channel-tiktok', fallback: '#a78bfa' }),
    instagram: Object.freeze({ key: 'instagram', label: 'Instagram', cssVar: '--social-channel-instagram', fallback: '#e879f9' }),
    facebook: Object.freeze({ key: 'facebook', label: 'Facebook', cssVar: '--social-channel-facebook', fallback: '#818cf8' }),
    steam: Object.freeze({ key: 'steam', label: 'Steam', cssVar: '--social-channel-steam', fallback: '#8ba7c0' }),
    reddit: Object.freeze({ key: 'reddit', label: 'Reddit', cssVar: '--social-channel-reddit', fallback: '#ff7a3d' }),
    website: Object.freeze({ key: 'website', label: 'Website', cssVar: '--social-channel-website', fallback: '#a3e635' }),
    physical_magazine: Object.freeze({
      key: 'physical_magazine',
      label: 'Physical magazine',
      cssVar: '--social-channel-physical-magazine',
      fallback: '#facc15',
    }),
    other: Object.freeze({ key: 'other', label: 'Other', cssVar: '--social-channel-other', fallback: '#a78bfa' }),
  });

  // Names the service has used for a channel over time.
  const CHANNEL_ALIASES = Object.freeze({
    twitter: 'x',
    twitter_nitter_rss: 'x',
    twitter_x_api: 'x',
    twitter_x: 'x',
    x_twitter: 'x',
    steam_community_news: 'steam',
    steam_news: 'steam',
  });

  const COMPACT_UNITS = Object.freeze([
    { suffix: 'Q', value: 1e15 },
    { suffix: 'T', value: 1e12 },
    { suffix: 'B', value: 1e9 },
    { suffix: 'M', value: 1e6 },
    { suffix: 'K', value: 1e3 },
  ]);

  const MINUS_SIGN = '\u2212';

  function hasOwn(object, key) {
    return Object.prototype.hasOwnProperty.call(object, key);
  }

  function isPlainObject(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function deepMerge(target, source) {
    const result = Object.assign({}, target);
    if (!isPlainObject(source)) return result;
    for (const key of Object.keys(source)) {
      const value = source[key];
      if (isPlainObject(value) && typeof result[key] === 'object') {
        result[key] = deepMerge(result[key] || {}, value);
      } else {
        result[key] = value;
      }
    }
    return result;
  }

  function dashboardTickIndices(count, width) {
    const total = Math.max(0, Math.floor(Number(count)) || 0);
    const slots = Math.min(6, Math.max(2, Math.floor(Number(width) / 70) || 0));
    const step = Math.max(1, Math.ceil(total / slots));
    const indices = [];
    const shown = Math.ceil(total / step);
    for (let i = 0; i < shown; i += 1) indices.push(i * step);
    return indices;
  }

  function stripTrailingZeros(text) {
    return text.indexOf('.') >= 0 ? text.replace(/\.?0+$/, '') : text;
  }

  function fixedForScale(scaled) {
    const digits = scaled >= 100 ? 0 : scaled >= 10 ? 1 : 2;
    return stripTrailingZeros(scaled.toFixed(digits));
  }

  function formatCompactAxisNumber(value) {
    const number = Number(value);
    if (!Number.isFinite(number)) return '';
    if (number === 0) return '0';
    const sign = number < 0 ? MINUS_SIGN : '';
    const magnitude = Math.abs(number);
    let index = COMPACT_UNITS.findIndex((unit) => magnitude >= unit.value);
    if (index < 0) return sign + String(magnitude);
    let fixed = fixedForScale(magnitude / COMPACT_UNITS[index].value);
    // Rounding can carry into the next unit: 999999 reads 1M, not 1000K.
    while (Number(fixed) >= 1000 && index > 0) {
      index -= 1;
      fixed = fixedForScale(magnitude / COMPACT_UNITS[index].value);
    }
    return sign + fixed + COMPACT_UNITS[index].suffix;
  }

  function channelText(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  function normalizeSocialChannel(value) {
    const key = channelText(value).trim().toLowerCase().replace(/[\s-]+/g, '_');
    if (hasOwn(CHANNEL_ALIASES, key)) return CHANNEL_ALIASES[key];
    if (hasOwn(SOCIAL_CHANNELS, key)) return key;
    return 'other';
  }

  function cssVariable(name) {
    if (typeof getComputedStyle !== 'function' || typeof document === 'undefined' || !document) return '';
    try {
      const style = getComputedStyle(document.documentElement);
      if (!style || typeof style.getPropertyValue !== 'function') return '';
      return String(style.getPropertyValue(name) || '').trim();
    } catch (error) {
      return '';
    }
  }

  function socialChannelColor(value) {
    const channel = SOCIAL_CHANNELS[normalizeSocialChannel(value)] || SOCIAL_CHANNELS.other;
    return cssVariable(channel.cssVar) || channel.fallback;
  }

  function socialChannelLabel(value) {
    const key = normalizeSocialChannel(value);
    if (key !== 'other') return SOCIAL_CHANNELS[key].label;
    const text = channelText(value).trim();
    if (!text) return 'Other';
    return text.charAt(0).toUpperCase() + text.slice(1).replace(/[_-]+/g, ' ');
  }

  const DARK_THEME = Object.freeze({
    text: '#e5e7eb',
    muted: '#94a3b8',
    grid: 'rgba(148,163,184,.16)',
    border: 'rgba(148,163,184,.28)',
    tooltipBackground: '#0f172a',
    tooltipText: '#f8fafc',
  });

  const LIGHT_THEME = Object.freeze({
    text: '#1f2937',
    muted: '#64748b',
    grid: 'rgba(100,116,139,.16)',
    border: 'rgba(100,116,139,.3)',
    tooltipBackground: '#ffffff',
    tooltipText: '#0f172a',
  });

  function pageThemeName() {
    const element = typeof document !== 'undefined' && document ? document.documentElement : null;
    if (!element || typeof element.getAttribute !== 'function') return 'dark';
    return element.getAttribute('data-theme') === 'light' ? 'light' : 'dark';
  }

  function getChartTheme() {
    const fallback = pageThemeName() === 'light' ? LIGHT_THEME : DARK_THEME;
    return {
      text: cssVariable('--chart-text') || fallback.text,
      muted: cssVariable('--chart-muted') || fallback.muted,
      grid: cssVariable('--chart-grid') || fallback.grid,
      border: cssVariable('--chart-border') || fallback.border,
      tooltipBackground: cssVariable('--chart-tooltip-bg') || fallback.tooltipBackground,
      tooltipText: cssVariable('--chart-tooltip-text') || fallback.tooltipText,
    };
  }

  function getChartOptions(overrides) {
    const theme = getChartTheme();
    const base = {
      responsive: true,
      maintainAspectRatio: false,
      animation: false,
      plugins: {
        legend: { labels: { color: theme.text } },
        tooltip: { backgroundColor: theme.tooltipBackground, titleColor: theme.tooltipText, bodyColor: theme.tooltipText },
      },
      scales: {
        x: { ticks: { color: theme.muted }, grid: { color: theme.grid }, border: { color: theme.border } },
        y: {
          ticks: { color: theme.muted, callback: formatCompactAxisNumber },
          grid: { color: theme.grid },
          border: { color: theme.border },
        },
      },
    };
    return deepMerge(base, overrides || {});
  }

  root.TarnChartUtils = Object.freeze({
    deepMerge,
    dashboardTickIndices,
    formatCompactAxisNumber,
    getChartTheme,
    getChartOptions,
    normalizeSocialChannel,
    socialChannelColor,
    socialChannelLabel,
  });
})(window);
