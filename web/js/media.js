// The list of pictures (/admin/media):
// - "Копировать адрес" puts the picture's address on the clipboard and says
//   so on the button for a moment;
// - the upload form warns before sending more than the server takes in one
//   post (data-limit, in bytes), which it would refuse whole.
// Without this script the page works the same, only without these aids.
(function () {
  "use strict";

  // ---- Copying addresses ----

  function copyText(text) {
    if (navigator.clipboard && window.isSecureContext) return navigator.clipboard.writeText(text);
    // Plain http on another host: the older way, through a selected field.
    return new Promise(function (resolve, reject) {
      var field = document.createElement("textarea");
      field.value = text;
      field.setAttribute("readonly", "");
      field.style.position = "fixed";
      field.style.opacity = "0";
      document.body.appendChild(field);
      field.select();
      var done = false;
      try {
        done = document.execCommand("copy");
      } catch (e) {
        done = false;
      }
      document.body.removeChild(field);
      if (done) resolve(); else reject(new Error("copy refused"));
    });
  }

  function flash(button, text) {
    if (!button.dataset.label) button.dataset.label = button.textContent;
    button.textContent = text;
    clearTimeout(button.flashTimer);
    button.flashTimer = setTimeout(function () {
      button.textContent = button.dataset.label;
    }, 2000);
  }

  document.addEventListener("click", function (event) {
    var button = event.target.closest("button[data-copy]");
    if (!button) return;
    copyText(button.getAttribute("data-copy")).then(
      function () { flash(button, "Скопировано"); },
      function () { flash(button, "Не удалось скопировать"); }
    );
  });

  // ---- The upload's size ----

  // What a multipart body adds around each file (boundary, headers) and at
  // its end, counted generously.
  var perFileOverhead = 512;
  var closingOverhead = 256;

  function bindUpload(form) {
    var limit = Number(form.getAttribute("data-limit"));
    var input = form.querySelector("input[type=file]");
    var warning = form.querySelector(".media-upload__too-big");
    if (!limit || !input || !warning) return;

    function tooBig() {
      var total = closingOverhead;
      for (var i = 0; i < input.files.length; i++) total += input.files[i].size + perFileOverhead;
      return total > limit;
    }
    function show() {
      var over = tooBig();
      warning.hidden = !over;
      if (over) input.setAttribute("aria-invalid", "true"); else input.removeAttribute("aria-invalid");
      return over;
    }
    input.addEventListener("change", show);
    form.addEventListener("submit", function (event) {
      if (show()) {
        event.preventDefault();
        input.focus();
      }
    });
  }

  document.querySelectorAll("form.media-upload[data-limit]").forEach(bindUpload);
})();
