// Pictures from the article form, uploaded to the blog's pictures
// (POST /admin/media, the rules of the "Картинки" page) without leaving it:
// - a file chosen with a [data-picture-upload] input, or dropped on its
//   [data-picture-drop] zone, fills the address field the attribute names;
// - a file chosen with a [data-text-picture] input, dropped on the text or
//   pasted into it goes into the text at the cursor as an <img> with its
//   width and height (Markdown carries no sizes, and it keeps raw HTML).
// A refusal is said in the zone's status line, in the blog's words.
// Without this script the form works the same: addresses are typed, and
// pictures are uploaded on the "Картинки" page.
(function () {
  "use strict";

  var UPLOAD_ADDRESS = "/admin/media";

  function isPicture(file) {
    return file && (!file.type || file.type.indexOf("image/") === 0);
  }

  function picturesOf(list) {
    var files = [];
    for (var i = 0; list && i < list.length; i++) {
      if (isPicture(list[i])) files.push(list[i]);
    }
    return files;
  }

  // Resolves with {url, width, height} of the stored picture, or rejects
  // with the message to show.
  function upload(file) {
    var body = new FormData();
    body.append("file", file, file.name || "picture");
    return fetch(UPLOAD_ADDRESS, {
      method: "POST",
      credentials: "same-origin",
      headers: { Accept: "application/json" },
      body: body
    }).then(function (response) {
      if (response.status === 413) throw new Error("Файл слишком большой: не больше 4 МБ за одну загрузку.");
      var json = (response.headers.get("Content-Type") || "").indexOf("application/json") === 0;
      if (!json) throw new Error("Не удалось загрузить картинку (ответ " + response.status + "). Попробуйте ещё раз.");
      return response.json().then(function (answer) {
        if (answer.refused && answer.refused.length) throw new Error(answer.refused.join(" "));
        if (!answer.pictures || !answer.pictures.length) throw new Error("Картинка не загружена. Попробуйте ещё раз.");
        return answer.pictures[0];
      });
    }, function () {
      throw new Error("Нет связи с блогом: картинка не загружена. Попробуйте ещё раз.");
    });
  }

  function escapeAttribute(text) {
    return String(text).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
  }

  // The <img> of an uploaded picture as the text carries it.
  function pictureMarkup(picture, alt) {
    var markup = '<img src="' + escapeAttribute(picture.url) + '" alt="' + escapeAttribute(alt || "") + '"';
    if (picture.width && picture.height) markup += ' width="' + picture.width + '" height="' + picture.height + '"';
    return markup + ">";
  }

  // Puts `text` at [from, to) of the field as typing would, so that undo
  // takes it back, and leaves the cursor after it.
  function typeInto(field, from, to, text) {
    var end = from + text.length;
    window.articleEditor.replaceRange(field, from, to, text, end, end);
  }

  // A picture stands in a paragraph of its own: blank lines around it,
  // unless the text already has them.
  function asBlock(value, at, markup) {
    var before = value.slice(0, at);
    var after = value.slice(at);
    var lead = before === "" || /\n\n$/.test(before) ? "" : /\n$/.test(before) ? "\n" : "\n\n";
    var trail = after === "" ? "\n" : /^\n\n/.test(after) ? "" : /^\n/.test(after) ? "\n" : "\n\n";
    return lead + markup + trail;
  }

  // Inserts the picture into the text at the cursor, or in place of the
  // placeholder `marker` when one is given and still there. `alt` is the
  // picture's text for those who cannot see it ("" for decoration).
  function insertPicture(field, picture, alt, marker) {
    var value = field.value;
    var at = marker ? value.indexOf(marker) : -1;
    if (at >= 0) {
      typeInto(field, at, at + marker.length, pictureMarkup(picture, alt));
      return;
    }
    var start = field.selectionStart;
    typeInto(field, start, field.selectionEnd, asBlock(value, start, pictureMarkup(picture, alt)));
  }

  function removeMarker(field, marker) {
    var at = field.value.indexOf(marker);
    if (at >= 0) typeInto(field, at, at + marker.length, "");
  }

  function say(status, text, failed) {
    if (!status) return;
    status.textContent = text;
    status.classList.toggle("upload__state--failed", !!failed);
  }

  // ---- The picture field ----

  function bindPictureField(input) {
    var target = document.getElementById(input.getAttribute("data-picture-upload"));
    if (!target) return;
    var zone = input.closest("[data-picture-drop]");
    var status = zone ? zone.querySelector("[data-upload-state]") : null;

    function take(files) {
      var file = picturesOf(files)[0];
      if (!file) {
        say(status, "Это не картинка: перетащите файл PNG, JPEG, GIF, WebP или AVIF.", true);
        return;
      }
      say(status, "Загружается «" + file.name + "»…");
      upload(file).then(function (picture) {
        target.value = picture.url;
        // Drafts and the preview follow the field.
        target.dispatchEvent(new Event("input", { bubbles: true }));
        target.dispatchEvent(new Event("change", { bubbles: true }));
        say(status, "Загружено: " + picture.url + (picture.width ? " (" + picture.width + " × " + picture.height + ")" : ""));
      }, function (error) {
        say(status, error.message, true);
      });
    }

    input.addEventListener("change", function () {
      take(input.files);
      input.value = "";
    });
    if (!zone) return;
    zone.hidden = false;
    bindDropZone(zone, take);
  }

  function carriesFiles(event) {
    var types = event.dataTransfer ? event.dataTransfer.types : null;
    for (var i = 0; types && i < types.length; i++) {
      if (types[i] === "Files") return true;
    }
    return false;
  }

  function bindDropZone(zone, take) {
    var depth = 0;
    zone.addEventListener("dragenter", function (event) {
      if (!carriesFiles(event)) return;
      depth++;
      zone.classList.add("upload--over");
    });
    zone.addEventListener("dragleave", function () {
      if (depth > 0 && --depth === 0) zone.classList.remove("upload--over");
    });
    zone.addEventListener("dragover", function (event) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    });
    zone.addEventListener("drop", function (event) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      depth = 0;
      zone.classList.remove("upload--over");
      take(event.dataTransfer.files);
    });
  }

  // ---- Pictures inside the text ----

  var uploads = 0;

  function bindText(field) {
    var status = document.querySelector("[data-text-upload-state]");

    function take(files) {
      var pictures = picturesOf(files);
      pictures.forEach(function (file) {
        // A placeholder keeps the place while the upload runs, however the
        // text changes meanwhile.
        var marker = "<!-- загружается «" + (file.name || "картинка").replace(/-->/g, "") + "» #" + (++uploads) + " -->";
        var start = field.selectionStart;
        typeInto(field, start, field.selectionEnd, asBlock(field.value, start, marker));
        say(status, "Загружается «" + file.name + "»…");
        upload(file).then(function (picture) {
          insertPicture(field, picture, "", marker);
          say(status, "Картинка вставлена: " + picture.url);
        }, function (error) {
          removeMarker(field, marker);
          say(status, error.message, true);
        });
      });
      return pictures.length > 0;
    }

    field.addEventListener("paste", function (event) {
      var files = event.clipboardData ? event.clipboardData.files : null;
      if (picturesOf(files).length === 0) return;
      event.preventDefault();
      take(files);
    });
    field.addEventListener("dragover", function (event) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    });
    field.addEventListener("drop", function (event) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      take(event.dataTransfer.files);
    });
    // Another script (the picture picker) may hand a stored picture over:
    // {url, width, height, alt}.
    field.addEventListener("editor:insert-picture", function (event) {
      var picture = event.detail || {};
      if (picture.url) insertPicture(field, picture, picture.alt || "");
    });

    var chooser = document.querySelector("[data-text-picture]");
    if (chooser) {
      chooser.addEventListener("change", function () {
        if (!take(chooser.files)) say(status, "Это не картинка: выберите файл PNG, JPEG, GIF, WebP или AVIF.", true);
        chooser.value = "";
      });
      var zone = chooser.closest("[hidden]");
      if (zone) zone.hidden = false;
    }
  }

  document.addEventListener("DOMContentLoaded", function () {
    if (!window.fetch || !window.FormData) return;
    var inputs = document.querySelectorAll("input[type=file][data-picture-upload]");
    for (var i = 0; i < inputs.length; i++) bindPictureField(inputs[i]);
    var text = document.querySelector("[data-editor] textarea");
    if (text) bindText(text);
  });
})();
