// The author's walk through the administration area, step by step, with a
// screenshot of every step at 1280 px and 375 px in OUT_DIR. It stops at the
// first step that does not show what it should. On the way posts fail for
// real (the database is stopped, the network is cut, a tab is closed) and
// the typed text must come back on the next visit.
"use strict";
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const { launchChromium, requireEnv, axeFindings, runWalk, authorContext, shootWholePage } = require("./walk_support");

const base = requireEnv("BLOG_URL");
const out = requireEnv("OUT_DIR");
const widths = [1280, 375];

function check(condition, what) {
  if (!condition) throw new Error("walk failed: " + what);
  console.log("ok: " + what);
}

// The test database under the blog, stopped and started by the suite's own
// tool (scripts/lib/mariadb-ctl); the suite runs nothing else on the database meanwhile.
function database(command) {
  const ctl = requireEnv("TEST_DB_CTL");
  execFileSync(ctl, [command, requireEnv("TEST_DB_DATADIR")], { stdio: "inherit" });
}

const months = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября",
                "октября", "ноября", "декабря"];

// The notice of a draft kept at some moment between `from` and `to`, one
// text per minute: "Восстановлен несохранённый текст от 21 декабря, 14:05".
function draftNotices(from, to) {
  const texts = [];
  const two = (n) => String(n).padStart(2, "0");
  for (let t = from - (from % 60000); t <= to; t += 60000) {
    const d = new Date(t);
    texts.push(`Восстановлен несохранённый текст от ${d.getDate()} ${months[d.getMonth()]}, ` +
               `${two(d.getHours())}:${two(d.getMinutes())}`);
  }
  return texts;
}

runWalk(async () => {
  fs.mkdirSync(out, { recursive: true });
  const browser = await launchChromium();
  const context = await authorContext(browser);
  let page = await context.newPage();
  let step = 0;
  // The whole page, in a window as tall as the page: what sticks to the
  // window's bottom (the forms' save buttons) then stands where the page ends.
  const shoot = async (name) => {
    step += 1;
    await shootWholePage(page, widths, (width) => path.join(out, `${String(step).padStart(2, "0")}-${name}-${width}.png`));
  };
  // The window alone, as the author sees it without scrolling.
  const shootWindow = async (name) => {
    step += 1;
    for (const width of widths) {
      await page.setViewportSize({ width, height: width > 600 ? 900 : 800 });
      await page.evaluate(() => window.scrollTo(0, 0));
      const file = path.join(out, `${String(step).padStart(2, "0")}-${name}-${width}.png`);
      await page.screenshot({ path: file });
    }
    await page.setViewportSize({ width: 1280, height: 900 });
  };
  const text = () => page.textContent("body");
  const noticeText = async () => {
    const notice = await page.$("[data-draft-notice] .notice__text");
    return notice ? (await notice.textContent()).trim() : null;
  };
  const noSeriousAxe = async (what) => {
    const findings = await axeFindings(page);
    check(findings.length === 0, `axe finds nothing serious ${what}` + (findings.length ? ": " + findings.join("; ") : ""));
  };

  // Log in: the article list.
  let response = await page.goto(base + "/admin");
  check(response.status() === 200, "the list opens with the credentials");
  check((await text()).includes("Статьи"), "the list is titled Статьи");
  check(await page.locator("td.state").count() === await page.locator("tbody tr").count(),
        "every article's row shows its state");
  check(!(await text()).includes("Статья сохранена"), "no saved notice before any save");
  await shoot("article-list");

  // A new tag; its URL is filled from the name.
  await page.goto(base + "/admin/tag/add");
  await page.fill("#tag", "Тестирование");
  check((await page.inputValue("#url")) === "testirovanie", "the tag URL follows the name");
  await shoot("tag-form");
  await Promise.all([page.waitForNavigation(), page.click("button[type=submit]")]);
  check(page.url() === base + "/admin/tag", "saving the tag returns to the tag list");
  check((await text()).includes("Тестирование"), "the new tag is listed");
  check((await page.textContent(".notice")).trim() === "Тег сохранён", "the list says the tag was saved");
  check((await page.textContent("tr.is-saved a.strong")) === "Тестирование", "the saved tag's row is marked");
  await shoot("tag-list");
  await page.reload();
  check(!(await text()).includes("Тег сохранён") && (await page.$("tr.is-saved")) === null,
        "the saved notice is shown once");

  // A new article, first without a title.
  await page.goto(base + "/admin/article/add");
  await page.fill("#url", "walk-article");
  await page.fill("#text", "<p>Статья из прогулки по админке.</p>");
  await page.fill("#preview_text", "Коротко о прогулке");
  await page.fill("#publish_time", "2026-12-01");
  await page.check("input[name=publish_mode][value=now]");
  await page.check("label.check:has-text('Тестирование') input");
  // The browser's own bubbles stay away: the empty title reaches the server.
  check(await page.$eval("form.form", (form) => form.noValidate), "the form leaves checking to the server");
  await Promise.all([page.waitForNavigation(), page.click("button[value=save]")]);
  const titleError = await page.textContent("#title ~ .field__error, #title + .field__error");
  check(titleError && titleError.includes("Название обязательное поле"), "the title message stands beside the title");
  check(await page.evaluate(() => document.activeElement && document.activeElement.id) === "title",
        "the focus is on the first field in error");
  check(await page.$eval("#title", (input) => input.getAttribute("aria-invalid") === "true" &&
                                             document.getElementById(input.getAttribute("aria-describedby"))
                                                 .textContent.includes("Название обязательное поле")),
        "the title is marked invalid and described by its message");
  check((await noticeText()) === null, "a rejected post offers no draft back: the form holds the posted text");
  await noSeriousAxe("on the rejected form");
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
  check((await page.textContent(".notice")).trim() === "Статья сохранена", "the list says the article was saved");
  const savedRow = page.locator("tr.is-saved");
  check((await savedRow.count()) === 1 && (await savedRow.locator("a.strong").textContent()) === "Прогулка по админке",
        "the saved article's row is marked");
  check((await savedRow.locator("td.state").textContent()).trim() === "Опубликована", "its state is Опубликована");
  check((await savedRow.locator("td.article-tags").textContent()).includes("Тестирование"), "its tag is listed with it");
  await shoot("article-saved");
  await page.emulateMedia({ colorScheme: "dark" });
  await shoot("article-saved-dark");
  await page.emulateMedia({ colorScheme: "light" });
  await page.goto(base + "/admin/article/add");
  check((await noticeText()) === null && (await page.inputValue("#title")) === "",
        "after the save the new-article form opens empty, with no draft offered");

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
  check((await text()).includes("Статья сохранена"), "the page says the article was saved");
  await shoot("article-applied");

  // The save buttons stay in reach at the top of the long form, on a phone too.
  for (const width of widths) {
    await page.setViewportSize({ width, height: width > 600 ? 900 : 800 });
    await page.evaluate(() => window.scrollTo(0, 0));
    const inView = await page.$eval("button[value=save]", (b) => {
      const r = b.getBoundingClientRect();
      return r.top >= 0 && r.bottom <= window.innerHeight;
    });
    check(inView, `the save button is in the window at the top of the form (${width} px)`);
  }
  await shootWindow("article-form-window");

  // A post that fails: the database is stopped under the blog. The typed
  // text comes back on the next visit, and can be thrown away.
  const storedText = await page.inputValue("#text");
  const lostTitle = "Прогулка по админке, упавшая правка";
  const lostText = storedText + "\n<p>Абзац, написанный перед падением базы.</p>";
  const typedFrom = Date.now();
  await page.fill("#title", lostTitle);
  await page.fill("#text", lostText);
  await page.check("label.check:has-text('Go') input");
  database("stop");
  let failed;
  try {
    [failed] = await Promise.all([page.waitForNavigation(), page.click("button[value=save]")]);
  } finally {
    database("start");
  }
  check(failed.status() === 500, "the post fails while the database is down (" + failed.status() + ")");
  // The failure page is the administration's own: its navigation, what went
  // wrong, that the text is kept, and the way back to the form.
  check(await page.isVisible("nav.admin-nav"), "the failure page keeps the administration's navigation");
  check((await text()).includes("база данных недоступна"), "the failure page says the database failed");
  check((await text()).includes("сохранён в этом браузере"), "the failure page says the typed text is kept");
  check(!(await text()).includes("идем исправлять"), "the failure page is not the public one");
  await noSeriousAxe("on the failure page");
  await shoot("failure-page");
  await Promise.all([page.waitForNavigation(), page.click("a:has-text('Попробовать снова')")]);
  check(page.url() === editUrl, "trying again opens the edit form");
  const typedTo = Date.now();
  const offered = await noticeText();
  check(offered !== null && draftNotices(typedFrom, typedTo).includes(offered),
        "the edit page offers the typed text back with its date and time: " + offered);
  check((await page.inputValue("#title")) === lostTitle && (await page.inputValue("#text")) === lostText,
        "the typed title and text are back in their fields");
  check(await page.isChecked("label.check:has-text('Go') input"), "the checked tag is back");
  await noSeriousAxe("with the draft offered back");
  await shoot("draft-offered");
  await page.click("[data-draft-notice] button:has-text('Отбросить')");
  check((await noticeText()) === null, "discarding removes the notice");
  check((await page.inputValue("#title")) === "Прогулка по админке, правка" &&
        (await page.inputValue("#text")) === storedText && !(await page.isChecked("label.check:has-text('Go') input")),
        "discarding puts back the stored article");
  await page.reload();
  check((await noticeText()) === null, "a discarded draft is not offered again");
  await shoot("draft-discarded");

  // Once more, and this time the text is kept and saved after the failure.
  await page.fill("#text", lostText);
  database("stop");
  try {
    [failed] = await Promise.all([page.waitForNavigation(), page.click("button[value=apply]")]);
  } finally {
    database("start");
  }
  check(failed.status() === 500, "the second post fails too");
  await page.goto(editUrl);
  check((await page.inputValue("#text")) === lostText && (await noticeText()) !== null, "the text is offered back again");
  await Promise.all([page.waitForNavigation(), page.click("button[value=save]")]);
  check(page.url() === base + "/admin" && (await text()).includes("Статья сохранена"), "the restored text is saved");
  await page.goto(editUrl);
  check((await page.inputValue("#text")) === lostText, "the stored article holds the restored text");
  check((await noticeText()) === null, "after the save no draft is offered");

  // The network fails under a new tag's post; then a tab is closed while typing.
  await page.goto(base + "/admin/tag/add");
  await page.fill("#tag", "Сеть упала");
  await context.setOffline(true);
  await page.click("button[type=submit]");
  await page.waitForURL((url) => url.protocol === "chrome-error:", { timeout: 10000 }).catch(() => {});
  const cutAt = page.url();
  await context.setOffline(false);
  check(cutAt.startsWith("chrome-error:"), "the browser shows its own page for the cut network (" + cutAt + ")");
  await page.goto(base + "/admin/tag/add");
  check((await page.inputValue("#tag")) === "Сеть упала" && (await page.inputValue("#url")) === "set-upala" &&
        (await noticeText()) !== null, "the tag form offers the name and its address back");
  await shoot("tag-draft-offered");
  await page.fill("#tag", "Закрытая вкладка");
  const closed = page.waitForEvent("close");
  await page.close({ runBeforeUnload: true });
  await closed;
  const reopened = await context.newPage();
  await reopened.goto(base + "/admin/tag/add");
  check((await reopened.inputValue("#tag")) === "Закрытая вкладка", "text typed before the tab was closed comes back");
  await reopened.click("[data-draft-notice] button:has-text('Отбросить')");
  check((await reopened.inputValue("#tag")) === "" && (await reopened.inputValue("#url")) === "",
        "discarding empties the new-tag form again");
  await reopened.close();
  page = await context.newPage();

  // Unpublish: it leaves the public pages.
  await page.goto(editUrl);
  await page.check("input[name=publish_mode][value=draft]");
  await Promise.all([page.waitForNavigation(), page.click("button[value=save]")]);
  check(page.url() === base + "/admin", "saving returns to the list");
  check((await page.locator("tr.is-saved td.state").textContent()).trim() === "Черновик", "the list shows it as a draft");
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
