// The header's search field as a combobox: while a query is typed, the
// articles it finds are offered in a list under the field. Arrow keys move
// through them (the focus stays in the field, aria-activedescendant names
// the option), Enter opens the chosen article, Escape closes the list.
// search-suggest.js loads it when the field is first focused; without
// either script the field is a plain search form.
"use strict";
(function () {
  const input = document.getElementById("site-search-query");
  if (!input || !window.fetch || input.hasAttribute("role")) return;
  const form = input.form;
  // The list's looks live with the search page's.
  const styles = new URL("../css/search.css", document.currentScript.src);
  styles.search = new URL(document.currentScript.src).search;
  if (![...document.styleSheets].some((sheet) => sheet.href && new URL(sheet.href).pathname === styles.pathname)) {
    document.head.append(Object.assign(document.createElement("link"), { rel: "stylesheet", href: styles.href }));
  }
  const listId = "site-search-list";
  const list = document.createElement("ul");
  list.id = listId;
  list.className = "site-search__list";
  list.setAttribute("role", "listbox");
  list.setAttribute("aria-label", "Статьи по запросу");
  list.hidden = true;
  const status = document.createElement("span");
  status.className = "visually-hidden";
  status.setAttribute("role", "status");
  form.append(list, status);

  input.setAttribute("role", "combobox");
  input.setAttribute("aria-autocomplete", "list");
  input.setAttribute("aria-expanded", "false");
  input.setAttribute("aria-controls", listId);
  input.setAttribute("autocomplete", "off");

  let options = [];  // the <li> shown
  let active = -1;   // index into options, -1 for none
  let asked = 0;     // the number of the latest request; older answers are dropped
  let timer = 0;

  function choose(index) {
    if (active >= 0) options[active].setAttribute("aria-selected", "false");
    active = index;
    if (active >= 0) {
      options[active].setAttribute("aria-selected", "true");
      input.setAttribute("aria-activedescendant", options[active].id);
      options[active].scrollIntoView({ block: "nearest" });
    } else {
      input.removeAttribute("aria-activedescendant");
    }
  }

  function open(show) {
    list.hidden = !show;
    input.setAttribute("aria-expanded", String(show));
    if (!show) choose(-1);
  }

  function render(suggestions) {
    choose(-1);
    options = suggestions.map((s, i) => {
      const li = document.createElement("li");
      li.id = listId + "-" + i;
      li.className = "site-search__option";
      li.setAttribute("role", "option");
      li.setAttribute("aria-selected", "false");
      li.dataset.url = s.url;
      li.textContent = s.title;
      return li;
    });
    list.replaceChildren(...options);
    open(options.length > 0 && document.activeElement === input);
    status.textContent = options.length ? `Статей по запросу: ${options.length}` : "";
  }

  function ask() {
    const query = input.value.trim();
    const number = ++asked;
    if (query.length < 2) {
      render([]);
      return;
    }
    fetch("/search/suggest?q=" + encodeURIComponent(query), { headers: { Accept: "application/json" } })
      .then((r) => (r.ok ? r.json() : { suggestions: [] }))
      .then((answer) => {
        if (number === asked) render(answer.suggestions || []);
      })
      .catch(() => {
        if (number === asked) render([]);
      });
  }

  input.addEventListener("input", () => {
    clearTimeout(timer);
    timer = setTimeout(ask, 120);
  });

  input.addEventListener("keydown", (event) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      if (!options.length) return;
      event.preventDefault();
      if (list.hidden) {
        open(true);
        if (event.altKey) return;
      }
      const last = options.length - 1;
      if (event.key === "ArrowDown") choose(active >= last ? 0 : active + 1);
      else choose(active <= 0 ? last : active - 1);
    } else if (event.key === "Enter") {
      if (!list.hidden && active >= 0) {
        event.preventDefault();
        location.assign(options[active].dataset.url);
      }
    } else if (event.key === "Escape") {
      if (!list.hidden) {
        event.preventDefault();
        open(false);
      }
    }
  });

  // Pressing on an option keeps the focus in the field; the click opens it.
  list.addEventListener("mousedown", (event) => event.preventDefault());
  list.addEventListener("click", (event) => {
    const option = event.target.closest("[role=option]");
    if (option) location.assign(option.dataset.url);
  });
  input.addEventListener("blur", () => open(false));
  input.addEventListener("focus", () => {
    if (options.length) open(true);
  });
  // What was typed while this script loaded.
  if (document.activeElement === input && input.value.trim()) ask();
})();
