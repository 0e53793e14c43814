// Figures, not checks: how long after the click on My levels the frame
// that draws its list begins, and the frame that draws its last row once
// the list is scrolled to its end at once ("myLevelsTime", which
// scripts/measure-my-levels runs; no part of "all").
"use strict";

(function (kit) {
  const { $, log, click, shown, sleep, menu } = kit;

  // The next frame's start, as its animation frame callback sees it.
  function frame() {
    return new Promise(function (resolve) {
      requestAnimationFrame(function () {
        resolve(performance.now());
      });
    });
  }

  Object.assign(kit.suites, {
    async myLevelsTime() {
      menu.toTitle();
      const rows = JSON.parse(await qvxCall("mine.list", { rows: true }));
      const last = rows.length ? rows[rows.length - 1] : { name: "" };
      // The measuring script gives the levels' files a new time now, so
      // that the list reads them as the first of a run does (the check's
      // own list before the suite has read them).
      log("check my levels waiting");
      await sleep(3000);
      const list = $("mine-list");
      const from = performance.now();
      click("go-mine");
      // The frame that first draws the list with its rows.
      let shownAt = 0;
      while (!shownAt) {
        const at = await frame();
        if (shown("mine") && list.querySelector("button")) shownAt = at;
      }
      const drawn = list.querySelectorAll("button").length;
      // Then the list's end at once, as its scroll bar dragged down takes
      // it: the frame that draws its last row in view, with what the row
      // says of the level.
      list.scrollTop = list.scrollHeight;
      const lastShown = function () {
        const buttons = list.querySelectorAll("button");
        const button = buttons[buttons.length - 1];
        if (!button || button.querySelector(".name").textContent !== last.name) return false;
        if (!button.querySelector(".meta").textContent) return false;
        const r = button.getBoundingClientRect();
        const view = list.getBoundingClientRect();
        return r.top >= view.top - 1 && r.bottom <= view.bottom + 1;
      };
      let lastAt = 0;
      while (!lastAt) {
        const at = await frame();
        if (lastShown()) lastAt = at;
      }
      log("check my levels shown " + Math.round(shownAt - from) + " ms after the click, " + drawn + " rows drawn");
      log("check my levels every row shown " + Math.round(lastAt - from) + " ms after the click, " + rows.length + " rows");
      menu.toTitle();
    },
  });
})(window.qvxCheck);
