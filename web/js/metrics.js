// The metrics dashboard: asks its own address for the latest sample as JSON,
// shows the numbers and adds a point to every chart, then asks again a while
// after each answer (the page's data-poll-delay-ms). Without the chart script
// the numbers still come; a failed request leaves a gap and polling goes on.
"use strict";
(() => {
  const $ = (id) => document.getElementById(id);
  // A page without the delay would otherwise ask without pause.
  const DELAY_MS = Number($("stats").dataset.pollDelayMs) || 2800;
  const POINTS = 60;
  const MB = 1024 * 1024;
  const number = (digits) => new Intl.NumberFormat("ru-RU", {maximumFractionDigits: digits, minimumFractionDigits: digits});
  const fixed1 = number(1), fixed2 = number(2), whole = number(0);
  const clock = () => new Date().toLocaleTimeString("ru-RU");
  const bytes = (n) => n >= 1024 * MB ? fixed1.format(n / 1024 / MB) + " ГБ" : fixed1.format(n / MB) + " МБ";

  // Each chart's lines: label, value of a sample, colour variable, axis. A
  // second axis on the right keeps a small process line readable beside the host's.
  const CHARTS = {
    "chart-cpu": {series: [
      {label: "Процесс", value: (s) => s.pid.cpu, color: "--ac"},
      {label: "Сервер", value: (s) => s.os.cpu, color: "--l2"}]},
    "chart-ram": {axes: {y: "процесс", y1: "сервер"}, series: [
      {label: "Процесс", value: (s) => s.pid.ram / MB, color: "--ac", axis: "y"},
      {label: "Сервер, занято", value: (s) => s.os.ram / MB, color: "--l2", axis: "y1"}]},
    "chart-poll": {series: [
      {label: "Запрос данных", value: (s, ms) => ms, color: "--l3"}]},
    "chart-conns": {whole: true, axes: {y: "процесс", y1: "сервер"}, series: [
      {label: "Процесс", value: (s) => s.pid.conns, color: "--ac", axis: "y"},
      {label: "Сервер", value: (s) => s.os.conns, color: "--l2", axis: "y1"}]},
  };

  const labels = [];
  const values = Object.fromEntries(Object.entries(CHARTS).map(([id, c]) => [id, c.series.map(() => [])]));
  const charts = [];
  const color = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim();

  function scales(setup) {
    const axis = (position, title) => ({
      position, beginAtZero: true, grid: {drawOnChartArea: position === "left"},
      ticks: {precision: setup.whole ? 0 : undefined},
      title: {display: Boolean(title), text: title || ""},
    });
    const result = {x: {ticks: {maxTicksLimit: 6, maxRotation: 0}, grid: {display: false}}};
    result.y = axis("left", setup.axes && setup.axes.y);
    if (setup.axes && setup.axes.y1) result.y1 = axis("right", setup.axes.y1);
    return result;
  }

  // Colours come from the style sheet, so both schemes are set in one place.
  function theme(chart) {
    chart.data.datasets.forEach((set) => {
      set.borderColor = color(set.colorVar);
      set.backgroundColor = color(set.colorVar);
    });
    for (const scale of Object.values(chart.options.scales)) {
      scale.grid.color = color("--lg");
      scale.ticks.color = color("--mu");
      scale.title.color = color("--mu");
    }
    chart.options.plugins.legend.labels.color = color("--tx");
  }

  if (typeof Chart === "undefined") {
    $("charts").hidden = true;
    $("no-charts").hidden = false;
  } else {
    Chart.defaults.font.family = color("--f");
    for (const [id, setup] of Object.entries(CHARTS)) {
      const chart = new Chart($(id), {
        type: "line",
        data: {
          labels,
          datasets: setup.series.map((line, i) => ({
            label: line.label, colorVar: line.color, yAxisID: line.axis || "y", data: values[id][i],
            borderWidth: 2, pointHitRadius: 8, cubicInterpolationMode: "monotone", spanGaps: false,
            // A lone point has no line to show it.
            pointRadius: (ctx) => ctx.dataset.data.length < 2 ? 3 : 0,
          })),
        },
        options: {
          locale: "ru-RU",
          responsive: true,
          maintainAspectRatio: false,
          animation: false,
          interaction: {mode: "index", intersect: false},
          scales: scales(setup),
          plugins: {legend: {labels: {boxWidth: 12, boxHeight: 2}}},
        },
      });
      theme(chart);
      chart.update("none");
      charts.push(chart);
    }
    matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
      charts.forEach((chart) => { theme(chart); chart.update("none"); });
    });
  }

  // One point per poll; a failed poll leaves a gap in every line.
  function addPoint(sample, ms) {
    labels.push(clock());
    for (const [id, setup] of Object.entries(CHARTS)) {
      setup.series.forEach((line, i) => values[id][i].push(sample ? line.value(sample, ms) : null));
    }
    if (labels.length > POINTS) {
      labels.shift();
      Object.values(values).forEach((lists) => lists.forEach((list) => list.shift()));
    }
    charts.forEach((chart) => chart.update("none"));
  }

  function showNumbers(s, ms) {
    $("pid-cpu").textContent = fixed2.format(s.pid.cpu) + " %";
    $("os-cpu").textContent = fixed1.format(s.os.cpu) + " %";
    $("pid-ram").textContent = bytes(s.pid.ram);
    $("os-ram").replaceChildren(bytes(s.os.ram),
      Object.assign(document.createElement("small"), {textContent: " из " + bytes(s.os.total_ram)}));
    $("load-avg").textContent = fixed2.format(s.os.load_avg);
    $("pid-conns").textContent = whole.format(s.pid.conns);
    $("os-conns").textContent = whole.format(s.os.conns);
    $("poll-ms").textContent = fixed1.format(ms) + " мс";
  }

  function setStatus(text, state) {
    $("status").textContent = text;
    $("status").className = "status " + state;
  }

  async function poll() {
    const started = performance.now();
    try {
      const response = await fetch(location.href, {headers: {Accept: "application/json"}, cache: "no-store"});
      if (!response.ok) throw new Error("сервер ответил " + response.status);
      const sample = await response.json();
      const ms = performance.now() - started;
      showNumbers(sample, ms);
      addPoint(sample, ms);
      $("failure").hidden = true;
      setStatus("Обновлено в " + clock(), "is-live");
    } catch (error) {
      addPoint(null, null);
      const reason = error instanceof TypeError ? "нет связи с сервером" : error.message;
      $("failure").textContent = "Не удалось получить данные в " + clock() + ": " + reason +
        ". Показаны последние полученные значения; страница продолжает попытки.";
      $("failure").hidden = false;
      setStatus("Нет свежих данных", "is-failing");
    } finally {
      setTimeout(poll, DELAY_MS);
    }
  }
  poll();
})();
