// The author's walk through the administration area, step by step, with a
// screenshot of every step at 1280 px and 375 px in OUT_DIR. It stops at the
// first step that does not show what it should.
"use strict";
const fs = require("fs");
const path = require("path");
const { launchChromium, requireEnv, runWalk } = require("./walk_support");

const base = requireEnv("BLOG_URL");
const out = requireEnv("OUT_DIR");
const widths = [1280, 375];

function check(condition, what) {
  if (!condition) throw new Error("walk failed: " + what);
  console.log("ok: " + what);
}

runWalk(async () => {
  fs.mkdirSync(out, { recursive: true });
  const browser = await launchChromium();
  const context = await browser.newContext({
    viewport: { width: 1280, height: 900 },
    httpCredentials: { username: requireEnv("ADMIN_USER"), password: requireEnv("ADMIN_PASSWORD") },
  });
  const page = await context.newPage();
  let step = 0;
  const shoot = async (name) => {
    step += 1;
    for (const width of widths) {
      await page.setViewportSize({ width, height: width > 600 ? 900 : 800 });
      const file = path.join(out, `${String(step).padStart(2, "0")}-${name}-${width}.png`);
      await page.screenshot({ path: file, fullPage: true });
    }
    await page.setViewportSize({ width: 1280, height: 900 });
  };
  const text = () => page.textContent("body");

  // Log in: the article list.
  let response = await page.goto(base + "/admin");
  check(response.status() === 200, "the list opens with the credentials");
  check((await text()).includes("Статьи"), "the list is titled Статьи");
  await shoot("article-list");

  // A new tag; its URL is filled from the name.
  await page.goto(base + "/admin/tag/add");
  await page.fill("#tag", "Тестирование");
  check((await page.inputValue("#url")) === "testirovanie", "the tag URL follows the name");
  await shoot("tag-form");
  await Promise.all([page.waitForNavigation(), page.click("button[type=submit]")]);
  check(page.url() === base + "/admin/tag", "saving the tag returns to the tag list");
  check((await text()).includes("Тестирование"), "the new tag is listed");
  await shoot("tag-list");

  // A new article, first without a title.
  await page.goto(base + "/admin/article/add");
  await page.fill("#url", "walk-article");
  await page.fill("#text", "<p>Статья из прогулки по админке.</p>");
  await page.fill("#preview_text", "Коротко о прогулке");
  await page.fill("#publish_time", "2026-12-01");
  await page.check("input[name=is_active]");
  await page.check("label.check:has-text('Тестирование') input");
  // The browser's own check would stop an empty required field: the server's message is what is tried here.
  await page.$eval("form.form", (form) => form.setAttribute("novalidate", ""));
  await Promise.all([page.waitForNavigation(), page.click("button[value=save]")]);
  const titleError = await page.textContent("#title ~ .field__error, #title + .field__error");
  check(titleError && titleError.includes("Название обязательное поле"), "the title message stands beside the title");
  check((await page.inputValue("#url")) === "walk-article", "the posted URL is kept");
  check(await page.isChecked("label.check:has-text('Тестирование') input"), "the posted tag stays checked");
  await shoot("article-rejected");

  const imageError = await page.textContent("#image ~ .field__error");
  check(imageError && imageError.includes("Картинка должен быть URI"), "an empty picture address is refused beside its field");
  await page.fill("#title", "Прогулка по админке");
  await page.fill("#image", "/img/articles/go-context.svg");
  await Promise.all([page.waitForNavigation(), page.click("button[value=save]")]);
  check(page.url() === base + "/admin", "saving the article returns to the list");
  check((await text()).includes("Прогулка по админке"), "the new article is listed");
  await shoot("article-saved");

  await page.goto(base + "/");
  check((await text()).includes("Прогулка по админке"), "the main page shows the article");
  await shoot("main-page");
  await page.goto(base + "/tag/testirovanie");
  check((await text()).includes("Прогулка по админке"), "the tag page shows the article");
  await shoot("tag-page");

  // Edit and stay on the page.
  await page.goto(base + "/admin");
  await Promise.all([page.waitForNavigation(), page.click("a.strong:has-text('Прогулка по админке')")]);
  const editUrl = page.url();
  check(/\/admin\/article\/edit\/\d+$/.test(editUrl), "the title links to the edit page");
  check((await page.inputValue("#publish_time")) === "2026-12-01", "the date input holds the stored date");
  await page.fill("#title", "Прогулка по админке, правка");
  await Promise.all([page.waitForNavigation(), page.click("button[value=apply]")]);
  check(page.url() === editUrl, "the second button stays on the edit page");
  check((await page.inputValue("#title")) === "Прогулка по админке, правка", "the edited title is shown");
  await shoot("article-applied");

  // Unpublish: it leaves the public pages.
  await page.uncheck("input[name=is_active]");
  await Promise.all([page.waitForNavigation(), page.click("button[value=save]")]);
  check(page.url() === base + "/admin", "saving returns to the list");
  await page.goto(base + "/");
  check(!(await text()).includes("Прогулка по админке"), "the unpublished article left the main page");
  response = await page.goto(base + "/article/walk-article");
  check(response.status() === 404, "the unpublished article's page is not found");
  await shoot("unpublished");

  // Delete the tag on its confirmation page.
  await page.goto(base + "/admin/tag");
  const row = page.locator("tr", { hasText: "Тестирование" });
  await Promise.all([page.waitForNavigation(), row.locator("a:has-text('Удалить')").click()]);
  check((await text()).includes("«Тестирование»"), "the confirmation names the tag");
  check((await text()).includes("Этот тег стоит у статей"), "the confirmation warns that the tag is in use");
  await shoot("tag-delete-confirmation");
  await Promise.all([page.waitForNavigation(), page.click("button:has-text('Да, удалить')")]);
  check(page.url() === base + "/admin/tag", "deleting returns to the tag list");
  check(!(await text()).includes("Тестирование"), "the tag is gone");
  await shoot("tag-deleted");

  // The metrics dashboard behind the same password: its charts draw and move.
  const polls = [];
  page.on("request", (request) => {
    if (request.url() === base + "/admin/metrics" && request.headers()["accept"] === "application/json") polls.push(Date.now());
  });
  await page.goto(base + "/admin/metrics");
  await page.waitForFunction(() => document.getElementById("poll-ms").textContent !== "—");
  check(!(await page.isVisible("#no-charts")), "the chart script loaded from the blog");
  await page.waitForTimeout(6200);
  check(polls.length >= 3, "the dashboard polled again after each answer (" + polls.length + " polls)");
  check(await page.$eval("#chart-cpu", (c) => c.width > 0 && c.height > 0), "the CPU chart is drawn");
  await shoot("metrics");

  await browser.close();
  console.log(`walk done: ${step} steps, screenshots in ${out}`);
});
