#include "lib/metrics/dashboard.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "lib/view/escape.h"

namespace metrics {
namespace {

// Markers of the form @name@ stand for the settings.
constexpr std::string_view kPage = R"html(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="robots" content="noindex, nofollow">
<meta name="color-scheme" content="light dark">
<link rel="icon" href="data:,">
<title>@title@ · Управление</title>
<style>
:root {
  --bg: #f6f6f3;
  --surface: #ffffff;
  --text: #1d2127;
  --muted: #5d6570;
  --border: #e2e2dc;
  --grid: #ecece6;
  --accent: #5a3fd6;
  --accent-strong: #4329b8;
  --accent-soft: #ece8fd;
  --second: #0b8a7a;
  --third: #b86e00;
  --danger: #c0342b;
  --danger-soft: #fdecea;
  --shadow: 0 1px 2px rgba(20, 20, 30, 0.05), 0 6px 20px rgba(20, 20, 30, 0.06);
  --radius: 14px;
  --font: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, "Noto Sans", "Liberation Sans",
    sans-serif;
  color-scheme: light;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #111318;
    --surface: #191c23;
    --text: #e4e6eb;
    --muted: #9aa2ad;
    --border: #2a2f3a;
    --grid: #232832;
    --accent: #a99bff;
    --accent-strong: #c4baff;
    --accent-soft: #262345;
    --second: #3fd0b6;
    --third: #f5b942;
    --danger: #ff7b72;
    --danger-soft: #3a1f1f;
    --shadow: 0 1px 2px rgba(0, 0, 0, 0.4), 0 8px 24px rgba(0, 0, 0, 0.25);
    color-scheme: dark;
  }
}
*, *::before, *::after { box-sizing: border-box; }
[hidden] { display: none !important; }
body {
  margin: 0;
  min-height: 100vh;
  display: flex;
  flex-direction: column;
  background: var(--bg);
  color: var(--text);
  font-family: var(--font);
  font-size: 1rem;
  line-height: 1.6;
  -webkit-font-smoothing: antialiased;
}
a { color: var(--accent); text-underline-offset: 0.18em; }
a:hover { color: var(--accent-strong); }
:focus-visible { outline: 3px solid var(--accent); outline-offset: 2px; border-radius: 4px; }
.wrap { width: 100%; max-width: 1200px; margin: 0 auto; padding: 0 20px; }
.site-header { background: var(--surface); border-bottom: 1px solid var(--border); }
.site-header__inner {
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 16px;
  min-height: 72px;
  flex-wrap: wrap;
  padding-top: 10px;
  padding-bottom: 10px;
}
.brand { display: inline-flex; align-items: center; gap: 12px; }
.brand__logo { flex: none; width: 40px; height: 40px; color: var(--accent); }
.brand__text { display: flex; flex-direction: column; line-height: 1.2; }
.brand__name { font-size: 1.3rem; font-weight: 750; letter-spacing: -0.01em; }
.brand__tagline { color: var(--muted); font-size: 0.85rem; }
.site-nav { display: flex; flex-wrap: wrap; gap: 4px; }
.site-nav a, .site-nav span {
  padding: 6px 12px;
  border-radius: 999px;
  color: var(--muted);
  font-weight: 550;
  text-decoration: none;
}
.site-nav a:hover, .site-nav .is-current { background: var(--accent-soft); color: var(--accent-strong); }
.site-main { flex: 1 0 auto; padding-top: 28px; padding-bottom: 56px; }
.toolbar {
  display: flex;
  flex-wrap: wrap;
  align-items: baseline;
  justify-content: space-between;
  gap: 8px 20px;
  margin-bottom: 20px;
}
.page-title { margin: 0; font-size: clamp(1.5rem, 1.2rem + 1vw, 2rem); line-height: 1.2; font-weight: 780; letter-spacing: -0.02em; }
.status { margin: 0; color: var(--muted); font-size: 0.9rem; font-variant-numeric: tabular-nums; }
.status::before {
  content: "";
  display: inline-block;
  width: 8px;
  height: 8px;
  margin-right: 8px;
  border-radius: 50%;
  background: var(--muted);
  vertical-align: 1px;
}
.status.is-live::before { background: var(--second); }
.status.is-failing::before { background: var(--danger); }
.alert, .note {
  margin: 0 0 20px;
  padding: 12px 16px;
  border-radius: 10px;
  font-weight: 600;
}
.alert { border: 1px solid var(--danger); background: var(--danger-soft); color: var(--danger); }
.note { border: 1px solid var(--border); background: var(--surface); color: var(--muted); }
.stats {
  display: grid;
  grid-template-columns: repeat(2, minmax(0, 1fr));
  gap: 12px;
  margin: 0 0 24px;
}
@media (min-width: 900px) { .stats { grid-template-columns: repeat(4, minmax(0, 1fr)); } }
.stat {
  margin: 0;
  padding: 14px 16px;
  background: var(--surface);
  border: 1px solid var(--border);
  border-radius: var(--radius);
}
.stat dt {
  color: var(--muted);
  font-size: 0.75rem;
  font-weight: 700;
  letter-spacing: 0.08em;
  text-transform: uppercase;
}
.stat dd { margin: 4px 0 0; font-size: 1.35rem; font-weight: 700; font-variant-numeric: tabular-nums; }
.stat small { color: var(--muted); font-size: 0.85rem; font-weight: 550; white-space: nowrap; }
.charts { display: grid; grid-template-columns: minmax(0, 1fr); gap: 20px; }
@media (min-width: 900px) { .charts { grid-template-columns: repeat(2, minmax(0, 1fr)); } }
.panel {
  margin: 0;
  padding: 16px 18px 12px;
  background: var(--surface);
  border: 1px solid var(--border);
  border-radius: var(--radius);
  box-shadow: var(--shadow);
  min-width: 0;
}
.panel__title {
  margin: 0 0 8px;
  color: var(--muted);
  font-size: 0.78rem;
  font-weight: 700;
  letter-spacing: 0.1em;
  text-transform: uppercase;
}
.chart__box { position: relative; height: 240px; }
</style>
</head>
<body>
<header class="site-header">
  <div class="wrap site-header__inner">
    <span class="brand">
      <svg class="brand__logo" viewBox="0 0 40 40" aria-hidden="true">
        <rect x="1" y="1" width="38" height="38" rx="10" fill="currentColor" opacity="0.14"/>
        <polyline points="8,27 15,19 21,23 32,11" fill="none" stroke="currentColor" stroke-width="3"
          stroke-linecap="round" stroke-linejoin="round"/>
      </svg>
      <span class="brand__text">
        <span class="brand__name">Управление</span>
        <span class="brand__tagline">процесс и сервер</span>
      </span>
    </span>
    <nav class="site-nav" aria-label="Разделы управления">@links@<span class="is-current" aria-current="page">@title@</span></nav>
  </div>
</header>
<main class="wrap site-main">
  <div class="toolbar">
    <h1 class="page-title">@title@</h1>
    <p class="status" id="status" role="status">Загрузка данных…</p>
  </div>
  <p class="alert" id="failure" role="alert" hidden></p>
  <p class="note" id="no-charts" hidden>Графики недоступны: скрипт графиков не загрузился. Числа ниже обновляются как обычно.</p>
  <noscript><p class="note">Для живых данных на этой странице нужен JavaScript.</p></noscript>
  <dl class="stats" aria-label="Текущие значения">
    <div class="stat"><dt>ЦП процесса</dt><dd id="pid-cpu">—</dd></div>
    <div class="stat"><dt>ЦП сервера</dt><dd id="os-cpu">—</dd></div>
    <div class="stat"><dt>Память процесса</dt><dd id="pid-ram">—</dd></div>
    <div class="stat"><dt>Память сервера</dt><dd id="os-ram">—</dd></div>
    <div class="stat"><dt>Нагрузка, 1 мин</dt><dd id="load-avg">—</dd></div>
    <div class="stat"><dt>Соединения процесса</dt><dd id="pid-conns">—</dd></div>
    <div class="stat"><dt>Соединения сервера</dt><dd id="os-conns">—</dd></div>
    <div class="stat"><dt>Время опроса</dt><dd id="poll-ms">—</dd></div>
  </dl>
  <div class="charts" id="charts">
    <figure class="panel"><figcaption class="panel__title">Процессор, %</figcaption>
      <div class="chart__box"><canvas id="chart-cpu" role="img" aria-label="График загрузки процессора"></canvas></div></figure>
    <figure class="panel"><figcaption class="panel__title">Память, МБ</figcaption>
      <div class="chart__box"><canvas id="chart-ram" role="img" aria-label="График занятой памяти"></canvas></div></figure>
    <figure class="panel"><figcaption class="panel__title">Время опроса, мс</figcaption>
      <div class="chart__box"><canvas id="chart-poll" role="img" aria-label="График времени опроса"></canvas></div></figure>
    <figure class="panel"><figcaption class="panel__title">Открытые TCP-соединения</figcaption>
      <div class="chart__box"><canvas id="chart-conns" role="img" aria-label="График открытых соединений"></canvas></div></figure>
  </div>
</main>
<script src="@chart_script@"></script>
<script>
"use strict";
(() => {
  const DELAY_MS = @delay_ms@;
  const POINTS = 60;
  const MB = 1024 * 1024;
  const number = (digits) => new Intl.NumberFormat("ru-RU", {maximumFractionDigits: digits, minimumFractionDigits: digits});
  const fixed1 = number(1), fixed2 = number(2), whole = number(0);
  const $ = (id) => document.getElementById(id);
  const clock = () => new Date().toLocaleTimeString("ru-RU");
  const bytes = (n) => n >= 1024 * MB ? fixed1.format(n / 1024 / MB) + " ГБ" : fixed1.format(n / MB) + " МБ";

  // Each chart's lines: label, value of a sample, colour variable, axis. A
  // second axis on the right keeps a small process line readable beside the host's.
  const CHARTS = {
    "chart-cpu": {series: [
      {label: "Процесс", value: (s) => s.pid.cpu, color: "--accent"},
      {label: "Сервер", value: (s) => s.os.cpu, color: "--second"}]},
    "chart-ram": {axes: {y: "процесс", y1: "сервер"}, series: [
      {label: "Процесс", value: (s) => s.pid.ram / MB, color: "--accent", axis: "y"},
      {label: "Сервер, занято", value: (s) => s.os.ram / MB, color: "--second", axis: "y1"}]},
    "chart-poll": {series: [
      {label: "Запрос данных", value: (s, ms) => ms, color: "--third"}]},
    "chart-conns": {whole: true, axes: {y: "процесс", y1: "сервер"}, series: [
      {label: "Процесс", value: (s) => s.pid.conns, color: "--accent", axis: "y"},
      {label: "Сервер", value: (s) => s.os.conns, color: "--second", axis: "y1"}]},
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

  function theme(chart) {
    chart.data.datasets.forEach((set) => {
      set.borderColor = color(set.colorVar);
      set.backgroundColor = color(set.colorVar);
    });
    for (const scale of Object.values(chart.options.scales)) {
      scale.grid.color = color("--grid");
      scale.ticks.color = color("--muted");
      scale.title.color = color("--muted");
    }
    chart.options.plugins.legend.labels.color = color("--text");
  }

  if (typeof Chart === "undefined") {
    $("charts").hidden = true;
    $("no-charts").hidden = false;
  } else {
    Chart.defaults.font.family = color("--font");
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
    $("os-ram").innerHTML = "";
    $("os-ram").append(bytes(s.os.ram), Object.assign(document.createElement("small"), {textContent: " из " + bytes(s.os.total_ram)}));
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
</script>
</body>
</html>
)html";

std::string Escaped(std::string_view text) {
  std::string out;
  view::escape::Html(out, text);
  return out;
}

}  // namespace

std::string DashboardHtml(const PageSettings& settings) {
  std::string links;
  for (const PageLink& link : settings.links) {
    links += "<a href=\"" + Escaped(link.href) + "\">" + Escaped(link.text) + "</a>";
  }
  // The page asks again this long after each answer, so that a fresh sample
  // is usually there.
  const auto delay = std::max<std::chrono::milliseconds::rep>(settings.period.count() - 200, 100);
  const std::pair<std::string_view, std::string> values[] = {
      {"@title@", Escaped(settings.title)},
      {"@links@", links},
      {"@chart_script@", Escaped(settings.chart_script)},
      {"@delay_ms@", std::to_string(delay)},
  };

  std::string page;
  page.reserve(kPage.size() + 512);
  std::string_view rest = kPage;
  while (!rest.empty()) {
    size_t at = rest.find('@');
    page += rest.substr(0, at);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at);
    bool replaced = false;
    for (const auto& [marker, value] : values) {
      if (rest.starts_with(marker)) {
        page += value;
        rest.remove_prefix(marker.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      page += '@';
      rest.remove_prefix(1);
    }
  }
  return page;
}

}  // namespace metrics
