// The reader's walk: the main page, a tag page, an article and the not-found
// page at phone and desktop widths in the light and the dark scheme. On every
// page nothing sticks out or overlaps, links are told apart by their names and
// axe finds nothing serious; each page also keeps the measures that make it
// pleasant to read. Every page is saved as a full-page screenshot in OUT_DIR.
// Then the header's suggestions and the article's contents and heading
// anchors are walked by keyboard.
"use strict";
const path = require("path");
const fs = require("fs");
const { launchChromium, requireEnv, axeFindings, Problems, runWalk } = require("./walk_support");

const base = requireEnv("BLOG_URL");
const out = requireEnv("OUT_DIR");

const modes = [];
for (const viewport of [{ width: 375, height: 812 }, { width: 1280, height: 800 }]) {
  for (const scheme of ["light", "dark"]) modes.push({ viewport, scheme });
}
const isPhone = (mode) => mode.viewport.width < 600;
// What a reader types into the header's field, and the article picked from
// its suggestions.
const suggestQuery = "функц";
const suggestTarget = "/article/go-concurrency";

// Runs in the page: the layout faults anyone would see at this width.
function layoutFaults() {
  const faults = [];
  const root = document.documentElement;
  const width = root.clientWidth;
  const describe = (el) => {
    const classes = typeof el.className === "string" ? el.className.trim().split(/\s+/).filter(Boolean) : [];
    return el.tagName.toLowerCase() + classes.map((c) => "." + c).join("");
  };
  const shown = (el) => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== "hidden";
  };
  // Inside a box that scrolls or clips, sticking out is that box's business.
  const clipped = (el) => {
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      if (getComputedStyle(a).overflowX !== "visible") return true;
    }
    return false;
  };

  if (root.scrollWidth > width) faults.push(`the page scrolls sideways: ${root.scrollWidth} px in ${width}`);
  const outside = [];
  for (const el of document.body.querySelectorAll("*")) {
    if (!shown(el) || clipped(el)) continue;
    const r = el.getBoundingClientRect();
    if (r.left < -0.5 || r.right > width + 0.5) outside.push(`${describe(el)} (${Math.round(r.left)}..${Math.round(r.right)})`);
  }
  if (outside.length) faults.push(`outside the ${width} px window: ${outside.slice(0, 5).join(", ")}`);

  const blocks = [
    ...document.body.querySelectorAll(
      ".site-header, .site-main, .site-footer, .brand, .site-nav a, h1, h2, h3, p, li, img, time, pre, table, " +
        "blockquote, .card, .tag, .button, .post, .sidebar, .sidebar__section, .post__body > *",
    ),
  ].filter(shown);
  const overlaps = [];
  for (let i = 0; i < blocks.length; i++) {
    for (let j = i + 1; j < blocks.length; j++) {
      const a = blocks[i], b = blocks[j];
      if (a.contains(b) || b.contains(a)) continue;
      const ra = a.getBoundingClientRect(), rb = b.getBoundingClientRect();
      const w = Math.min(ra.right, rb.right) - Math.max(ra.left, rb.left);
      const h = Math.min(ra.bottom, rb.bottom) - Math.max(ra.top, rb.top);
      if (w > 1 && h > 1) overlaps.push(`${describe(a)} and ${describe(b)}`);
    }
  }
  if (overlaps.length) faults.push(`overlapping: ${overlaps.slice(0, 5).join("; ")}`);
  return faults;
}

// Runs in the page: links whose accessible names are the same but which lead
// to different places.
function confusableLinks() {
  const nameOf = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return node.data;
    if (node.nodeType !== Node.ELEMENT_NODE || node.getAttribute("aria-hidden") === "true") return "";
    if (node.tagName === "IMG") return node.getAttribute("alt") || "";
    return [...node.childNodes].map(nameOf).join("");
  };
  const seen = new Map();
  const faults = [];
  for (const a of document.querySelectorAll("a[href]")) {
    if (a.closest("[aria-hidden=true]")) continue;
    const name = (a.getAttribute("aria-label") || nameOf(a)).replace(/\s+/g, " ").trim();
    const target = new URL(a.href).pathname;
    if (seen.has(name) && seen.get(name) !== target) faults.push(`"${name}" leads to ${seen.get(name)} and ${target}`);
    seen.set(name, target);
  }
  return faults;
}

// Runs in the page: what the list pages promise.
function listMeasures() {
  const cards = [...document.querySelectorAll(".card")];
  const pictures = cards.map((c) => c.querySelector("img"));
  const tops = cards.map((c) => c.getBoundingClientRect().top);
  const rows = [...new Set(tops.map(Math.round))];
  return {
    cards: cards.length,
    firstLazy: pictures.length > 0 && pictures[0].loading === "lazy",
    restLazy: pictures.slice(1).every((img) => img.loading === "lazy"),
    // How many cards one screen's height holds; null with a single row.
    perScreen: rows.length > 1
      ? (innerHeight / ((rows[rows.length - 1] - rows[0]) / (rows.length - 1))) * (cards.length / rows.length)
      : null,
  };
}

// Runs in the page: what the article page promises.
function articleMeasures() {
  const picture = document.querySelector(".post__image");
  const r = picture ? picture.getBoundingClientRect() : null;
  const paragraphs = [...document.querySelectorAll(".post__body > p")];
  const first = paragraphs[0];
  // The measure of a line: the paragraph's width over the mean width of its
  // own characters, set in one line.
  let perLine = 0;
  const longest = paragraphs.reduce((a, b) => (b.textContent.length > (a ? a.textContent.length : 0) ? b : a), null);
  if (longest) {
    const text = longest.textContent.replace(/\s+/g, " ").trim();
    const probe = document.createElement("span");
    probe.style.whiteSpace = "nowrap";
    probe.textContent = text;
    longest.append(probe);
    perLine = longest.clientWidth / (probe.getBoundingClientRect().width / text.length);
    probe.remove();
  }
  const sidebar = document.querySelector(".sidebar");
  const style = sidebar ? getComputedStyle(sidebar) : null;
  const tags = document.querySelector(".sidebar .tags");
  return {
    picture: picture ? { alt: picture.getAttribute("alt"), width: r.width, height: r.height } : null,
    firstParagraphTop: first ? first.getBoundingClientRect().top + scrollY : -1,
    perLine,
    hyphens: first ? getComputedStyle(first).hyphens : "",
    // A sticky sidebar taller than the window hides its end for good.
    sidebarFits: !style || style.position !== "sticky" ||
      sidebar.getBoundingClientRect().height + parseFloat(style.top || "0") <= innerHeight,
    tagsShown: !!tags && tags.getBoundingClientRect().height > 0,
  };
}

// Runs in the page: each code block of the article, its label, whether the
// keyboard reaches it and the colours of its tokens.
function codeBlocks() {
  return [...document.querySelectorAll(".post__body pre")].map((pre) => {
    const code = pre.querySelector("code");
    const colours = {};
    for (const span of pre.querySelectorAll("code span")) colours[span.className] = getComputedStyle(span).color;
    return {
      label: getComputedStyle(pre, "::before").content,
      tabindex: pre.getAttribute("tabindex"),
      background: getComputedStyle(pre).backgroundColor,
      plain: code ? getComputedStyle(code).color : "",
      colours,
    };
  });
}

async function loadEveryPicture(page) {
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.waitForFunction(() => [...document.images].every((img) => img.complete), null, { timeout: 10000 });
  await page.evaluate(() => window.scrollTo(0, 0));
}

// The bytes of every response, and the heaviest of them by name.
async function bytesOf(responses) {
  const sizes = await Promise.all(responses.map((r) => r.body().then((b) => b.length, () => 0)));
  const heaviest = responses
    .map((r, i) => ({ name: new URL(r.url()).pathname, size: sizes[i] }))
    .sort((a, b) => b.size - a.size)
    .slice(0, 3)
    .map((r) => `${r.name} ${r.size}`);
  return { total: sizes.reduce((a, b) => a + b, 0), heaviest: heaviest.join(", ") };
}

// The contrast ratio of two CSS colours, as WCAG defines it.
const contrast = (a, b) => {
  const relative = (css) => {
    const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map((c) => {
      const s = Number(c) / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [x, y] = [relative(a), relative(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};

const luminance = (css) => {
  const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
};

runWalk(async () => {
  const problems = new Problems();
  fs.mkdirSync(out, { recursive: true });
  const browser = await launchChromium();

  // The addresses come from the pages themselves: the newest article from the
  // main page, its first tag from its sidebar.
  const finder = await browser.newPage();
  await finder.goto(base + "/");
  const articlePath = await finder.$eval(".card a[href^='/article/']", (a) => a.getAttribute("href"));
  await finder.goto(base + articlePath);
  const tagPath = await finder.$eval(".sidebar a[href^='/tag/']", (a) => a.getAttribute("href"));
  await finder.close();
  const pages = [
    { name: "main", path: "/", status: 200, list: true },
    { name: "tag", path: tagPath, status: 200, list: true },
    { name: "article", path: articlePath, status: 200, article: true },
    { name: "not-found", path: "/article/no-such-article", status: 404 },
    { name: "search", path: "/search?q=" + encodeURIComponent("горутинами"), status: 200, search: true },
  ];

  for (const mode of modes) {
    const context = await browser.newContext({ viewport: mode.viewport, colorScheme: mode.scheme });
    const page = await context.newPage();
    const responses = [];
    page.on("response", (response) => responses.push(response));
    for (const target of pages) {
      const where = `${target.name} at ${mode.viewport.width} px, ${mode.scheme}`;
      responses.length = 0;
      const notes = [];
      const response = await page.goto(base + target.path);
      problems.check(response.status() === target.status, `${where}: status ${response.status()}, not ${target.status}`);
      const html = await response.body();
      const background = luminance(await page.$eval("body", (b) => getComputedStyle(b).backgroundColor));
      problems.check(mode.scheme === "dark" ? background < 0.2 : background > 0.8,
                     `${where}: the background does not follow the scheme`);

      if (target.list) {
        const m = await page.evaluate(listMeasures);
        problems.check(m.cards > 1, `${where}: ${m.cards} card(s)`);
        problems.check(!m.firstLazy, `${where}: the first card's picture waits until it is scrolled to`);
        problems.check(m.restLazy, `${where}: pictures below the first card load at once`);
        if (m.perScreen !== null) notes.push(`${m.perScreen.toFixed(1)} cards a screen`);
        if (isPhone(mode) && m.perScreen !== null) {
          problems.check(m.perScreen >= 3, `${where}: ${m.perScreen.toFixed(1)} cards a screen, not 3`);
        }
      }
      await loadEveryPicture(page);
      for (const fault of await page.evaluate(layoutFaults)) problems.add(`${where}: ${fault}`);
      for (const fault of await page.evaluate(confusableLinks)) problems.add(`${where}: links ${fault}`);

      if (target.article) {
        const m = await page.evaluate(articleMeasures);
        if (problems.check(m.picture, `${where}: the demo article has no picture`)) {
          problems.check(m.picture.alt === "", `${where}: the picture's alt repeats the title ("${m.picture.alt}")`);
          problems.check(m.picture.height <= 321, `${where}: the picture is ${Math.round(m.picture.height)} px tall`);
          problems.check(m.picture.width / m.picture.height >= 1.95,
                         `${where}: the picture is ${(m.picture.width / m.picture.height).toFixed(2)}:1`);
        }
        if (m.picture) notes.push(`picture ${Math.round(m.picture.width)}×${Math.round(m.picture.height)}`);
        notes.push(`text from y = ${Math.round(m.firstParagraphTop)}`, `${Math.round(m.perLine)} characters a line`);
        problems.check(m.firstParagraphTop > 0 && m.firstParagraphTop + 60 <= mode.viewport.height,
                       `${where}: the text starts at y = ${Math.round(m.firstParagraphTop)}`);
        problems.check(m.hyphens === "auto", `${where}: words are not hyphenated (${m.hyphens})`);
        if (!isPhone(mode)) {
          problems.check(m.perLine >= 60 && m.perLine <= 72, `${where}: ${Math.round(m.perLine)} characters a line`);
        }
        problems.check(m.sidebarFits, `${where}: the sticky sidebar is taller than the window`);
        problems.check(m.tagsShown, `${where}: the sidebar shows no tags`);
        const blocks = await page.evaluate(codeBlocks);
        problems.check(blocks.length > 0, `${where}: the demo article shows no code`);
        for (const [i, b] of blocks.entries()) {
          const block = `${where}: code block ${i + 1}`;
          problems.check(/^".+"$/.test(b.label), `${block} has no language label (${b.label})`);
          problems.check(b.tabindex === "0", `${block} cannot be reached by the keyboard`);
          const tokens = Object.entries(b.colours);
          problems.check(tokens.length >= 3, `${block}: ${tokens.length} kind(s) of coloured token`);
          for (const [name, colour] of tokens) {
            problems.check(colour !== b.plain, `${block}: "${name}" tokens are not coloured`);
            const ratio = contrast(colour, b.background);
            problems.check(ratio >= 4.5, `${block}: "${name}" tokens have ${ratio.toFixed(1)}:1 contrast`);
          }
        }
      }

      if (target.search) {
        const m = await page.evaluate(() => ({
          results: document.querySelectorAll(".search-result").length,
          marked: document.querySelectorAll(".search-result__snippet mark").length,
          noindex: document.querySelector("meta[name=robots]")?.content,
        }));
        problems.check(m.results > 0, `${where}: no result`);
        problems.check(m.marked > 0, `${where}: no matched word is marked in a snippet`);
        problems.check(m.noindex === "noindex", `${where}: the page may be indexed (${m.noindex})`);
        notes.push(`${m.results} result(s)`);
      }

      const file = path.join(out, `${target.name}-${mode.viewport.width}-${mode.scheme}.png`);
      await page.screenshot({ path: file, fullPage: true });
      const findings = await axeFindings(page);
      for (const finding of findings) problems.add(`${where}: axe: ${finding}`);
      const weight = await bytesOf(responses);
      problems.check(weight.total < 30 * 1024,
                     `${where}: the page and what it loads weigh ${weight.total} bytes (heaviest: ${weight.heaviest})`);
      const kb = (bytes) => (bytes / 1024).toFixed(1) + " KB";
      notes.push(`${kb(html.length)} page, ${kb(weight.total)} with all it loads`);
      console.log(`${where}: ${findings.length} serious or critical axe finding(s); ${notes.join(", ")}`);
    }
    // A search as a reader makes one: typed into the header's field, sent
    // with Enter, no script needed.
    const where = `a typed search at ${mode.viewport.width} px, ${mode.scheme}`;
    await page.goto(base + "/");
    await page.fill("#site-search-query", "каналы");
    await Promise.all([page.waitForNavigation(), page.press("#site-search-query", "Enter")]);
    const landed = new URL(page.url());
    problems.check(landed.pathname === "/search" && landed.searchParams.get("q") === "каналы",
                   `${where}: went to ${page.url()}`);
    problems.check((await page.$$(".search-result")).length > 0, `${where}: no result`);
    problems.check((await page.inputValue("#site-search-query")) === "каналы",
                   `${where}: the header's field does not keep the query`);
    await context.close();
  }

  // The contents and the heading anchors by keyboard: Tab reaches the
  // contents, Enter follows an entry to its heading, the next Tab shows that
  // heading's "#" (hidden until then) and Enter on the next "#" puts its id in
  // the address. Screenshots of the focused contents and anchor at both widths.
  for (const viewport of [{ width: 375, height: 812 }, { width: 1280, height: 800 }]) {
    const where = `article at ${viewport.width} px by keyboard`;
    const page = await browser.newPage({ viewport });
    await page.goto(base + articlePath);
    const entries = await page.$$eval(".contents a", (links) => links.map((a) => a.getAttribute("href")));
    const focused = () => page.evaluate(() => {
      const a = document.activeElement;
      return a ? { href: a.getAttribute("href"), anchor: a.classList.contains("heading-anchor"),
                   opacity: getComputedStyle(a).opacity } : {};
    });
    if (problems.check(entries.length >= 3, `${where}: the contents list ${entries.length} heading(s)`)) {
      let presses = 0;
      while (presses < 80 && (await focused()).href !== entries[0]) {
        await page.keyboard.press("Tab");
        presses++;
      }
      problems.check((await focused()).href === entries[0], `${where}: Tab never reaches the contents`);
      await page.screenshot({ path: path.join(out, `contents-${viewport.width}.png`) });

      await page.keyboard.press("Tab");
      await page.keyboard.press("Enter");
      await page.waitForFunction((hash) => location.hash === hash, entries[1], { timeout: 5000 });
      const target = await page.evaluate((id) => {
        const heading = document.getElementById(id);
        return heading ? { tag: heading.tagName, top: heading.getBoundingClientRect().top } : null;
      }, entries[1].slice(1));
      if (problems.check(target && /^H[23]$/.test(target.tag), `${where}: ${entries[1]} is no heading`)) {
        problems.check(target.top >= 0 && target.top < 120,
                       `${where}: the heading ${entries[1]} is at y = ${Math.round(target.top)} once followed`);
      }
      const hidden = await page.$$eval(".heading-anchor", (as) => as.map((a) => getComputedStyle(a).opacity));
      problems.check(hidden.every((o) => o === "0"), `${where}: "#" links show without hover or focus (${hidden})`);

      await page.keyboard.press("Tab");
      const anchor = await focused();
      problems.check(anchor.anchor && anchor.href === entries[1],
                     `${where}: Tab after ${entries[1]} reaches ${anchor.href}, not its "#"`);
      problems.check(anchor.opacity === "1", `${where}: the focused "#" has opacity ${anchor.opacity}`);
      await page.screenshot({ path: path.join(out, `anchor-${viewport.width}.png`) });

      presses = 0;
      while (presses < 80 && !((await focused()).anchor && (await focused()).href === entries[2])) {
        await page.keyboard.press("Tab");
        presses++;
      }
      await page.keyboard.press("Enter");
      await page.waitForFunction((hash) => location.hash === hash, entries[2], { timeout: 5000 }).catch(() => {});
      const hash = await page.evaluate(() => location.hash);
      problems.check(hash === entries[2], `${where}: Enter on the "#" of ${entries[2]} leads to "${hash}"`);
      console.log(`${where}: ${entries.length} entries in the contents, followed ${entries[1]} and ${entries[2]}`);
    }
    await page.close();
  }

  // Suggestions by keyboard: typed into the header's field, the list opens
  // as a combobox's; arrows move the active option while the focus stays in
  // the field, Escape closes the list, Enter on an option opens its article.
  // axe looks at the page with the list open, in both schemes.
  for (const viewport of [{ width: 375, height: 812 }, { width: 1280, height: 800 }]) {
    for (const scheme of ["light", "dark"]) {
      const where = `suggestions at ${viewport.width} px, ${scheme}`;
      const context = await browser.newContext({ viewport, colorScheme: scheme });
      const page = await context.newPage();
      await page.goto(base + "/");
      await page.click("#site-search-query");
      await page.keyboard.type(suggestQuery, { delay: 40 });
      const shown = await page.waitForSelector("#site-search-list [role=option]", { state: "visible", timeout: 5000 })
        .then(() => true, () => false);
      if (!problems.check(shown, `${where}: no suggestion for "${suggestQuery}"`)) {
        await context.close();
        continue;
      }
      const combobox = () => page.evaluate(() => {
        const input = document.getElementById("site-search-query");
        const list = document.getElementById(input.getAttribute("aria-controls"));
        const active = input.getAttribute("aria-activedescendant");
        const option = active ? document.getElementById(active) : null;
        const r = list ? list.getBoundingClientRect() : null;
        return {
          role: input.getAttribute("role"),
          expanded: input.getAttribute("aria-expanded"),
          listRole: list && list.getAttribute("role"),
          listShown: !!list && !list.hidden && r.height > 0,
          inWindow: !!r && r.left >= 0 && r.right <= document.documentElement.clientWidth,
          options: list ? [...list.querySelectorAll("[role=option]")].map((o) => o.dataset.url) : [],
          active: option && option.getAttribute("role") === "option" && option.getAttribute("aria-selected") === "true"
            ? option.dataset.url : null,
          focused: document.activeElement === input,
          value: input.value,
        };
      });
      let state = await combobox();
      problems.check(state.role === "combobox" && state.expanded === "true" && state.listRole === "listbox",
                     `${where}: the field is no open combobox (${JSON.stringify(state)})`);
      problems.check(state.listShown && state.inWindow, `${where}: the list is not shown whole in the window`);
      problems.check(state.options.length >= 1 && state.options.length <= 6, `${where}: ${state.options.length} options`);
      problems.check(state.options.includes(suggestTarget), `${where}: ${suggestTarget} is not offered (${state.options})`);

      // Down to the article meant, then once round the list and back to it.
      let presses = 0;
      do {
        await page.keyboard.press("ArrowDown");
        state = await combobox();
      } while (state.active !== suggestTarget && ++presses < 8);
      problems.check(state.active === suggestTarget && state.focused,
                     `${where}: ArrowDown never makes ${suggestTarget} the active option with the focus in the field`);
      if (state.options.length > 1) {
        await page.keyboard.press("ArrowUp");
        const up = await combobox();
        problems.check(up.active && up.active !== suggestTarget, `${where}: ArrowUp does not move the active option`);
        await page.keyboard.press("ArrowDown");
        state = await combobox();
        problems.check(state.active === suggestTarget, `${where}: ArrowDown after ArrowUp is not back on it`);
      }
      await page.screenshot({ path: path.join(out, `suggestions-${viewport.width}-${scheme}.png`) });
      const findings = await axeFindings(page);
      for (const finding of findings) problems.add(`${where}: axe: ${finding}`);

      await page.keyboard.press("Escape");
      const closed = await combobox();
      problems.check(closed.expanded === "false" && !closed.listShown && closed.active === null &&
                     closed.value === suggestQuery, `${where}: Escape leaves ${JSON.stringify(closed)}`);
      await page.keyboard.press("ArrowDown");
      presses = 0;
      while ((await combobox()).active !== suggestTarget && presses++ < 8) await page.keyboard.press("ArrowDown");
      await Promise.all([page.waitForNavigation({ timeout: 5000 }), page.keyboard.press("Enter")]).catch(() => {});
      const landed = new URL(page.url()).pathname;
      problems.check(landed === suggestTarget, `${where}: Enter on the suggestion leads to ${landed}`);
      console.log(`${where}: ${state.options.length} option(s) for "${suggestQuery}", ${findings.length} serious or ` +
                  `critical axe finding(s) with the list open, Enter led to ${landed}`);
      await context.close();
    }
  }

  // Without scripts the field is the plain form it always was.
  {
    const context = await browser.newContext({ viewport: { width: 375, height: 812 }, javaScriptEnabled: false });
    const page = await context.newPage();
    await page.goto(base + "/");
    await page.fill("#site-search-query", suggestQuery);
    await Promise.all([page.waitForNavigation(), page.press("#site-search-query", "Enter")]);
    const landed = new URL(page.url());
    problems.check(landed.pathname === "/search" && landed.searchParams.get("q") === suggestQuery,
                   `the field without scripts went to ${page.url()}`);
    problems.check((await page.getAttribute("#site-search-query", "role")) === null,
                   "the field without scripts claims to be a combobox");
    await context.close();
  }

  // A desktop window too short for the sidebar (a laptop with its browser bars).
  const short = await browser.newPage({ viewport: { width: 1366, height: 650 } });
  await short.goto(base + articlePath);
  await short.evaluate(() => window.scrollTo(0, document.body.scrollHeight / 2));
  const m = await short.evaluate(articleMeasures);
  problems.check(m.sidebarFits, "article at 1366×650: the sticky sidebar is taller than the window");
  await short.close();

  // Files whose address carries a version may be kept for good; others only briefly.
  const cache = await browser.newPage();
  const seen = [];
  cache.on("response", (response) => seen.push(response));
  await cache.goto(base + "/");
  await loadEveryPicture(cache);
  const statics = seen.filter((r) => r.request().resourceType() !== "document");
  const versioned = (r) => /[?&]v=[^&]/.test(r.url());
  problems.check(statics.some(versioned) && !statics.every(versioned),
                 "the main page loads both versioned and unversioned files");
  for (const r of statics) {
    const header = r.headers()["cache-control"] || "";
    const maxAge = Number((header.match(/max-age=(\d+)/) || [])[1] || -1);
    if (versioned(r)) {
      problems.check(header.includes("immutable") && maxAge >= 31536000, `${r.url()}: Cache-Control "${header}"`);
    } else {
      problems.check(!header.includes("immutable") && maxAge >= 0 && maxAge <= 3600, `${r.url()}: Cache-Control "${header}"`);
    }
  }
  await cache.close();

  await browser.close();
  problems.finish(`reader walk done: ${pages.length} pages in ${modes.length} modes, screenshots in ${out}`);
});
