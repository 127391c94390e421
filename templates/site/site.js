// The published timetable: the index's search and, on a page, today and the week filter. The
// pages read fully without it.
(function () {
  "use strict";
  var search = document.getElementById("search");
  if (search) {
    var filter = function () {
      var words = search.value.toLowerCase().trim();
      var shown = 0;
      document.querySelectorAll("section.kind").forEach(function (section) {
        var inSection = 0;
        section.querySelectorAll("li").forEach(function (li) {
          var match = li.firstElementChild.textContent.toLowerCase().indexOf(words) >= 0;
          li.hidden = !match;
          if (match) inSection++;
        });
        section.hidden = inSection === 0;
        shown += inSection;
      });
      document.getElementById("nothing").hidden = shown > 0;
    };
    search.addEventListener("input", filter);
    filter();
  }

  var body = document.body;
  if (!body.dataset.firstDay) return;
  document.querySelectorAll(".filter button").forEach(function (button) {
    button.addEventListener("click", function () {
      body.classList.remove("show-odd", "show-even");
      if (button.dataset.show !== "all") body.classList.add("show-" + button.dataset.show);
      document.querySelectorAll(".filter button").forEach(function (b) {
        b.setAttribute("aria-pressed", b === button ? "true" : "false");
      });
    });
  });

  // Today's week number, counted from the Monday of the semester's first week.
  var parts = body.dataset.firstDay.split("-");
  var first = new Date(+parts[0], +parts[1] - 1, +parts[2]);
  var monday = function (d) { var m = new Date(d.getFullYear(), d.getMonth(), d.getDate()); m.setDate(m.getDate() - (m.getDay() + 6) % 7); return m; };
  var now = new Date();
  var week = +body.dataset.firstWeek + Math.round((monday(now) - monday(first)) / (7 * 86400000));
  var day = (now.getDay() + 6) % 7 + 1;
  if (now < first || week > +body.dataset.lastWeek) return;
  var names = ["", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота", "воскресенье"];
  var today = document.getElementById("today");
  today.textContent = "Сегодня " + names[day] + ", " + week + "-я неделя (" + (week % 2 ? "нечётная" : "чётная") + ")";
  today.hidden = false;
  document.querySelectorAll('[data-day="' + day + '"]').forEach(function (e) { e.classList.add("today"); });
  document.querySelectorAll(".lesson").forEach(function (l) {
    var parity = l.dataset.parity;
    var held = week >= +l.dataset.from && week <= +l.dataset.to &&
      (parity === "every" || (parity === "odd") === (week % 2 === 1));
    if (held) l.classList.add("this-week");
  });
})();
