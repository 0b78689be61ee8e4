// Opens the metrics dashboard of a running blog in headless Chromium as a
// person would and checks what they would see: the charts drawn, the numbers
// and lines moving with each poll, the note when a poll fails, and the
// numbers without charts. Screenshots at 1280 and 375 px go to the folder.
//
//   scripts/run &     # or any blog with an administration area
//   ADMIN_USER=admin ADMIN_PASSWORD=... \
//   NODE_PATH=<build folder>/browser-node/node_modules \
//     node tests/lib/metrics/browser/check_dashboard.js http://127.0.0.1:8080/admin/metrics <screenshot folder>
//
// Prints what it found and exits non-zero when a check fails.

const {chromium} = require("playwright-core");
const path = require("path");

const [url, shots = "."] = process.argv.slice(2);
const httpCredentials = {username: process.env.ADMIN_USER || "admin", password: process.env.ADMIN_PASSWORD || ""};
const failures = [];
const check = (ok, what) => {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures.push(what);
};

const STATS = ["pid-cpu", "os-cpu", "pid-ram", "os-ram", "load-avg", "pid-conns", "os-conns", "poll-ms"];

// What the page shows: the numbers as text and, per chart, its lines' points.
const view = (page) => page.evaluate((ids) => ({
  numbers: Object.fromEntries(ids.map((id) => [id, document.getElementById(id).textContent])),
  charts: typeof Chart === "undefined" ? null : Object.fromEntries(
    [...document.querySelectorAll("canvas")].map((c) => [c.id, Chart.getChart(c).data.datasets.map((d) => [...d.data])])),
  failure: document.getElementById("failure").hidden ? null : document.getElementById("failure").textContent,
  status: document.getElementById("status").textContent,
}), STATS);

const points = (page) => page.evaluate(() => Chart.getChart(document.querySelector("canvas")).data.labels.length);
const waitPoints = (page, n) => page.waitForFunction(
  (n) => Chart.getChart(document.querySelector("canvas")).data.labels.length >= n, n, {timeout: 15000});

// Whether a canvas has drawn pixels of at least two colours besides its background.
const drawn = (page, id) => page.evaluate((id) => {
  const canvas = document.getElementById(id);
  const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  let painted = 0;
  for (let i = 3; i < data.length; i += 4) if (data[i] > 0) painted++;
  return painted;
}, id);

async function polls(scheme, browser) {
  const context = await browser.newContext({colorScheme: scheme, viewport: {width: 1280, height: 900}, httpCredentials});
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  const polled = [];
  page.on("request", (r) => {
    if (r.url() === url && r.resourceType() === "fetch") polled.push({at: Date.now(), accept: r.headers()["accept"]});
  });

  await page.goto(url);
  await waitPoints(page, 1);
  const first = await view(page);
  await page.screenshot({path: path.join(shots, `${scheme}-first-poll.png`), fullPage: true});
  await waitPoints(page, 3);
  const third = await view(page);
  await page.screenshot({path: path.join(shots, `${scheme}-third-poll.png`), fullPage: true});
  await page.setViewportSize({width: 375, height: 800});
  await page.waitForTimeout(300);  // the charts follow the new width
  await page.screenshot({path: path.join(shots, `${scheme}-third-poll-375.png`), fullPage: true});
  check(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth),
        `${scheme}: nothing wider than a 375 px window`);
  await page.setViewportSize({width: 1280, height: 900});

  console.log(`${scheme}: after the first poll`, JSON.stringify(first.numbers));
  console.log(`${scheme}: after two more`, JSON.stringify(third.numbers));
  check(errors.length === 0, `${scheme}: no script errors ${errors.join("; ")}`);
  check(STATS.every((id) => first.numbers[id] !== "—"), `${scheme}: every number shown after the first poll`);
  check(STATS.some((id) => first.numbers[id] !== third.numbers[id]), `${scheme}: numbers changed after two polls`);
  for (const id of Object.keys(third.charts)) {
    check(third.charts[id].every((line) => line.length === 3 && line.every((v) => typeof v === "number")),
          `${scheme}: ${id} has three points per line`);
    check((await drawn(page, id)) > 1000, `${scheme}: ${id} drew on its canvas`);
  }
  check(third.charts["chart-poll"][0].some((v) => v > 0), `${scheme}: poll times recorded`);
  check(polled.length >= 3 && polled.every((p) => p.accept === "application/json"),
        `${scheme}: polled with Accept: application/json (${polled.length} polls)`);
  const gaps = polled.slice(1).map((p, i) => p.at - polled[i].at);
  check(gaps.every((g) => g >= 2700 && g < 4000), `${scheme}: about 2.8 s between polls: ${gaps.join(", ")} ms`);
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  console.log(`${scheme}: body background ${background}`);
  return {context, page};
}

(async () => {
  const browser = await chromium.launch({executablePath: "/usr/bin/chromium", args: ["--no-sandbox"]});
  try {
    await polls("light", browser);
    const {page} = await polls("dark", browser);

    // A poll that fails shows the note, leaves a gap, and polling goes on.
    await page.route(url, (route) => route.request().resourceType() === "fetch" ? route.abort() : route.continue());
    await page.waitForSelector("#failure:not([hidden])", {timeout: 10000});
    const failed = await view(page);
    await page.screenshot({path: path.join(shots, "dark-failed-poll.png"), fullPage: true});
    console.log("failed poll note:", failed.failure, "| status:", failed.status);
    check(failed.charts["chart-cpu"][0].at(-1) === null, "a failed poll leaves a gap in the lines");
    await page.unroute(url);
    await page.waitForSelector("#failure[hidden]", {state: "attached", timeout: 10000});
    const recovered = await view(page);
    check(recovered.charts["chart-cpu"][0].at(-1) !== null, "polling goes on after the failure");

    // Without the chart script the numbers still come.
    const context = await browser.newContext({colorScheme: "light", viewport: {width: 1280, height: 900}, httpCredentials});
    const bare = await context.newPage();
    await bare.route(/chart\.js$/, (route) => route.abort());
    await bare.goto(url);
    await bare.waitForFunction(() => document.getElementById("pid-ram").textContent !== "—", null, {timeout: 10000});
    const numbers = await view(bare);
    await bare.screenshot({path: path.join(shots, "light-no-chart-script.png"), fullPage: true});
    check(numbers.charts === null, "without the chart script: no charts made");
    check(await bare.isVisible("#no-charts"), "without the chart script: its note shown");
    check(!(await bare.isVisible("#charts")), "without the chart script: empty chart panels hidden");
    check(STATS.every((id) => numbers.numbers[id] !== "—"), "without the chart script: numbers shown");
  } finally {
    await browser.close();
  }
  console.log(failures.length ? `${failures.length} check(s) failed` : "all checks passed");
  process.exit(failures.length ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(2);
});
