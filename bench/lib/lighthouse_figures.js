// One row of figures from Lighthouse JSON reports of the same page: the
// median over the reports of the performance score, LCP, TBT and the
// weight, and the "properly size images" audit and the pictures loaded of
// the report with the median score.
//   node lighthouse_figures.js LABEL REPORT.json...
"use strict";
const path = require("path");

const [label, ...files] = process.argv.slice(2);
const reports = files.map((file) => require(path.resolve(file)));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => (bytes / 1024).toFixed(1);
// "57.5 (47.2-57.5)": the median and the range, as lazy pictures near the
// first screen are fetched in some runs and not in others.
const weights = (values) => `${kib(median(values))} (${kib(Math.min(...values))}-${kib(Math.max(...values))})`;

const scores = reports.map((r) => Math.round(r.categories.performance.score * 100));
const middle = reports[scores.indexOf(median(scores))];
const audit = (r, id) => r.audits[id];
const sizing = audit(middle, "uses-responsive-images");
const requests = audit(middle, "network-requests").details.items;
const pictures = requests.filter((item) => item.resourceType === "Image" && item.url.includes("/media/"));
console.log([
  label.padEnd(28),
  String(median(scores)).padStart(5),
  (median(reports.map((r) => audit(r, "largest-contentful-paint").numericValue)) / 1000).toFixed(1).padStart(6),
  String(Math.round(median(reports.map((r) => audit(r, "total-blocking-time").numericValue)))).padStart(6),
  `${sizing.score} / ${kib(sizing.details?.overallSavingsBytes || 0)}`.padStart(13),
  weights(reports.map((r) => audit(r, "total-byte-weight").numericValue)).padStart(22),
  String(requests.length).padStart(4),
  "  " + pictures.map((item) => `${path.basename(new URL(item.url).pathname)} ${kib(item.transferSize)}`).join(", "),
].join(" "));
