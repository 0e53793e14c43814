// Figures, not checks: how long after the click on My levels the frame
// that draws its list begins ("myLevelsTime", which scripts/measure-my-levels
// runs; no part of "all").
"use strict";

(function (kit) {
  const { $, log, click, shown, sleep, menu } = kit;

  Object.assign(kit.suites, {
    async myLevelsTime() {
      menu.toTitle();
      // The measuring script gives the levels' files a new time now, so
      // that the list reads them as the first of a run does (the check's
      // own list before the suite has read them).
      log("check my levels waiting");
      await sleep(3000);
      const list = $("mine-list");
      const from = performance.now();
      click("go-mine");
      // The frame that first draws the list with its rows: its start, as
      // its animation frame callback sees it.
      let shownAt = 0;
      while (!shownAt) {
        await new Promise(function (resolve) {
          requestAnimationFrame(function () {
            if (shown("mine") && list.children.length) shownAt = performance.now();
            resolve();
          });
        });
      }
      const shownAfter = shownAt - from;
      log("check my levels shown " + Math.round(shownAfter) + " ms after the click, " + list.children.length + " rows");
      menu.toTitle();
    },
  });
})(window.qvxCheck);
