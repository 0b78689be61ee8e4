// The author's studio, step by step: upload a picture, choose it for a new
// article, write the article in Markdown with a Go block (Tab indents, Esc
// then Tab leaves the field), put pictures into the text by choosing,
// dropping and pasting files, watch the live preview, open the full preview
// (always in the same tab), keep one draft per tab, schedule the article a
// few seconds ahead and see it appear on the main page at its moment. Screenshots
// of every step at 1280 px and 375 px go to OUT_DIR. It stops at the first
// step that does not show what it should.
"use strict";
const fs = require("fs");
const path = require("path");
const { launchChromium, requireEnv, axeFindings, axeAdminPages, runWalk, authorContext, shootWholePage } =
  require("./walk_support");

const base = requireEnv("BLOG_URL");
const out = requireEnv("OUT_DIR");
const widths = [1280, 375];
const banner = "Предпросмотр — так статью увидят читатели";
const title = "Семафор на канале";
const markdown = [
  "## Ограничиваем параллельность",
  "",
  "Буферизованный канал работает как *семафор*:",
  "",
  "```go",
  "sem := make(chan struct{}, 3)",
  "for _, job := range jobs {",
  "\tsem <- struct{}{}",
  "\tgo func() { defer func() { <-sem }(); run(job) }()",
  "}",
  "```",
  "",
  "| Размер буфера | Одновременно |",
  "|---|---|",
  "| 1 | одна задача |",
  "| 3 | три задачи |",
  "",
].join("\n");

function check(condition, what) {
  if (!condition) throw new Error("walk failed: " + what);
  console.log("ok: " + what);
}

const two = (n) => String(n).padStart(2, "0");

runWalk(async () => {
  fs.mkdirSync(out, { recursive: true });
  const browser = await launchChromium();
  const context = await authorContext(browser);
  const page = await context.newPage();
  let step = 0;
  const shootPage = async (target, name) => {
    step += 1;
    await shootWholePage(target, widths, (width) => path.join(out, `${two(step)}-${name}-${width}.png`), 150);
  };
  const shoot = (name) => shootPage(page, name);
  const noSeriousAxe = async (target, what) => {
    const findings = await axeFindings(target);
    check(findings.length === 0, `axe finds nothing serious ${what}` + (findings.length ? ": " + findings.join("; ") : ""));
  };
  const overflows = (target) => target.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1);

  // A picture made by the browser itself: a real PNG of 800 × 400.
  await page.goto(base + "/admin/media");
  const png = Buffer.from(await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 800;
    canvas.height = 400;
    const g = canvas.getContext("2d");
    const fill = g.createLinearGradient(0, 0, 800, 400);
    fill.addColorStop(0, "#5a3fd6");
    fill.addColorStop(1, "#1d7044");
    g.fillStyle = fill;
    g.fillRect(0, 0, 800, 400);
    g.fillStyle = "#fff";
    g.font = "bold 64px sans-serif";
    g.fillText("sem <- struct{}{}", 60, 220);
    return canvas.toDataURL("image/png").split(",")[1];
  }), "base64");
  await page.setInputFiles("#media-file", { name: "semaphore.png", mimeType: "image/png", buffer: png });
  await Promise.all([page.waitForNavigation(), page.click("form.media-upload button[type=submit]")]);
  check((await page.textContent("body")).includes("Загружено картинок: 1"), "the picture is uploaded");
  const pictureUrl = await page.$eval(".media-item--added .media-item__thumb", (a) => a.getAttribute("href"));
  check(/^\/media\/[0-9a-f]+\.png$/.test(pictureUrl), "the upload is named by its content: " + pictureUrl);
  await shoot("picture-uploaded");

  // A new article: the picture chosen from the uploads.
  await page.goto(base + "/admin/article/add");
  await page.fill("#title", title);
  check((await page.inputValue("#url")) !== "", "the URL follows the title");
  await page.fill("#url", "semaphore");
  await page.click("button[data-media-picker=image]");
  const choice = page.locator("dialog.media-picker .media-picker__choice", { hasText: pictureUrl });
  await choice.waitFor();
  await shootPage(page, "picture-picker");
  await choice.click();
  check((await page.inputValue("#image")) === pictureUrl, "choosing the picture fills its address");

  // Uploaded from the form itself: a file refused in the blog's words, then a
  // picture that fills the address.
  await page.setInputFiles("input[data-picture-upload=image]",
                           { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("just text") });
  check((await page.textContent("[data-upload-state]")).includes("Это не картинка"), "a text file is not uploaded");
  const smaller = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 640;
    canvas.height = 360;
    const g = canvas.getContext("2d");
    g.fillStyle = "#1d7044";
    g.fillRect(0, 0, 640, 360);
    return canvas.toDataURL("image/png").split(",")[1];
  });
  await page.setInputFiles("input[data-picture-upload=image]",
                           { name: "cover.png", mimeType: "image/png", buffer: Buffer.from(smaller, "base64") });
  await page.waitForFunction((before) => document.getElementById("image").value !== before, pictureUrl);
  const coverUrl = await page.inputValue("#image");
  check(/^\/media\/[0-9a-f]+\.png$/.test(coverUrl) && (await page.textContent("[data-upload-state]")).includes("640 × 360"),
        "a picture chosen on the form is uploaded and fills the address: " + coverUrl);
  await page.click("button[data-media-picker=image]");
  await choice.click();
  check((await page.inputValue("#image")) === pictureUrl, "the first picture is chosen again");

  // Markdown with a Go block; the hint beside the label follows the choice,
  // and a new article in another tab starts with the format chosen last.
  const started = await page.inputValue("input[name=format]:checked");
  check((await page.textContent("[data-format-hint]")).trim() === (started === "markdown" ? "Markdown" : "HTML"),
        "the hint names the format a new article starts with: " + started);
  for (const format of ["html", "markdown"]) {
    await page.check(`input[name=format][value=${format}]`);
    const other = await context.newPage();
    await other.goto(base + "/admin/article/add");
    check((await other.inputValue("input[name=format]:checked")) === format,
          `after choosing ${format}, a new article in another tab starts in ${format}`);
    await other.close();
  }
  check((await page.textContent("[data-format-hint]")).trim() === "Markdown", "the hint names Markdown once chosen");
  await page.fill("#text", markdown);

  // Tab indents inside the text; Esc, then Tab, goes on to the next field.
  await page.focus("#text");
  await page.$eval("#text", (t) => t.setSelectionRange(t.value.length, t.value.length));
  await page.keyboard.press("Tab");
  await page.keyboard.type("отступ");
  check((await page.inputValue("#text")).endsWith("\tотступ"), "Tab puts a tab into the text");
  check(await page.evaluate(() => document.activeElement.id) === "text", "Tab keeps the focus in the text");
  await page.keyboard.press("Shift+Tab");
  check((await page.inputValue("#text")).endsWith("\nотступ"), "Shift+Tab takes the indent away");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Tab");
  check(await page.evaluate(() => document.activeElement.id) !== "text", "Esc, then Tab, leaves the text");
  await page.fill("#text", "один\nдва\nтри");
  await page.focus("#text");
  await page.$eval("#text", (t) => t.setSelectionRange(2, 7));
  await page.keyboard.press("Tab");
  check((await page.inputValue("#text")) === "\tодин\n\tдва\nтри", "Tab indents every selected line");
  await page.keyboard.press("Shift+Tab");
  check((await page.inputValue("#text")) === "один\nдва\nтри", "Shift+Tab takes the indent from every selected line");

  // Pictures into the text, at the cursor, with their size: chosen with the
  // button, dropped on the text, pasted into it.
  await page.fill("#text", "до\nпосле");
  await page.$eval("#text", (t) => t.setSelectionRange(3, 3));
  await page.setInputFiles("input[data-text-picture]", { name: "semaphore.png", mimeType: "image/png", buffer: png });
  const inText = `<img src="${pictureUrl}" alt="" width="800" height="400">`;
  await page.waitForFunction(() => document.getElementById("text").value.includes("<img"));
  check((await page.inputValue("#text")) === `до\n\n${inText}\n\nпосле`,
        "a chosen picture stands at the cursor in a paragraph of its own, with its size");
  const handOver = async (kind) => page.evaluate(async ([kind, data]) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], "cover.png", { type: "image/png" }));
    const text = document.getElementById("text");
    text.focus();
    text.setSelectionRange(text.value.length, text.value.length);
    if (kind === "drop") {
      text.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      text.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    } else {
      text.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
    }
  }, [kind, smaller]);
  const coverInText = `<img src="${coverUrl}" alt="" width="640" height="360">`;
  for (const kind of ["drop", "paste"]) {
    const before = await page.inputValue("#text");
    await handOver(kind);
    await page.waitForFunction((n) => document.getElementById("text").value.split("<img").length > n,
                               before.split("<img").length);
    await page.waitForFunction(() => !document.getElementById("text").value.includes("<!--"));
    const after = await page.inputValue("#text");
    check(after === before.replace(/\n+$/, "") + `\n\n${coverInText}\n`,
          `a picture ${kind === "drop" ? "dropped on" : "pasted into"} the text is uploaded and put at the cursor`);
  }
  // A Markdown picture carries no size: the page gets it from the store.
  const articleText = markdown + "\n" + inText + "\n\n![](" + coverUrl + ")\n";
  await page.fill("#text", articleText);

  // The live preview beside the text shows the article as readers will.
  const pane = page.frameLocator(".editor__frame");
  await pane.locator("pre.code[data-lang=Go]").waitFor({ timeout: 10000 });
  check(await pane.locator(".preview-banner, .site-header, .sidebar").count() === 0,
        "the live preview shows the article alone: no banner, no site header, no sidebar");
  const paneTop = await pane.locator("body").evaluate((body) => {
    const heading = body.querySelector("h1");
    return heading ? heading.getBoundingClientRect().top : -1;
  });
  check(paneTop >= 0 && paneTop < 80, `the live preview starts with the article's title (at ${Math.round(paneTop)} px)`);
  check(await pane.locator(".post__body h2").count() === 1, "the Markdown heading is rendered in the live preview");
  check(await pane.locator(".post__body img[width='800'][height='400']").count() === 1,
        "the picture in the text is in the live preview with its size");
  check(await pane.locator(".post__body table td").count() === 4, "the Markdown table is rendered");
  const tokens = await pane.locator("pre.code[data-lang=Go] span").count();
  check(tokens >= 5, `the Go block with <- is highlighted (${tokens} tokens)`);
  const side = await page.evaluate(() => {
    const text = document.getElementById("text").getBoundingClientRect();
    const frame = document.querySelector(".editor__frame").getBoundingClientRect();
    return { besides: frame.left >= text.right - 1 && Math.abs(frame.top - text.top) < 80 };
  });
  check(side.besides, "at 1280 px the live preview stands beside the text");
  await page.focus("#text");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Tab");
  check(await page.evaluate(() => document.activeElement.classList.contains("editor__frame")),
        "Esc, then Tab, goes from the text to the live preview");
  await page.keyboard.press("PageDown");
  await page.waitForFunction(() => document.querySelector(".editor__frame").contentWindow.scrollY > 0, null,
                             { timeout: 3000 }).catch(() => {});
  check(await page.evaluate(() => document.querySelector(".editor__frame").contentWindow.scrollY > 0),
        "once reached, the live preview scrolls with the keys");
  await page.keyboard.press("Tab");
  check(await page.evaluate(() => document.activeElement.tagName !== "IFRAME" &&
                                  !document.activeElement.classList.contains("editor__frame")),
        "the next Tab leaves the live preview: it is one Tab stop");
  await page.setViewportSize({ width: 375, height: 800 });
  const below = await page.evaluate(() => {
    const text = document.getElementById("text").getBoundingClientRect();
    const frame = document.querySelector(".editor__frame").getBoundingClientRect();
    return frame.top >= text.bottom - 1;
  });
  check(below, "at 375 px the live preview stands below the text");
  check(!(await overflows(page)), "the form does not overflow at 375 px");
  const covered = await page.$eval(".form__bar", (bar) => window.innerHeight - bar.getBoundingClientRect().top);
  check(covered <= 64, `at 375 px the save bar covers ${Math.round(covered)} px of the window (at most 64)`);
  await page.setViewportSize({ width: 1280, height: 900 });

  // Scheduled: a few seconds ahead by the clock of this machine, which the
  // database shares (the time field takes seconds too); set again just
  // before the save, so that the steps between never let the moment pass.
  let moment;
  let clock;  // HH:MM, as the list says it
  let clockValue;  // HH:MM:SS, as the field holds it
  const scheduleAhead = async () => {
    moment = new Date(Date.now() + 10000);
    moment.setMilliseconds(0);
    clock = `${two(moment.getHours())}:${two(moment.getMinutes())}`;
    await page.fill("#publish_time", `${moment.getFullYear()}-${two(moment.getMonth() + 1)}-${two(moment.getDate())}`);
    await page.check("input[name=publish_mode][value=schedule]");
    clockValue = `${clock}:${two(moment.getSeconds())}`;
    await page.fill("#publish_clock", clockValue);
  };
  await scheduleAhead();
  await page.check("label.check:has-text('Go') input");

  // Enter on a choice or a box sends nothing.
  let sent = 0;
  const countPosts = (request) => {
    if (request.method() === "POST" && request.isNavigationRequest()) sent += 1;
  };
  page.on("request", countPosts);
  for (const control of ["input[name=publish_mode][value=schedule]", "label.check:has-text('Go') input",
                         "input[name=format][value=markdown]"]) {
    await page.focus(control);
    await page.keyboard.press("Enter");
  }
  await page.waitForTimeout(300);
  page.off("request", countPosts);
  check(sent === 0 && page.url() === base + "/admin/article/add", "Enter on a choice or a box does not send the form");

  // A reload loses nothing: the kept draft brings back the choices too.
  await page.reload();
  check(await page.isChecked("input[name=format][value=markdown]") &&
        await page.isChecked("input[name=publish_mode][value=schedule]") &&
        (await page.inputValue("#publish_clock")) === clockValue && (await page.inputValue("#text")) === articleText,
        "after a reload the draft brings back the text, its format and the schedule");
  check((await page.textContent("[data-format-hint]")).trim() === "Markdown", "the hint follows the restored format");
  await pane.locator("pre.code[data-lang=Go]").waitFor({ timeout: 10000 });
  await noSeriousAxe(page, "on the article form with the live preview");
  await shoot("article-form");

  // The full preview in a tab of its own, from the posted, unsaved form.
  const [preview] = await Promise.all([context.waitForEvent("page"), page.click("[data-preview-button]")]);
  await preview.waitForLoadState();
  check((await preview.textContent(".preview-banner")).trim() === banner, "the preview tab carries the banner");
  check((await preview.textContent("h1")).includes(title), "the preview shows the unsaved title");
  check(await preview.locator("pre.code[data-lang=Go]").count() === 1, "the preview highlights the Go block");
  check(await preview.$eval(".post__image", (img) => img.getAttribute("src")) !== null, "the preview shows the picture");
  check(await preview.locator(".sidebar, aside").count() > 0, "the preview has the sidebar");
  await noSeriousAxe(preview, "on the preview");
  await shootPage(preview, "preview");
  await preview.setViewportSize({ width: 375, height: 800 });
  check(!(await overflows(preview)), "the preview does not overflow at 375 px");
  const tabs = context.pages().length;
  await page.fill("#title", title + "!");
  await Promise.all([preview.waitForNavigation(), page.click("[data-preview-button]")]);
  check(context.pages().length === tabs && (await preview.textContent("h1")).includes(title + "!"),
        "«Предпросмотр» again shows the new text in the same tab");
  await page.fill("#title", title);
  await preview.close();

  // Each tab keeps its own draft of a new article.
  const tabA = await context.newPage();
  const tabB = await context.newPage();
  for (const [tab, name] of [[tabA, "Черновик вкладки А"], [tabB, "Черновик вкладки Б"]]) {
    await tab.goto(base + "/admin/article/add");
    await tab.fill("#title", name);
    await tab.waitForTimeout(600);
  }
  for (const [tab, name] of [[tabA, "Черновик вкладки А"], [tabB, "Черновик вкладки Б"]]) {
    await tab.reload();
    check((await tab.inputValue("#title")) === name, `after a reload the tab keeps its own draft: «${name}»`);
  }
  await tabA.close({ runBeforeUnload: true });
  await tabB.close({ runBeforeUnload: true });
  const listed = await page.request.get(base + "/admin");
  check(!(await listed.text()).includes(title), "the preview stored nothing");

  // Saved: listed as scheduled, not yet on the main page.
  await scheduleAhead();
  await Promise.all([page.waitForNavigation(), page.click("button[value=save]")]);
  check(page.url() === base + "/admin", "saving returns to the list");
  const monthNames = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября",
                      "октября", "ноября", "декабря"];
  const line = `Запланирована на ${moment.getDate()} ${monthNames[moment.getMonth()]}, ${clock}`;
  // The moment, then the zone it is meant in ("по времени UTC").
  const state = (await page.textContent("tr.is-saved td.state")).trim();
  check(state.startsWith(line + " по "), "the list says: " + state);
  await shoot("article-scheduled");
  await page.goto(base + "/");
  check(!(await page.textContent("body")).includes(title), "the main page does not show it before its moment");

  // At its moment it appears, within a few seconds.
  const deadline = moment.getTime() + 5000;
  let shown = false;
  while (!shown && Date.now() < deadline) {
    await page.waitForTimeout(500);
    const answer = await page.request.get(base + "/");
    shown = (await answer.text()).includes(title);
  }
  check(shown, "the article is on the main page at its moment");
  await page.goto(base + "/");
  await shoot("main-page-published");
  const response = await page.goto(base + "/article/semaphore");
  check(response.status() === 200, "its page is public");
  const image = await page.$eval(".post__image", (img) => ({ w: img.getAttribute("width"), h: img.getAttribute("height") }));
  check(image.w === "800" && image.h === "400", "the picture carries its own size");
  check(await page.locator(".post__body picture img[width='800'][height='400']").count() === 1,
        "the picture in the text carries its size and its variants");
  const markdownPicture = await page.$eval(`.post__body picture img[src='${coverUrl}']`,
                                           (img) => [img.getAttribute("width"), img.getAttribute("height")]).catch(() => null);
  check(markdownPicture && markdownPicture[0] === "640" && markdownPicture[1] === "360",
        "a Markdown picture of the text gets its size on the page: " + JSON.stringify(markdownPicture));
  check(await page.locator("pre.code[data-lang=Go] span").count() >= 5, "the public page highlights the Go block");
  await shoot("article-published");

  // Every administration page, now that each list holds something: a
  // picture, a Markdown article with its schedule, tags.
  const { pages: swept, findings } = await axeAdminPages(page, base, widths);
  console.log("axe swept: " + swept.join(" "));
  for (const finding of findings) console.log("axe: " + finding);
  check(findings.length === 0, `axe finds nothing serious on any administration page at ${widths.join(" and ")} px ` +
                               `(${findings.length} findings)`);

  await browser.close();
  console.log(`walk done: ${step} steps, screenshots in ${out}`);
});
