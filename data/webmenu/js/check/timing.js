// Figures, not checks: how long after the click on My levels the frame
// that draws its list begins, the frame that draws its last row once the
// list is scrolled to its end at once, and when the game has answered for
// every row ("myLevelsTime", which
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
      // When the game has answered for every row: the first step's rows,
      // then the rows asked for by name.
      let answered = 0;
      let allAt = 0;
      const call = window.qvxCall;
      window.qvxCall = function (cmd, args) {
        const answer = call(cmd, args);
        if (cmd !== "mine.list" || !args || !args.rows) return answer;
        return answer.then(function (text) {
          if (typeof args.first === "number") answered += Math.min(args.first, rows.length);
          else if (Array.isArray(args.names)) answered += args.names.length;
          if (answered >= rows.length && !allAt) allAt = performance.now();
          return text;
        });
      };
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
      while (!allAt) await frame();
      window.qvxCall = call;
      log("check my levels shown " + Math.round(shownAt - from) + " ms after the click, " + drawn + " rows drawn");
      log("check my levels every row shown " + Math.round(lastAt - from) + " ms after the click, " + rows.length + " rows");
      log("check my levels every row answered " + Math.round(allAt - from) + " ms after the click");
      menu.toTitle();
    },
  });
})(window.qvxCheck);
