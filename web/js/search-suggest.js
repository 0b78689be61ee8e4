// Loads the header field's suggestions (search-combobox.js) on its first focus.
"use strict";
(function () {
  const input = document.getElementById("site-search-query");
  if (!input) return;
  const src = document.currentScript.src.replace("search-suggest", "search-combobox");
  const load = () => document.head.append(Object.assign(document.createElement("script"), { src }));
  if (document.activeElement === input) load();
  else input.addEventListener("focus", load, { once: true });
})();
