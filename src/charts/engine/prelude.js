// The chart prelude: the few browser globals that the chart scripts consult,
// answered from the run's options (the global text tarnOptionsJSON). It
// defines exactly these globals and nothing else.
var tarnOptions = JSON.parse(tarnOptionsJSON);

// A property of window and a global of the same name are one and the same.
var window = this;

var document = {
  documentElement: {},
  getElementById: function (id) {
    if (id === "startDate") return { value: tarnOptions.from };
    if (id === "endDate") return { value: tarnOptions.to };
    return null;
  },
};

// Every style lookup falls back to the scripts' built-in colours.
function getComputedStyle() {
  return {
    getPropertyValue: function () {
      return "";
    },
  };
}

function getPanelGranularity() {
  return tarnOptions.granularity || "day";
}

// Settings are not per card: any card that asks for a key gets its value.
function wishlistBentoGetCardSettingValue(id, key) {
  var settings = tarnOptions.settings;
  if (settings === null || typeof settings !== "object") return undefined;
  return Object.prototype.hasOwnProperty.call(settings, key) ? settings[key] : undefined;
}
