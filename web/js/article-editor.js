// The article text field of the article form ([data-editor]):
// - Tab indents the line or the selected lines, Shift+Tab takes one indent
//   away; Esc, then Tab, leaves the field as usual, so the keyboard is never
//   trapped in it;
// - the hint beside the label names the format chosen (Markdown or HTML);
// - a live preview beside the field (below it on a narrow screen) shows the
//   article as readers will see it: the form's fields are posted to the
//   preview address of the form's "Предпросмотр" button a moment after the
//   last change, and the page it answers is shown in a frame that runs no
//   script. Nothing is stored.
// Without this script the form works the same, only without these aids.
(function () {
  "use strict";

  var INDENT = "\t";
  var PREVIEW_DELAY_MS = 500;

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

  // ---- The format hint ----

  function bindFormatHint(form) {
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
        frame.srcdoc = answer.text;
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
    editor.classList.add("editor--split");
    form.addEventListener("input", refreshSoon);
    form.addEventListener("change", refreshSoon);
    form.addEventListener("draft:applied", refreshSoon);
    refresh();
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
    }
  });
})();
