// The "Выбрать" button beside a picture address field (the partial
// admin/partials/media_picker): opens a dialog that lists the uploaded
// pictures, read as JSON from /admin/media, and puts the address of the one
// chosen into the field named by the button's data-media-picker (an id).
// The field stays an ordinary text field: any address can still be typed.
// Named a text area (the article's text), it inserts the picture at the
// caret instead, as Markdown or HTML after the form's format, with the
// picture's alt text. Either way the field then gets a "media-picked" event
// whose detail is {url, alt}.
(function () {
  "use strict";

  // The partial may stand on a page more than once; one set of handlers.
  var root = document.documentElement;
  if (root.hasAttribute("data-media-picker-bound")) return;
  root.setAttribute("data-media-picker-bound", "");

  var dialogs = 0;

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text) node.textContent = text;
    return node;
  }

  function fill(field, url) {
    field.value = url;
    // Others listening to the field (drafts, previews) learn of the change.
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.dispatchEvent(new Event("change", { bubbles: true }));
  }

  function escapeHtml(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  }

  // The picture as the text's format writes it.
  function markupOf(field, url, alt) {
    var format = field.form && field.form.querySelector("input[name=format]:checked");
    if (format && format.value === "markdown") return "![" + alt.replace(/([\\\[\]])/g, "\\$1") + "](" + url + ")";
    return "<img src=\"" + escapeHtml(url) + "\" alt=\"" + escapeHtml(alt) + "\">";
  }

  function insert(field, text) {
    field.focus();
    // As typed, so the browser's undo takes it back; else set directly.
    if (!document.execCommand("insertText", false, text)) {
      field.setRangeText(text, field.selectionStart, field.selectionEnd, "end");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }
  }

  function pick(field, url, alt) {
    if (field.tagName === "TEXTAREA") insert(field, markupOf(field, url, alt));
    else fill(field, url);
    field.dispatchEvent(new CustomEvent("media-picked", { bubbles: true, detail: { url: url, alt: alt } }));
  }

  function showList(dialog, list, status, pictures, field) {
    list.textContent = "";
    if (!pictures.length) {
      status.textContent = "Картинок пока нет. ";
      var link = element("a", "", "Загрузить");
      link.href = "/admin/media";
      link.target = "_blank";
      link.rel = "noopener";
      status.appendChild(link);
      return;
    }
    status.textContent = "Картинок: " + pictures.length;
    pictures.forEach(function (picture) {
      var item = element("li", "media-picker__item");
      var choice = element("button", "media-picker__choice");
      choice.type = "button";
      choice.setAttribute("data-alt", picture.alt || "");
      if (picture.url === field.value) choice.setAttribute("aria-current", "true");
      var image = element("img", "media-picker__thumb");
      image.src = picture.url;
      image.alt = "";
      image.loading = "lazy";
      if (picture.width && picture.height) {
        image.width = picture.width;
        image.height = picture.height;
      }
      var caption = element("span", "media-picker__caption");
      caption.appendChild(element("code", "", picture.url));
      caption.appendChild(element("span", "media-picker__meta",
        (picture.width ? picture.width + " × " + picture.height + " · " : "") + picture.size));
      choice.appendChild(image);
      choice.appendChild(caption);
      choice.addEventListener("click", function () {
        dialog.close();
        field.focus();
        pick(field, picture.url, choice.getAttribute("data-alt"));
      });
      item.appendChild(choice);
      list.appendChild(item);
    });
  }

  function makeDialog(field) {
    var id = "media-picker-" + (++dialogs);
    var dialog = element("dialog", "media-picker");
    dialog.setAttribute("aria-labelledby", id + "-title");
    var head = element("div", "media-picker__head");
    var title = element("h2", "media-picker__title", "Выбрать картинку");
    title.id = id + "-title";
    var close = element("button", "button button--small button--ghost", "Закрыть");
    close.type = "button";
    close.addEventListener("click", function () { dialog.close(); });
    head.appendChild(title);
    head.appendChild(close);
    var status = element("p", "media-picker__status", "Загрузка…");
    status.setAttribute("role", "status");
    var list = element("ul", "media-picker__list");
    dialog.appendChild(head);
    dialog.appendChild(status);
    dialog.appendChild(list);
    // A click on the backdrop (outside the dialog's box) closes it.
    dialog.addEventListener("click", function (event) {
      if (event.target === dialog) dialog.close();
    });
    document.body.appendChild(dialog);
    return { dialog: dialog, status: status, list: list };
  }

  function open(button) {
    var field = document.getElementById(button.getAttribute("data-media-picker"));
    if (!field) return;
    if (!button.pickerParts) button.pickerParts = makeDialog(field);
    var parts = button.pickerParts;
    parts.status.textContent = "Загрузка…";
    parts.dialog.showModal();
    fetch("/admin/media", { headers: { Accept: "application/json" }, credentials: "same-origin" })
      .then(function (answer) {
        if (!answer.ok) throw new Error("HTTP " + answer.status);
        return answer.json();
      })
      .then(function (body) {
        showList(parts.dialog, parts.list, parts.status, body.pictures || [], field);
      })
      .catch(function () {
        parts.list.textContent = "";
        parts.status.textContent = "Не удалось получить список картинок. Попробуйте ещё раз.";
      });
  }

  document.addEventListener("click", function (event) {
    var button = event.target.closest("button[data-media-picker]");
    if (button) open(button);
  });
})();
