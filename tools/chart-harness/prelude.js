// Stand-ins for the browser objects that the chart scripts consult; the
// program's script host defines the same globals before running the scripts.
var tarnOptions = JSON.parse(tarnOptionsJSON);
var window = this;
var document = {
  documentElement: {},
  getElementById: function (id) {
    if (id === 'startDate') return { value: tarnOptions.from };
    if (id === 'endDate') return { value: tarnOptions.to };
    return null;
  },
};
function getComputedStyle() {
  return {
    getPropertyValue: function () {
      return '';
    },
  };
}
function getPanelGranularity() {
  return tarnOptions.granularity || 'day';
}
function wishlistBentoGetCardSettingValue(id, key) {
  var settings = tarnOptions.settings || {};
  return Object.prototype.hasOwnProperty.call(settings, key) ? settings[key] : undefined;
}
