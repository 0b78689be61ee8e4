// The article text field of the article form ([data-editor]):
// - Tab indents the line or the selected lines, Shift+Tab takes one indent
//   away; Esc, then Tab, leaves the field as usual, so the keyboard is never
//   trapped in it;
// - the hint beside the label names the format chosen (Markdown or HTML);
//   the last format chosen in this browser is the one a new article starts
//   with;
// - a live preview beside the field (below it on a narrow screen) shows the
//   article as readers will see it, from its title on (the full preview
//   keeps the site's header and the banner): the form's fields are posted to
//   the preview address of the form's "Предпросмотр" button a moment after
//   the last change, and the page it answers is shown in a frame that runs
//   no script and is one stop of the Tab key. Nothing is stored.
// - Enter on a choice or a box of the form does not send it, and a new,
//   empty form starts with the cursor in its title.
// Without this script the form works the same, only without these aids.
(function () {
  "use strict";

  var INDENT = "\t";
  var PREVIEW_DELAY_MS = 500;
  var FORMAT_KEY = "blog-article-format";
  // What the pane leaves out of the preview page: it shows the article.
  var OUTSIDE_ARTICLE = ".site-header, .preview-banner, .site-footer, .sidebar, .related, .pager";
  var FOCUSABLE = "a[href], area[href], button, input, select, textarea, iframe, summary, pre, [tabindex], [contenteditable]";

  // ---- Indenting ----

  // Replaces [from, to) of the field's value, as typing would: the browser's
  // undo keeps the change where it can.
  function replaceRange(field, from, to, text, selectFrom, selectTo) {
    field.focus();
    field.setSelectionRange(from, to);
    var typed = false;
    try {
      typed = document.execCommand("insertText", false, text);
    } catch (e) {
      typed = false;
    }
    if (!typed || field.value.slice(from, from + text.length) !== text) {
      field.setRangeText(text, from, to, "end");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }
    field.setSelectionRange(selectFrom, selectTo);
  }
  // For the form's other scripts (article-pictures.js), loaded after this one.
  window.articleEditor = { replaceRange: replaceRange };

  function indent(field, outdent) {
    var value = field.value;
    var start = field.selectionStart;
    var end = field.selectionEnd;
    if (!outdent && value.slice(start, end).indexOf("\n") < 0) {
      replaceRange(field, start, end, INDENT, start + INDENT.length, start + INDENT.length);
      return;
    }
    // Whole lines, from the start of the first to the end of the last; a
    // selection that ends at a line's start leaves that line alone.
    var first = start === 0 ? 0 : value.lastIndexOf("\n", start - 1) + 1;
    var last = end > start && value.charAt(end - 1) === "\n" ? end - 1 : end;
    var lineEnd = value.indexOf("\n", last);
    if (lineEnd < 0) lineEnd = value.length;
    var lines = value.slice(first, lineEnd).split("\n");
    var firstShift = 0;
    for (var i = 0; i < lines.length; i++) {
      var line = lines[i];
      var cut = 0;
      if (!outdent) {
        lines[i] = INDENT + line;
      } else {
        if (line.charAt(0) === "\t") {
          cut = 1;
        } else {
          while (cut < 4 && line.charAt(cut) === " ") cut++;
        }
        lines[i] = line.slice(cut);
      }
      if (i === 0) firstShift = outdent ? -cut : INDENT.length;
    }
    var text = lines.join("\n");
    var grown = text.length - (lineEnd - first);
    // The selection stays over the same characters.
    replaceRange(field, first, lineEnd, text, Math.max(first, start + firstShift), Math.max(first, end + grown));
  }

  function bindIndent(field) {
    var escaped = false;
    field.addEventListener("keydown", function (event) {
      if (event.key === "Escape") {
        escaped = true;
        return;
      }
      var leaving = escaped;
      escaped = false;
      if (event.key !== "Tab" || leaving || event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      indent(field, event.shiftKey);
    });
    field.addEventListener("blur", function () {
      escaped = false;
    });
    var keys = document.getElementById("text-keys");
    if (keys) {
      keys.hidden = false;
      var described = field.getAttribute("aria-describedby");
      field.setAttribute("aria-describedby", described ? described + " text-keys" : "text-keys");
    }
  }

  // ---- The format: its hint, and the one remembered for new articles ----

  function readFormat() {
    try {
      return window.localStorage.getItem(FORMAT_KEY);
    } catch (e) {
      return null;
    }
  }

  function rememberFormat(value) {
    try {
      window.localStorage.setItem(FORMAT_KEY, value);
    } catch (e) {
      // Storage refused: new articles start with the blog's default.
    }
  }

  // A new article's form shown for the first time (not again after a post)
  // starts with the format chosen last in this browser. It runs before the
  // drafts are brought back, so a kept draft keeps its own format.
  function startWithRememberedFormat(form) {
    var isNew = (parseInt(form.getAttribute("data-draft-id"), 10) || 0) === 0;
    if (!isNew || document.querySelector(".alert[role=alert]")) return;
    var remembered = readFormat();
    var choice = remembered ? form.querySelector("input[name=format][value='" + remembered + "']") : null;
    if (choice) choice.checked = true;
  }

  function bindFormatHint(form) {
    form.addEventListener("change", function (event) {
      if (event.target.name === "format" && event.target.checked) rememberFormat(event.target.value);
    });
    var hint = form.querySelector("[data-format-hint]");
    if (!hint) return;
    function show() {
      var chosen = form.querySelector("input[name=format]:checked");
      hint.textContent = chosen && chosen.value === "markdown" ? "Markdown" : "HTML";
    }
    form.addEventListener("change", function (event) {
      if (event.target.name === "format") show();
    });
    // A restored draft sets the choice without a change event, before or
    // after this runs.
    form.addEventListener("draft:applied", show);
    show();
  }

  // ---- The live preview ----

  function bindPreview(form, editor) {
    var pane = editor.querySelector("[data-live-preview]");
    var button = form.querySelector("[data-preview-button]");
    if (!pane || !button || !window.fetch || !window.URLSearchParams || !window.FormData) return;
    var frame = pane.querySelector("iframe");
    var state = pane.querySelector("[data-live-preview-state]");
    if (!frame || !("srcdoc" in frame)) return;
    var address = button.formAction;
    var timer = 0;
    var sent = 0;
    var controller = null;
    var scrollTop = 0;

    // The frame's own scroll position survives each new page.
    frame.addEventListener("load", function () {
      try {
        frame.contentWindow.scrollTo(0, scrollTop);
      } catch (e) {
        // A frame we cannot read keeps its start position.
      }
    });

    function say(text) {
      if (state) state.textContent = text;
    }

    // The preview page as the pane shows it: the article alone, nothing in
    // it reachable by Tab, so that the frame is one stop (it scrolls with
    // the arrow keys once reached).
    function paneDocument(html) {
      if (!window.DOMParser) return html;
      var page = new DOMParser().parseFromString(html, "text/html");
      var outside = page.querySelectorAll(OUTSIDE_ARTICLE);
      for (var i = 0; i < outside.length; i++) outside[i].parentNode.removeChild(outside[i]);
      var focusable = page.querySelectorAll(FOCUSABLE);
      for (var j = 0; j < focusable.length; j++) focusable[j].setAttribute("tabindex", "-1");
      page.documentElement.classList.add("preview-pane");
      return "<!DOCTYPE html>\n" + page.documentElement.outerHTML;
    }

    function refresh() {
      timer = 0;
      var number = ++sent;
      if (controller) controller.abort();
      controller = window.AbortController ? new AbortController() : null;
      try {
        scrollTop = frame.contentWindow ? frame.contentWindow.scrollY : 0;
      } catch (e) {
        scrollTop = 0;
      }
      say("обновляется…");
      fetch(address, {
        method: "POST",
        credentials: "same-origin",
        headers: { "Content-Type": "application/x-www-form-urlencoded" },
        body: new URLSearchParams(new FormData(form)).toString(),
        signal: controller ? controller.signal : undefined
      }).then(function (response) {
        return response.text().then(function (text) {
          return { ok: response.ok, text: text };
        });
      }).then(function (answer) {
        if (number !== sent) return;
        if (!answer.ok) {
          say("не удалось обновить");
          return;
        }
        frame.srcdoc = paneDocument(answer.text);
        say("");
      }).catch(function (error) {
        if (number === sent && (!error || error.name !== "AbortError")) say("не удалось обновить");
      });
    }

    function refreshSoon() {
      if (timer) window.clearTimeout(timer);
      timer = window.setTimeout(refresh, PREVIEW_DELAY_MS);
    }

    pane.hidden = false;
    frame.tabIndex = 0;
    editor.classList.add("editor--split");
    form.addEventListener("input", refreshSoon);
    form.addEventListener("change", refreshSoon);
    form.addEventListener("draft:applied", refreshSoon);
    refresh();
  }

  // ---- Enter on choices ----

  // A browser sends the form on Enter in any of its inputs; on a radio
  // button or a box that is a surprise, and half a form is stored.
  function bindEnterGuard(form) {
    form.addEventListener("keydown", function (event) {
      var target = event.target;
      if (event.key === "Enter" && target.tagName === "INPUT" && (target.type === "radio" || target.type === "checkbox")) {
        event.preventDefault();
      }
    });
  }

  // A new, empty form starts with the cursor in its first field.
  function focusFirstField(form) {
    var first = form.querySelector("input[type=text], textarea");
    var isNew = (parseInt(form.getAttribute("data-draft-id"), 10) || 0) === 0;
    if (!isNew || !first || first.value !== "" || document.activeElement !== document.body) return;
    if (form.querySelector("[aria-invalid=true]") || document.querySelector("[data-draft-notice]")) return;
    first.focus();
  }

  // Deferred, this runs after admin.js and before either binds anything on
  // DOMContentLoaded.
  var forms = document.querySelectorAll("form[data-draft]");
  for (var f = 0; f < forms.length; f++) {
    if (forms[f].querySelector("[data-editor]")) startWithRememberedFormat(forms[f]);
  }

  // ---- The publish choice: the date only where it means something ----
  // The date for "now" and a schedule, the time for a schedule alone.
  // Without this script every field stays in view.
  function bindPublishChoice(panel) {
    var date = panel.querySelector("[data-publish-date]");
    var clock = panel.querySelector("[data-schedule-clock]");
    var nowHint = panel.querySelector("[data-publish-now-hint]");
    function show() {
      var checked = panel.querySelector("input[name=publish_mode]:checked");
      var mode = checked ? checked.value : "now";
      if (date) date.hidden = mode === "draft";
      if (clock) clock.hidden = mode !== "schedule";
      if (nowHint) nowHint.hidden = mode !== "now";
    }
    panel.addEventListener("change", show);
    var form = panel.closest("form");
    if (form) form.addEventListener("draft:applied", show);
    show();
  }

  document.addEventListener("DOMContentLoaded", function () {
    var panels = document.querySelectorAll("[data-publish]");
    for (var p = 0; p < panels.length; p++) bindPublishChoice(panels[p]);
  });

  document.addEventListener("DOMContentLoaded", function () {
    var editors = document.querySelectorAll("[data-editor]");
    for (var i = 0; i < editors.length; i++) {
      var editor = editors[i];
      var form = editor.closest("form");
      var field = editor.querySelector("textarea");
      if (!form || !field) continue;
      bindIndent(field);
      bindFormatHint(form);
      bindPreview(form, editor);
      bindEnterGuard(form);
      focusFirstField(form);
    }
  });
})();
