// What the game is given at start: a level file, a recording, a home it
// cannot write.
"use strict";

(function (kit) {
  const { $, menu, events, sleep, expect, until, eventAfter, played, paused, click, shown, inWindow, charBox, state } = kit;

  Object.assign(kit.suites, {
    async opened() {
      await until(function () {
        return shown("opened");
      }, "the import dialog");
      expect($("op-name").textContent === "Check Import", "the opened level's name");
      expect($("op-check").textContent.includes("not a level file"), "check code 2 explained");
      expect($("op-take").hidden, "no import of an unreadable file");
      // It replaces nothing, though a level of the player's has its name.
      expect($("op-existing").textContent === "", "no level replaced by a file that can't be imported: " + $("op-existing").textContent);
      expect($("op-title").textContent === "This file can't be imported", "the heading: " + $("op-title").textContent);
      // Nothing to cancel: the one way out says it closes the dialog.
      expect(document.activeElement === $("op-cancel") && $("op-cancel").textContent.trim() === "OK", "OK has the focus: " + $("op-cancel").textContent);
      menu.key("Enter");
      await until(function () {
        return shown("title");
      }, "back to the title");
      expect((await qvxCall("opened.next")) === null, "the queue is empty");
    },

    // A level file on the command line that isn't there: the dialog says
    // so and offers no import.
    async openedMissing() {
      await until(function () {
        return shown("opened");
      }, "the import dialog");
      expect($("op-file").textContent === "Gone Level.quorlet", "the missing file's name");
      expect($("op-check").textContent.startsWith("There is no such file"), "the file is told missing: " + $("op-check").textContent);
      expect($("op-take").hidden && $("op-existing").textContent === "", "no import of a file that isn't there");
      expect($("op-title").textContent === "This file can't be imported", "the heading: " + $("op-title").textContent);
      expect(document.activeElement === $("op-cancel") && $("op-cancel").textContent.trim() === "OK", "OK has the focus: " + $("op-cancel").textContent);
      menu.key("Enter");
      await until(function () {
        return shown("title");
      }, "back to the title");
      expect((await qvxCall("opened.next")) === null, "the queue is empty");
    },

    // A run given at start whose level can't be found: the title says why.
    async runRefused() {
      await until(function () {
        return shown("title") && $("status").textContent.includes("level can't be found");
      }, "the reason under the title: " + $("status").textContent, 60);
      await state(0);
      // Once a level was played and left, the reason is old news.
      const started = events.length;
      await qvxCall("play", { kind: "builtin", index: 0, resume: false });
      await eventAfter("playing", started);
      await qvxCall("quit");
      await state(0);
      menu.toTitle();
      expect(shown("title") && !$("status").textContent.includes("level can't be found"), "the reason went: " + $("status").textContent);
    },

    // A per-user folder the game can't write: the title says progress isn't
    // saved, and the levels still play.
    async notSaved() {
      const notice = function () {
        return $("status").textContent.startsWith("Your progress can't be saved");
      };
      await until(function () {
        return shown("title") && notice();
      }, "the notice under the title");
      // All of it inside the window: the folder's path wraps.
      const box = $("status");
      expect(inWindow(box.getBoundingClientRect()) && box.scrollWidth <= box.clientWidth && inWindow(charBox(box, true)), "the notice fits the window: " + JSON.stringify(charBox(box, true)) + " in " + window.innerWidth + "x" + window.innerHeight);
      const started = events.length;
      await qvxCall("play", { kind: "builtin", index: 0, resume: false });
      await eventAfter("playing", started);
      await state(2);
      await qvxCall("quit");
      await state(0);
      expect(notice(), "the notice stays");
      // Left from the pause screen, the level's resume save can't be
      // written: the title says so under the notice.
      await played(function () {
        return qvxCall("play", { kind: "builtin", index: 0, resume: false });
      });
      await paused("the pause screen");
      click("pause-quit");
      await until(function () {
        return shown("title") && $("status-message").textContent.startsWith("This level's progress couldn't be saved: ");
      }, "the title says the save failed");
      expect(notice(), "the notice stays after the failed save");
    },

    // A readable level file on the command line: imported on request.
    async import() {
      await until(function () {
        return shown("opened");
      }, "the import dialog");
      expect($("op-name").textContent === "Tiny Room" && $("op-check").textContent === "", "an importable file");
      expect($("op-cancel").textContent.trim() === "Cancel", "the import can be cancelled: " + $("op-cancel").textContent);
      // The level it replaces goes while the question shows: nothing is
      // imported, and the question comes again saying why, in the dialog.
      expect($("op-existing").textContent === "It replaces your level tiny room.", "the level it replaces: " + $("op-existing").textContent);
      await qvxCall("mine.trash", { name: "tiny room" });
      click("op-take");
      await until(function () {
        return shown("opened") && $("op-check").textContent !== "";
      }, "the question again");
      expect($("op-check").textContent === "The level it replaces changed since you were asked: you are asked again." && !$("op-take").hidden && $("op-existing").textContent === "", "asked again: " + $("op-check").textContent + " / " + $("op-existing").textContent);
      click("op-take");
      await until(function () {
        return Array.from(document.querySelectorAll(".toast")).some(function (t) {
          return t.textContent === "Imported Tiny Room into My levels.";
        });
      }, "the import's toast");
      const rows = await qvxCall("mine.list");
      const row = rows.find(function (r) {
        return r.name === "Tiny Room";
      });
      expect(row && String(row.physics) === "2" && row.tested === false, "the level is among the player's levels, not tested");
      await sleep(500);
      const toasts = Array.from(document.querySelectorAll(".toast")).map(function (t) {
        return t.textContent;
      });
      expect(!toasts.some(function (t) { return t.startsWith("Test won"); }), "no test was won: " + toasts.join(" | "));
      expect((await qvxCall("opened.next")) === null, "nothing else waits");
    },

    // A readable level file whose import the game cannot write: the page
    // says it was not imported.
    async importRefused() {
      await until(function () {
        return shown("opened");
      }, "the import dialog");
      click("op-take");
      const told = await until(function () {
        return Array.from(document.querySelectorAll(".toast")).find(function (t) {
          return t.textContent.startsWith("The level was not imported") || t.textContent.startsWith("Imported");
        });
      }, "the import's toast");
      expect(told.textContent.startsWith("The level was not imported"), "the refusal told: " + told.textContent);
      await until(function () {
        return shown("title");
      }, "back to the title");
    },

    // A run given at start and left: the community levels page, as after a
    // run watched from there.
    async watchLeft() {
      await until(function () {
        return menu.current() === "playing";
      }, "the run plays", 60);
      await state(5);
      const mark = events.length;
      await qvxCall("leave");
      await eventAfter("left", mark);
      await until(function () {
        return shown("community");
      }, "the community levels after the run: " + menu.current());
      await state(0);
      click("com-back");
      expect(shown("title"), "back to the title");
    },
  });
})(window.qvxCheck);
