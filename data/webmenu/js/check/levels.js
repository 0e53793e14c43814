// The built-in levels played from the title, and the wins kept of them.
"use strict";

(function (kit) {
  const { $, menu, events, sleep, expect, until, eventAfter, click, shown, state, titleRows } = kit;

  Object.assign(kit.suites, {
    async levels() {
      const started = events.length;
      await qvxCall("play", { kind: "builtin", index: 0, resume: false });
      await eventAfter("playing", started);
      let st = await state(2);
      expect(st.game === true, "a game runs");
      let mark = events.length;
      await qvxCall("pause");
      await eventAfter("paused", mark);
      await state(3);
      await until(function () {
        return shown("pause");
      }, "the pause screen");
      await qvxCall("resume");
      await state(2);
      mark = events.length;
      await qvxCall("pause");
      await eventAfter("paused", mark);
      await qvxCall("restart");
      await state(2);
      mark = events.length;
      await qvxCall("pause");
      await eventAfter("paused", mark);
      await qvxCall("map");
      await state(2);
      await sleep(300);
      await qvxCall("quit");
      st = await state(0);
      expect(st.game === false, "the game ended");
      menu.toTitle();
      // The level left midway waits to be continued: its row asks.
      const row = await until(function () {
        const rows = document.querySelectorAll("#levels button");
        return rows.length && rows[0].querySelector(".saved") && rows[0];
      }, "the resume mark");
      row.click();
      await until(function () {
        return shown("ask");
      }, "the resume question");
      expect($("ask-title").textContent.endsWith(": continue where you left off?"), "the question: " + $("ask-title").textContent);
      // A save that can't be continued yet (one still arriving): the answer
      // stays on the question, where its two ways are.
      const waits = "Your save for Novice Level is empty: it may still be arriving. Continue it once it has come, or Start over, which leaves it as it is and keeps the new play beside it.";
      const call = window.qvxCall;
      window.qvxCall = function (cmd, args) {
        return cmd === "play" ? Promise.reject(new Error(waits)) : call(cmd, args);
      };
      try {
        click("ask-continue");
        await until(function () {
          return $("ask-note") && $("ask-note").textContent !== "";
        }, "the answer on the question");
      } finally {
        window.qvxCall = call;
      }
      expect(shown("ask") && $("ask-note").textContent === waits, "the answer: " + $("ask-note").textContent);
      click("ask-back");
      row.click();
      await until(function () {
        return shown("ask");
      }, "the question again");
      expect($("ask-note").textContent === "", "asked again without the earlier answer: " + $("ask-note").textContent);
      click("ask-back");
    },

    // A win is kept only for the built-in level that was won. A test play's
    // win page names the page its first button goes back to, and its Play
    // again plays the test again.
    async progress() {
      await qvxCall("wins.set", { text: "{}" });
      const files = window.qvxLevelFiles || [];
      const wonEvent = function (timer) {
        return { ev: "won", level: -1, timer: timer, died: false, deaths: 0, apps: {}, highscore: "" };
      };
      const backName = function () {
        return $("won-levels").textContent.trim();
      };
      // Expert Level played from its row and left from the pause screen.
      let mark = events.length;
      (await titleRows())[1].click();
      await eventAfter("playing", mark);
      mark = events.length;
      await qvxCall("pause");
      await eventAfter("paused", mark);
      click("pause-quit");
      await until(function () {
        return shown("title");
      }, "the title after the level");
      // A level of the player's tested from the editor and won.
      let info = await qvxCall("mine.create", { name: "Progress Check" });
      if (String(info.physics) === "1") await qvxCall("mine.upgrade", { name: "Progress Check" });
      await window.qvxOpenMine("Progress Check");
      await window.qvxEditor.open("Progress Check");
      mark = events.length;
      click("ed-test");
      await eventAfter("playing", mark);
      window.qvxEvent(wonEvent(858));
      await until(function () {
        return shown("won");
      }, "the test's win page");
      const wins = await qvxCall("wins.get");
      expect(!wins || !Object.keys(wins).length, "a test play's win is kept for no level: " + JSON.stringify(wins));
      expect($("won-best").textContent === "", "no best time for a test play: " + $("won-best").textContent);
      expect(backName() === "Editor", "the win page's way back is named for the editor: " + backName());
      // Play again plays the test again.
      mark = events.length;
      click("won-again");
      await eventAfter("editorTest", mark);
      await eventAfter("playing", mark);
      window.qvxEvent(wonEvent(900));
      await until(function () {
        return shown("won");
      }, "the test's win page again");
      click("won-levels");
      await until(function () {
        return shown("editor");
      }, "back in the editor");
      await state(0);
      await qvxCall("editor.open", { name: "" });
      // Tested from the level's page: the win page goes back there.
      await window.qvxOpenMine("Progress Check");
      mark = events.length;
      click("ml-test");
      await eventAfter("playing", mark);
      window.qvxEvent(wonEvent(700));
      await until(function () {
        return shown("won");
      }, "the level page's test won");
      expect(backName() === "Level page", "the way back is named for the level's page: " + backName());
      click("won-levels");
      await until(function () {
        return shown("mine-level");
      }, "back on the level's page");
      await state(0);
      let rows = await titleRows();
      expect(!rows[1].querySelector(".won") && rows[1].querySelector(".best").textContent === "", "Expert Level has no win of the tests");
      // A built-in level's win is kept under its file's name.
      mark = events.length;
      rows[1].click();
      if (shown("ask")) click("ask-over");
      await eventAfter("playing", mark);
      window.qvxEvent(wonEvent(2000));
      await until(function () {
        return shown("won");
      }, "the built-in level's win page");
      const kept = await qvxCall("wins.get");
      expect(kept && kept[files[1]] && kept[files[1]].won === true && kept[files[1]].best === 2000 && Object.keys(kept).length === 1, "the win kept for " + files[1] + ": " + JSON.stringify(kept));
      expect(backName() === "Levels" && $("won-best").textContent === "New best time!", "the built-in level's win page: " + backName() + ", " + $("won-best").textContent);
      click("won-levels");
      rows = await titleRows();
      expect(rows[1].querySelector(".won") && rows[1].querySelector(".best").textContent === "0:40", "Expert Level shows its win");
      // A win the game could not write is said so on the win page and under
      // the title, and no best time is claimed for it.
      const call = window.qvxCall;
      window.qvxCall = function (cmd, args) {
        return cmd === "wins.set" ? Promise.reject(new Error("the disk is full")) : call(cmd, args);
      };
      try {
        mark = events.length;
        rows[1].click();
        if (shown("ask")) click("ask-over");
        await eventAfter("playing", mark);
        window.qvxEvent(wonEvent(1500));
        await until(function () {
          return shown("won") && $("won-best").textContent.startsWith("This win");
        }, "the unsaved win's page");
      } finally {
        window.qvxCall = call;
      }
      expect($("won-best").textContent === "This win's time couldn't be saved: the disk is full.", "the unsaved win: " + $("won-best").textContent);
      click("won-levels");
      rows = await titleRows();
      expect($("status-message").textContent === "This win's time couldn't be saved: the disk is full.", "the title says the win was not saved: " + $("status-message").textContent);
      expect(rows[1].querySelector(".best").textContent === "0:40", "the best time kept stays: " + rows[1].querySelector(".best").textContent);
      const unchanged = await qvxCall("wins.get");
      expect(unchanged && unchanged[files[1]] && unchanged[files[1]].best === 2000, "the stored wins stay: " + JSON.stringify(unchanged));
      await qvxCall("mine.trash", { name: "Progress Check" });
      await qvxCall("wins.set", { text: "{}" });
    },
  });
})(window.qvxCheck);
