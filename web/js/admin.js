// Administration helpers. A form marked with data-slug-source and
// data-slug-target fills its URL field from the title while the URL is empty
// or still the one made from the title, so a new article or tag gets a Latin
// address without typing it twice.
(function () {
  "use strict";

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

  function bind(form) {
    var source = form.querySelector("[name='" + form.dataset.slugSource + "']");
    var target = form.querySelector("[name='" + form.dataset.slugTarget + "']");
    if (!source || !target) return;
    var follows = target.value === "" || target.value === slug(source.value);
    source.addEventListener("input", function () {
      if (follows) target.value = slug(source.value);
    });
    target.addEventListener("input", function () {
      follows = target.value === "";
    });
  }

  document.addEventListener("DOMContentLoaded", function () {
    var forms = document.querySelectorAll("form[data-slug-source][data-slug-target]");
    for (var i = 0; i < forms.length; i++) bind(forms[i]);
  });
})();
