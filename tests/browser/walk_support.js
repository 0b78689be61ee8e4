// What both walks share: Debian's Chromium from PATH, the packages from the
// build folder (NODE_PATH), axe, and a list of problems reported at the end.
"use strict";
const fs = require("fs");
const path = require("path");

function requirePackage(name) {
  try {
    return require(name);
  } catch (error) {
    throw new Error(`cannot load ${name} (NODE_PATH=${process.env.NODE_PATH || ""}): ` +
                    "scripts/test installs it into the build folder");
  }
}

const { chromium } = requirePackage("playwright-core");

function findOnPath(program) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir, program);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error(`${program} is not on PATH: scripts/test installs Debian's ${program}`);
}

function launchChromium() {
  return chromium.launch({ executablePath: findOnPath("chromium"), args: ["--no-sandbox"] });
}

function requireEnv(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: the walks run under the browser test driver`);
  return value;
}

// The serious and critical findings of axe on the page as it is now; `rules`
// turns on rules axe leaves off by default ({ "target-size": { enabled: true } }).
async function axeFindings(page, rules = {}) {
  let axeScript;
  try {
    axeScript = require.resolve("axe-core/axe.min.js");
  } catch {
    throw new Error("cannot find axe-core: scripts/test installs it into the build folder");
  }
  // Evaluated from here rather than added as a script element, which a
  // page whose policy runs no script of its own (the preview) refuses.
  await page.evaluate(fs.readFileSync(axeScript, "utf8"));
  const result = await page.evaluate((rules) => axe.run(document, { rules }), rules);
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.impact} ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
}

// Collects what went wrong instead of stopping at the first problem, so one
// run shows every fault and still takes every screenshot.
class Problems {
  constructor() {
    this.list = [];
  }
  check(condition, what) {
    if (!condition) this.list.push(what);
    return condition;
  }
  add(what) {
    this.list.push(what);
  }
  // Prints the problems and sets the exit status.
  finish(done) {
    for (const problem of this.list) console.error("FAILED: " + problem);
    if (this.list.length > 0) {
      console.error(`${this.list.length} problem(s)`);
      process.exitCode = 1;
    } else {
      console.log(done);
    }
  }
}

function runWalk(walk) {
  walk().catch((error) => {
    console.error(error.stack || error.message || String(error));
    process.exit(1);
  });
}

// A browser context signed in to the administration, 1280 × 900.
function authorContext(browser) {
  return browser.newContext({
    viewport: { width: 1280, height: 900 },
    httpCredentials: { username: requireEnv("ADMIN_USER"), password: requireEnv("ADMIN_PASSWORD") },
  });
}

// The whole page at each of `widths`, in a window as tall as the page (what
// sticks to the window's bottom then stands where the page ends), saved as
// fileOf(width); `settle` ms let the layout follow a new width. The window is
// 1280 × 900 again afterwards.
async function shootWholePage(page, widths, fileOf, settle = 0) {
  for (const width of widths) {
    const height = width > 600 ? 900 : 800;
    await page.setViewportSize({ width, height });
    if (settle > 0) await page.waitForTimeout(settle);
    const whole = await page.evaluate(() => document.documentElement.scrollHeight);
    await page.setViewportSize({ width, height: Math.max(height, whole) });
    await page.screenshot({ path: fileOf(width) });
  }
  await page.setViewportSize({ width: 1280, height: 900 });
}

// Every page of the administration that a GET opens, found from its lists:
// the first article, tag and picture stand for the rest.
async function adminPages(page, base) {
  const pages = ["/admin", "/admin/article/add", "/admin/tag", "/admin/tag/add", "/admin/media", "/admin/metrics"];
  const firstLink = async (list, selector) => {
    await page.goto(base + list);
    const link = await page.$(selector);
    return link ? new URL(await link.getAttribute("href"), base).pathname : null;
  };
  const found = [
    await firstLink("/admin", "a[href^='/admin/article/edit/']"),
    await firstLink("/admin", "a[href^='/admin/article/preview/']"),
    await firstLink("/admin/tag", "a[href^='/admin/tag/edit/']"),
    await firstLink("/admin/tag", "a[href^='/admin/tag/delete/']"),
    await firstLink("/admin/media", "a[href^='/admin/media/delete/']"),
  ];
  return pages.concat(found.filter((p) => p !== null));
}

// axe over every administration page at each of `widths`, touch targets
// included: the pages, and one line per finding, "PATH at WIDTH px: finding".
async function axeAdminPages(page, base, widths) {
  const lines = [];
  const pages = await adminPages(page, base);
  for (const address of pages) {
    await page.goto(base + address);
    for (const width of widths) {
      await page.setViewportSize({ width, height: width > 600 ? 900 : 800 });
      for (const finding of await axeFindings(page, { "target-size": { enabled: true } })) {
        lines.push(`${address} at ${width} px: ${finding}`);
      }
    }
  }
  await page.setViewportSize({ width: 1280, height: 900 });
  return { pages, findings: lines };
}

module.exports = { launchChromium, requireEnv, axeFindings, axeAdminPages, Problems, runWalk, authorContext,
                   shootWholePage };
