// One article from an empty form to the public page, as a new author does
// it: a picture uploaded from disk on the form, Markdown with a Go block
// (`ch <- v`, `if a < b`), one tag ticked and one typed new, «Опубликовать
// сейчас», save. Once with the mouse and the keyboard as anyone would, in
// at most 10 actions and 3 page loads; once by keyboard alone, counting the
// keys. Each run counts what it does and prints it, then checks the public
// article: the picture with its size, both tags, the highlighted block with
// `<-` and `<` intact. Screenshots of the filled form at 1280 and 375 px go
// to OUT_DIR.
"use strict";
const fs = require("fs");
const path = require("path");
const { launchChromium, requireEnv, axeFindings, Problems, runWalk, authorContext, shootWholePage } =
  require("./walk_support");

const base = requireEnv("BLOG_URL");
const out = requireEnv("OUT_DIR");
const MAX_ACTIONS = 10;
const MAX_LOADS = 3;
const MAX_KEYS = 40;

const goBlock = (name) => [
  "## " + name,
  "",
  "Канал передаёт значение, а сравнение выбирает меньшее:",
  "",
  "```go",
  "func send(ch chan<- int, a, b int) {",
  "\tv := b",
  "\tif a < b {",
  "\t\tv = a",
  "\t}",
  "\tch <- v",
  "}",
  "```",
  "",
].join("\n");

// A real PNG of 800 × 400 made by the browser, as a file on disk.
async function pictureFile(page, name) {
  const data = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 800;
    canvas.height = 400;
    const g = canvas.getContext("2d");
    g.fillStyle = "#2b5fa8";
    g.fillRect(0, 0, 800, 400);
    g.fillStyle = "#fff";
    g.font = "bold 72px sans-serif";
    g.fillText("ch <- v", 200, 230);
    return canvas.toDataURL("image/png").split(",")[1];
  });
  const file = path.join(out, name);
  fs.writeFileSync(file, Buffer.from(data, "base64"));
  return file;
}

// Counts the page loads of `page`'s own frame: each document it shows,
// whether opened, posted to or reached by a redirect.
function countLoads(page) {
  const count = { loads: 0 };
  page.on("framenavigated", (frame) => {
    if (frame === page.mainFrame()) count.loads += 1;
  });
  return count;
}

// The public article at `address`: what a reader must see.
async function checkPublished(page, problems, what, names) {
  const text = (await page.textContent("body")) || "";
  problems.check(text.includes(names.title), `${what}: the article is public under its title`);
  const image = await page.$eval(".post__image", (img) => ({ w: img.getAttribute("width"), h: img.getAttribute("height") }))
    .catch(() => null);
  problems.check(image && image.w === "800" && image.h === "400",
                 `${what}: the uploaded picture is shown with its size (${JSON.stringify(image)})`);
  const tags = await page.$$eval(".post__tags .tag", (links) => links.map((a) => a.textContent.trim()));
  problems.check(tags.includes(names.existingTag) && tags.includes(names.newTag),
                 `${what}: both tags are on the article (${tags.join(", ")})`);
  const block = await page.$eval("pre.code[data-lang=Go]", (pre) => ({
    text: pre.textContent,
    tokens: Array.from(pre.querySelectorAll("span[class]"), (span) => span.textContent),
  })).catch(() => null);
  const marked = block ? ["func", "chan", "if"].filter((word) => block.tokens.includes(word)) : [];
  problems.check(marked.length === 3, `${what}: the Go block is highlighted (marked: ${block ? block.tokens.join(" ") : "no block"})`);
  problems.check(block && block.text.includes("ch <- v") && block.text.includes("if a < b") &&
                 block.text.includes("chan<- int"), `${what}: «<-» and «<» are intact in the block`);
}

runWalk(async () => {
  fs.mkdirSync(out, { recursive: true });
  const problems = new Problems();
  const browser = await launchChromium();

  // ---- With the mouse and the keyboard ----
  {
    const context = await authorContext(browser);
    const page = await context.newPage();
    const count = countLoads(page);
    let actions = 0;
    const act = async (what, step) => {
      actions += 1;
      console.log(`action ${actions}: ${what}`);
      await step();
    };
    const names = { title: "Каналы и сравнения в Go", existingTag: "Go", newTag: "Каналы" };
    const picture = await pictureFile(page, "channels.png");
    count.loads = 0;  // making the file took no page of the blog

    await act("open the new-article form", () => page.goto(base + "/admin/article/add"));
    await act("type the title (the URL follows it)", () => page.fill("#title", names.title));
    await act("choose the picture on disk", () => page.setInputFiles("input[data-picture-upload=image]", picture));
    await page.waitForFunction(() => /^\/media\//.test(document.getElementById("image").value), null, { timeout: 10000 })
      .catch(() => problems.add("the picture chosen on the form fills the address field"));
    if (!(await page.isChecked("input[name=format][value=markdown]"))) {
      await act("choose Markdown", () => page.check("input[name=format][value=markdown]"));
    }
    await act("type the text", () => page.fill("#text", goBlock("Отправка в канал")));
    await act(`tick the tag «${names.existingTag}»`,
              () => page.check(`.checks label.check:has-text('${names.existingTag}') input`));
    await act(`type the new tag «${names.newTag}»`, () => page.fill("input[name=new_tags]", names.newTag));
    if (!(await page.isChecked("input[name=publish_mode][value=now]"))) {
      await act("choose «Опубликовать сейчас»", () => page.check("input[name=publish_mode][value=now]"));
    }
    await page.frameLocator(".editor__frame").locator("pre.code[data-lang=Go]").waitFor({ timeout: 10000 })
      .catch(() => problems.add("the live preview shows the Go block"));
    // The filled form, for the documentation (not an action of the author).
    await page.evaluate(() => window.scrollTo(0, 0));
    await shootWholePage(page, [1280, 375], (width) => path.join(out, `article-form-${width}.png`), 150);
    for (const finding of await axeFindings(page, { "target-size": { enabled: true } })) {
      problems.add("axe on the filled form: " + finding);
    }
    const loadsBeforeSave = count.loads;
    await act("save", () => Promise.all([page.waitForNavigation(), page.click("button[value=save]")]));
    problems.check(page.url() === base + "/admin", "saving goes back to the list");
    problems.check((await page.textContent("tr.is-saved td.state")).trim() === "Опубликована",
                   "the list says the article is published");
    // The list opens the public page in a tab of its own; here in the same.
    const href = await page.locator("tr.is-saved a[href^='/article/']").first().getAttribute("href");
    await act("open the article on the site", () => page.goto(base + href));
    await checkPublished(page, problems, "by mouse", names);
    console.log(`TASK BY MOUSE AND KEYBOARD: ${actions} actions, ${count.loads} page loads ` +
                `(${loadsBeforeSave} before the save)`);
    problems.check(actions <= MAX_ACTIONS, `at most ${MAX_ACTIONS} actions (${actions})`);
    problems.check(count.loads <= MAX_LOADS, `at most ${MAX_LOADS} page loads (${count.loads})`);
    await context.close();
  }

  // ---- By keyboard alone ----
  {
    const context = await authorContext(browser);
    const page = await context.newPage();
    const names = { title: "Каналы без мыши", existingTag: "Go", newTag: "Клавиатура" };
    const picture = await pictureFile(page, "keyboard.png");
    const count = countLoads(page);
    count.loads = 0;
    let keys = 0;
    let tabs = 0;
    let texts = 0;
    const press = async (key) => {
      keys += 1;
      if (key === "Tab") tabs += 1;
      await page.keyboard.press(key);
    };
    // Text goes in as typed text; each counts as one entry, not per letter.
    const type = async (text) => {
      texts += 1;
      await page.keyboard.insertText(text);
    };
    const focused = (selector) => page.evaluate((s) => document.activeElement && document.activeElement.matches(s), selector);
    // Tab until `selector` has the focus, as a keyboard user does.
    const tabTo = async (selector, what) => {
      for (let i = 0; i < 25; i++) {
        if (await focused(selector)) return true;
        await press("Tab");
      }
      problems.add(`by keyboard: Tab never reaches ${what}`);
      return false;
    };

    await page.goto(base + "/admin/article/add");
    problems.check(await focused("#title"), "by keyboard: the new form starts with the cursor in the title");
    await type(names.title);
    await tabTo("input[name=format]", "the format");
    if (!(await page.isChecked("input[name=format][value=markdown]"))) {
      // Arrows move within a radio group; Markdown is the first choice.
      await press(await focused("input[value=markdown]") ? "Space" : "ArrowLeft");
    }
    await tabTo("#text", "the text");
    await type(goBlock("Без мыши"));
    await press("Escape");
    await tabTo("input[name=publish_mode]", "the publish choice");
    if (!(await page.isChecked("input[name=publish_mode][value=now]"))) {
      problems.add("by keyboard: «Опубликовать сейчас» is the new article's choice");
    }
    await tabTo("input[data-picture-upload=image]", "the picture upload");
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), press("Space")]);
    // The system's file dialog: the file is picked there, not in the page.
    await chooser.setFiles(picture);
    await page.waitForFunction(() => /^\/media\//.test(document.getElementById("image").value), null, { timeout: 10000 })
      .catch(() => problems.add("by keyboard: the picture fills the address field"));
    const tagValue = await page.$eval(`.checks label.check:has-text('${names.existingTag}') input`, (box) => box.value);
    await tabTo(`.checks input[name=tag][value="${tagValue}"]`, "the tag");
    await press("Space");
    await tabTo("input[name=new_tags]", "the new tags");
    await type(names.newTag);
    problems.check(await page.isChecked(`.checks label.check:has-text('${names.existingTag}') input`),
                   "by keyboard: the tag is ticked");
    await Promise.all([page.waitForNavigation(), press("Enter")]);
    problems.check(page.url() === base + "/admin", "by keyboard: Enter in the last field saves and goes back to the list");
    const href = await page.locator("tr.is-saved a[href^='/article/']").first().getAttribute("href").catch(() => null);
    console.log(`TASK BY KEYBOARD ALONE: ${keys} keys (${tabs} of them Tab), ${texts} texts typed, ` +
                `${count.loads} page loads`);
    problems.check(keys < MAX_KEYS, `by keyboard: fewer than ${MAX_KEYS} keys (${keys})`);
    if (href) {
      await page.goto(base + href);
      await checkPublished(page, problems, "by keyboard", names);
    } else {
      problems.add("by keyboard: the list links the saved article's public page");
    }
    await context.close();
  }

  await browser.close();
  problems.finish("publish walk done");
});
