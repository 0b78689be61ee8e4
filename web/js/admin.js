// Administration helpers, bound once the page is read:
// - slugs: a form marked with data-slug-source and data-slug-target fills its
//   URL field from the title while the URL is empty or still the one made
//   from the title, so a new article or tag gets a Latin address without
//   typing it twice;
// - drafts: a form marked with data-draft keeps what is typed in the
//   browser's localStorage, under the form's address and the tab's own id,
//   until the blog says it was saved, and offers it back when the form opens
//   again in that tab after a post that failed or never arrived; a tab that
//   opens the form anew takes over the draft of a tab that was closed. Two
//   tabs with the same form keep two drafts;
// - messages: a form that comes back with messages puts the focus on the
//   first field in error.
// Without this script the forms work the same, only without these aids.
(function () {
  "use strict";

  // ---- Slugs ----

  var letters = {
    а: "a", б: "b", в: "v", г: "g", д: "d", е: "e", ё: "e", ж: "zh", з: "z", и: "i", й: "y",
    к: "k", л: "l", м: "m", н: "n", о: "o", п: "p", р: "r", с: "s", т: "t", у: "u", ф: "f",
    х: "h", ц: "c", ч: "ch", ш: "sh", щ: "sch", ъ: "", ы: "y", ь: "", э: "e", ю: "yu", я: "ya",
    "+": "-plus", "#": "-sharp"
  };

  function slug(text) {
    var out = "";
    var lower = text.toLowerCase();
    for (var i = 0; i < lower.length; i++) {
      var ch = lower.charAt(i);
      out += Object.prototype.hasOwnProperty.call(letters, ch) ? letters[ch] : ch;
    }
    return out
      .replace(/[^a-z0-9]+/g, "-")
      .replace(/^-+|-+$/g, "")
      .slice(0, 120);
  }

  function bindSlug(form) {
    var source = form.querySelector("[name='" + form.dataset.slugSource + "']");
    var target = form.querySelector("[name='" + form.dataset.slugTarget + "']");
    if (!source || !target) return;
    var follows = false;
    function settle() {
      follows = target.value === "" || target.value === slug(source.value);
    }
    settle();
    source.addEventListener("input", function () {
      if (follows) target.value = slug(source.value);
    });
    target.addEventListener("input", function () {
      follows = target.value === "";
    });
    // A restored or discarded draft replaces both values at once.
    form.addEventListener("draft:applied", settle);
  }

  // ---- Storage that may be missing or full: every failure is ignored ----

  function store(name) {
    try {
      return window[name] || null;
    } catch (e) {
      return null;
    }
  }

  function readItem(storage, key) {
    try {
      return storage ? storage.getItem(key) : null;
    } catch (e) {
      return null;
    }
  }

  function writeItem(storage, key, value) {
    try {
      if (storage) storage.setItem(key, value);
    } catch (e) {
      // Full or refused: the form still posts; only the safety copy is missing.
    }
  }

  function removeItem(storage, key) {
    try {
      if (storage) storage.removeItem(key);
    } catch (e) {
      // Nothing to do.
    }
  }

  // ---- Drafts ----

  var DRAFT_PREFIX = "blog-draft:";
  // The form this tab posted last, so the page the post leads to can tell
  // whether that form was saved.
  var POSTED_KEY = "blog-draft-posted";
  var SAVE_DELAY_MS = 400;
  var MAX_AGE_MS = 30 * 24 * 60 * 60 * 1000;
  var TEXT_TYPES = { text: true, date: true, time: true, url: true, search: true, email: true, number: true, tel: true };
  var MONTHS = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа",
                "сентября", "октября", "ноября", "декабря"];

  var local = store("localStorage");
  var session = store("sessionStorage");

  // Each tab has an id of its own, kept in its sessionStorage, and says it
  // is alive with a time mark in localStorage, renewed while it is open and
  // removed when it goes. A tab's drafts are its own while it lives.
  var TAB_ID_KEY = "blog-tab-id";
  var ALIVE_PREFIX = "blog-tab-alive:";
  var ALIVE_EVERY_MS = 20 * 1000;
  // Longer than a hidden tab's timers may sleep (a minute in Chromium).
  var ALIVE_FOR_MS = 3 * 60 * 1000;

  function isAlive(id) {
    var mark = parseInt(readItem(local, ALIVE_PREFIX + id), 10);
    return mark > 0 && Date.now() - mark < ALIVE_FOR_MS;
  }

  function localKeys(prefix) {
    var keys = [];
    try {
      for (var i = 0; local && i < local.length; i++) {
        var key = local.key(i);
        if (key && key.indexOf(prefix) === 0) keys.push(key);
      }
    } catch (e) {
      // Unreadable storage: no keys.
    }
    return keys;
  }

  // This tab's id, made on its first form; none without storage. A tab
  // duplicated from a live one carries that one's id and gets its own.
  function tabId() {
    if (!session || !local) return "";
    var id = readItem(session, TAB_ID_KEY);
    if (!id || isAlive(id)) {
      id = Date.now().toString(36) + Math.random().toString(36).slice(2, 10);
      writeItem(session, TAB_ID_KEY, id);
    }
    var marks = localKeys(ALIVE_PREFIX);
    for (var i = 0; i < marks.length; i++) {
      if (!isAlive(marks[i].slice(ALIVE_PREFIX.length))) removeItem(local, marks[i]);
    }
    function alive() {
      writeItem(local, ALIVE_PREFIX + id, String(Date.now()));
    }
    alive();
    window.setInterval(alive, ALIVE_EVERY_MS);
    window.addEventListener("pagehide", function () {
      removeItem(local, ALIVE_PREFIX + id);
    });
    window.addEventListener("pageshow", function (event) {
      if (event.persisted) alive();
    });
    return id;
  }

  // Routes match without regard to case or a trailing slash; so do drafts.
  function formKey(path) {
    return DRAFT_PREFIX + path.toLowerCase().replace(/\/+$/, "");
  }

  function draftKey(path, tab) {
    return tab ? formKey(path) + "@" + tab : formKey(path);
  }

  // The newest draft of this form left by a tab that is gone (or kept before
  // drafts had tabs), moved under `key`; null when there is none.
  function adoptDraft(path, key) {
    var base = formKey(path);
    var candidates = localKeys(base + "@");
    if (readItem(local, base) !== null) candidates.push(base);
    var newest = null;
    var newestKey = "";
    for (var i = 0; i < candidates.length; i++) {
      var owner = candidates[i] === base ? "" : candidates[i].slice(base.length + 1);
      if (candidates[i] === key || (owner && isAlive(owner))) continue;
      var draft = readDraft(candidates[i]);
      if (draft && (!newest || draft.at > newest.at)) {
        newest = draft;
        newestKey = candidates[i];
      }
    }
    if (!newest) return null;
    writeItem(local, key, readItem(local, newestKey));
    removeItem(local, newestKey);
    return newest;
  }

  // The form's values: texts by field name, and the checked boxes and
  // choices as "name=value", sorted.
  function snapshot(form) {
    var values = {};
    var checked = [];
    for (var i = 0; i < form.elements.length; i++) {
      var el = form.elements[i];
      if (!el.name || el.disabled) continue;
      if (el.type === "checkbox" || el.type === "radio") {
        if (el.checked) checked.push(el.name + "=" + el.value);
      } else if (el.tagName === "TEXTAREA" || (el.tagName === "INPUT" && TEXT_TYPES[el.type])) {
        values[el.name] = el.value;
      }
    }
    checked.sort();
    return { values: values, checked: checked };
  }

  function sameSnapshot(a, b) {
    var names = Object.keys(a.values);
    if (names.length !== Object.keys(b.values).length) return false;
    for (var i = 0; i < names.length; i++) {
      if (a.values[names[i]] !== b.values[names[i]]) return false;
    }
    return a.checked.join("\n") === b.checked.join("\n");
  }

  function apply(form, snap) {
    for (var i = 0; i < form.elements.length; i++) {
      var el = form.elements[i];
      if (!el.name) continue;
      if (el.type === "checkbox" || el.type === "radio") {
        el.checked = snap.checked.indexOf(el.name + "=" + el.value) >= 0;
      } else if (Object.prototype.hasOwnProperty.call(snap.values, el.name) &&
                 (el.tagName === "TEXTAREA" || (el.tagName === "INPUT" && TEXT_TYPES[el.type]))) {
        el.value = snap.values[el.name];
      }
    }
    form.dispatchEvent(new CustomEvent("draft:applied"));
  }

  // A kept draft, or null when there is none, it is too old or not ours.
  function readDraft(key) {
    var text = readItem(local, key);
    if (!text) return null;
    var draft = null;
    try {
      draft = JSON.parse(text);
    } catch (e) {
      draft = null;
    }
    var valid = draft && typeof draft.at === "number" && draft.values && typeof draft.values === "object" &&
                Array.isArray(draft.checked) && Date.now() - draft.at < MAX_AGE_MS;
    if (valid) {
      for (var name in draft.values) {
        if (typeof draft.values[name] !== "string") valid = false;
      }
    }
    if (!valid) {
      removeItem(local, key);
      return null;
    }
    return draft;
  }

  function writeDraft(key, form) {
    var snap = snapshot(form);
    writeItem(local, key, JSON.stringify({ at: Date.now(), values: snap.values, checked: snap.checked }));
  }

  function pad(n) {
    return (n < 10 ? "0" : "") + n;
  }

  // "21 декабря, 14:05"; the year only when it is not this one.
  function draftTime(ms) {
    var d = new Date(ms);
    var text = d.getDate() + " " + MONTHS[d.getMonth()];
    if (d.getFullYear() !== new Date().getFullYear()) text += " " + d.getFullYear();
    return text + ", " + pad(d.getHours()) + ":" + pad(d.getMinutes());
  }

  // The notice of a restored draft, with the button that puts back what the
  // page first showed.
  function offerRestored(form, key, draft, shown, onDiscard) {
    var notice = document.createElement("div");
    notice.className = "notice notice--draft";
    notice.setAttribute("role", "status");
    notice.setAttribute("data-draft-notice", "");
    var text = document.createElement("p");
    text.className = "notice__text";
    text.textContent = "Восстановлен несохранённый текст от " + draftTime(draft.at);
    var discard = document.createElement("button");
    discard.type = "button";
    discard.className = "button button--small button--ghost";
    discard.textContent = "Отбросить";
    discard.addEventListener("click", function () {
      onDiscard();
      apply(form, shown);
      removeItem(local, key);
      notice.parentNode.removeChild(notice);
      var first = form.querySelector("input, textarea");
      if (first) first.focus();
    });
    notice.appendChild(text);
    notice.appendChild(discard);
    form.parentNode.insertBefore(notice, form);
  }

  // The page's "saved" notice, if it has one: {kind, id}.
  function savedNotice() {
    var notice = document.querySelector("[data-saved]");
    if (!notice) return null;
    return { kind: notice.getAttribute("data-saved"), id: parseInt(notice.getAttribute("data-saved-id"), 10) || 0 };
  }

  // After a save the browser lands on the list (or, saving and staying, on
  // the form again) with the saved notice: the draft of the form this tab
  // posted is no longer needed. A new record's form has id 0 and matches any
  // saved record of its kind; an edit form matches its own record only.
  function settlePosted(saved) {
    var text = readItem(session, POSTED_KEY);
    if (!text || !saved) return;
    var posted = null;
    try {
      posted = JSON.parse(text);
    } catch (e) {
      posted = null;
    }
    if (!posted || typeof posted.key !== "string" || posted.key.indexOf(DRAFT_PREFIX) !== 0) {
      removeItem(session, POSTED_KEY);
      return;
    }
    if (posted.kind === saved.kind && (!posted.id || !saved.id || posted.id === saved.id)) {
      removeItem(local, posted.key);
      removeItem(session, POSTED_KEY);
    }
  }

  function bindDraft(form, saved, tab) {
    var key = draftKey(window.location.pathname, tab);
    var kind = form.getAttribute("data-draft");
    var id = parseInt(form.getAttribute("data-draft-id"), 10) || 0;
    var timer = 0;

    function saveNow() {
      if (timer) window.clearTimeout(timer);
      timer = 0;
      writeDraft(key, form);
    }
    function saveSoon() {
      if (timer) window.clearTimeout(timer);
      timer = window.setTimeout(saveNow, SAVE_DELAY_MS);
    }
    function flush() {
      if (timer) saveNow();
    }

    if (saved && saved.kind === kind && saved.id === id) {
      // Shown again right after its save: the page holds what was stored.
      removeItem(local, key);
    } else {
      var draft = readDraft(key) || adoptDraft(window.location.pathname, key);
      var shown = snapshot(form);
      if (draft && !sameSnapshot(draft, shown)) {
        apply(form, draft);
        offerRestored(form, key, draft, shown, function () {
          if (timer) window.clearTimeout(timer);
          timer = 0;
        });
      }
    }

    form.addEventListener("input", saveSoon);
    form.addEventListener("change", saveSoon);
    // Kept through the post: it is cleared only when the blog says it saved.
    form.addEventListener("submit", function () {
      saveNow();
      writeItem(session, POSTED_KEY, JSON.stringify({ key: key, kind: kind, id: id }));
    });
    window.addEventListener("pagehide", flush);
    document.addEventListener("visibilitychange", function () {
      if (document.visibilityState === "hidden") flush();
    });
  }

  // ---- Messages ----

  function focusFirstError(form) {
    var field = form.querySelector("[aria-invalid='true']");
    if (field) field.focus();
  }

  document.addEventListener("DOMContentLoaded", function () {
    var saved = savedNotice();
    settlePosted(saved);
    var forms = document.querySelectorAll("form[data-slug-source][data-slug-target]");
    for (var i = 0; i < forms.length; i++) bindSlug(forms[i]);
    forms = document.querySelectorAll("form[data-draft]");
    var tab = forms.length ? tabId() : "";
    for (var j = 0; j < forms.length; j++) {
      bindDraft(forms[j], saved, tab);
      focusFirstError(forms[j]);
    }
  });
})();
