// Coming back: the frame is on the control the player left from, the list
// keys move the frame through a long list, and a question that gives up the
// player's data frames Cancel.
"use strict";

(function (kit) {
  const { $, menu, expect, until, played, paused, click, shown, state, nameOf, framed, titleRows } = kit;

  // Waits until the control the test names has the frame.
  function framedOn(want, text) {
    return until(function () {
      const control = typeof want === "function" ? want() : want;
      return control && document.activeElement === control && framed();
    }, text + " (framed: " + nameOf(document.activeElement) + ")");
  }
  function rowNamed(list, name) {
    return Array.from($(list).querySelectorAll("button")).find(function (row) {
      const shown = row.querySelector(".name");
      return shown && shown.textContent === name;
    });
  }

  Object.assign(kit.suites, {
    async returns() {
      await qvxCall("settings.set", { restartConfirm: true });
      await qvxCall("builtin.reset", { index: 1 });
      // A level left from its pause: its row is framed again, not the first.
      const rows = await titleRows();
      rows[1].focus();
      await played(function () {
        menu.key("Enter");
      });
      // Played a moment: leaving it keeps its save.
      await kit.sleep(300);
      await paused("the level's pause");
      $("pause-restart").focus();
      menu.key("Enter");
      await until(function () {
        return shown("confirm");
      }, "the restart question");
      // The question's way back frames the control that asked.
      menu.key("Escape");
      await framedOn($("pause-restart"), "Back from the restart question frames Restart");
      click("pause-quit");
      await framedOn(function () {
        return rowNamed("levels", "Expert Level");
      }, "the title frames the level left");
      // Its save asks; the question's way back frames its row too.
      await until(function () {
        const row = rowNamed("levels", "Expert Level");
        return row && row.querySelector(".saved") && document.activeElement === row;
      }, "the level's row marked saved, framed");
      menu.key("Enter");
      await until(function () {
        return shown("ask");
      }, "the question whether to continue");
      menu.key("Escape");
      await framedOn(function () {
        return rowNamed("levels", "Expert Level");
      }, "Back from the question frames the level's row");
      await qvxCall("builtin.reset", { index: 1 });

      // A community level's page left: its row is framed in the listing.
      $("go-community").focus();
      menu.key("Enter");
      await until(function () {
        return shown("community") && $("com-list").querySelectorAll("button").length >= 2;
      }, "the listing");
      const second = $("com-list").querySelectorAll("button")[1];
      second.focus();
      menu.key("Enter");
      await until(function () {
        return shown("community-level");
      }, "the second level's page");
      menu.key("Escape");
      await framedOn(function () {
        return shown("community") && $("com-list").querySelectorAll("button")[1];
      }, "the listing frames the level left");
      menu.key("Escape");
      await framedOn($("go-community"), "the title frames Community");

      // My levels: a long list. It keeps on the page only the rows in and
      // near its view, and every level is reached: scrolled to, a row is
      // drawn in its place; Home, End, Page Up and Page Down move the frame,
      // the view following. The level left is framed in it.
      const names = [];
      for (let i = 1; i <= 24; i += 1) {
        const name = "Page Check " + (i < 10 ? "0" : "") + i;
        names.push(name);
        await qvxCall("mine.create", { name: name });
      }
      const levels = JSON.parse(await qvxCall("mine.list", { rows: true })).map(function (row) {
        return row.name;
      });
      await window.qvxShowMine();
      const list = $("mine-list");
      const mineRows = function () {
        return Array.from(list.querySelectorAll("button"));
      };
      const seen = function (control) {
        const r = menu.seenRect(control);
        return r !== null && r.top >= 0 && r.bottom <= window.innerHeight && r.bottom - r.top >= control.getBoundingClientRect().height - 1;
      };
      const where = function (control) {
        return JSON.stringify([menu.seenRect(control), control.getBoundingClientRect(), window.innerHeight]);
      };
      const named = function (row) {
        return row ? row.querySelector(".name").textContent : "nothing";
      };
      // The names of the rows the list's view shows, top first.
      const inView = function () {
        const view = list.getBoundingClientRect();
        return mineRows()
          .filter(function (row) {
            const r = row.getBoundingClientRect();
            return r.bottom > view.top + 1 && r.top < view.bottom - 1;
          })
          .map(named);
      };
      // The rows with what they say of their levels (the list's second step).
      let listed = await until(function () {
        const rows = mineRows();
        return rows.length && rows.every(function (row) {
          return row.querySelector(".meta").textContent;
        }) && rows;
      }, "the list's rows");
      expect(listed.length < levels.length && list.scrollHeight > list.clientHeight + 1, "the list scrolls, with the rows near its view on the page: " + listed.length + " of " + levels.length);
      const fits = inView().length;
      for (let top = 0; top < list.scrollHeight; top += list.clientHeight / 2) {
        list.scrollTop = top;
        await kit.nextFrame();
        const shownNames = inView();
        const at = levels.indexOf(shownNames[0]);
        expect(shownNames.length >= fits - 1 && shownNames.every(function (name, i) {
          return levels[at + i] === name;
        }), "the rows in view at " + Math.round(list.scrollTop) + ": " + shownNames.join(", "));
      }
      const first = levels[0];
      const last = levels[levels.length - 1];
      list.scrollTop = 0;
      await kit.nextFrame();
      mineRows()[0].focus();
      menu.key("End");
      expect(named(document.activeElement) === last && seen(document.activeElement), "End frames the last row, " + last + ", in view: " + nameOf(document.activeElement) + " " + where(document.activeElement));
      await kit.nextFrame();
      menu.key("Home");
      expect(named(document.activeElement) === first && seen(document.activeElement), "Home frames the first row, in view: " + nameOf(document.activeElement));
      await kit.nextFrame();
      // A view's worth of rows further, and back.
      const rowsInView = mineRows().filter(seen).length;
      menu.key("PageDown");
      const down = levels.indexOf(named(document.activeElement));
      expect(down >= rowsInView - 1 && down <= rowsInView && seen(document.activeElement), "Page Down frames a view further (" + rowsInView + " rows in view): row " + down);
      await kit.nextFrame();
      menu.key("PageUp");
      expect(named(document.activeElement) === first && seen(document.activeElement), "Page Up frames the first again: " + nameOf(document.activeElement));
      // Its row scrolled into view, as the player scrolls to it.
      const row = await until(function () {
        const found = rowNamed("mine-list", "Page Check 20");
        if (found && seen(found)) return found;
        list.scrollTop += list.clientHeight / 2;
        return null;
      }, "the row of Page Check 20");
      row.focus();
      menu.key("Enter");
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent === "Page Check 20";
      }, "the level's page");
      menu.key("Escape");
      await framedOn(function () {
        return shown("mine") && rowNamed("mine-list", "Page Check 20");
      }, "My levels frames the level left");
      expect(seen(document.activeElement), "the row left is in view");
      for (const name of names) await qvxCall("mine.trash", { name: name });

      // Upgrading gives up a level's old version, its history and its test
      // save: Cancel is framed, and Enter keeps the level as it is.
      await window.qvxOpenMine("NOVICELEVEL");
      expect(!$("ml-upgrade").hidden, "an old-format level offers Upgrade");
      $("ml-upgrade").focus();
      menu.key("Enter");
      await until(function () {
        return shown("ask-text");
      }, "the upgrade question");
      expect(document.activeElement === $("at-cancel"), "the upgrade question frames Cancel: " + nameOf(document.activeElement));
      menu.key("Enter");
      await framedOn($("ml-upgrade"), "Cancel goes back to Upgrade");
      expect(String((await qvxCall("mine.info", { name: "NOVICELEVEL" })).physics) === "1", "the level is not upgraded");

      // Giving up the waiting runs can't be undone: Cancel is framed, and
      // Enter gives up nothing.
      const call = window.qvxCall;
      let dropped = false;
      window.qvxCall = function (cmd, args) {
        if (cmd === "runs.waiting") return Promise.resolve(2);
        if (cmd === "runs.list")
          return Promise.resolve([
            { id: 7, ticks: 2500, state: "waiting", why: "", name: "Garden Run" },
            { id: 9, ticks: 3000, state: "later", why: "", name: "" },
          ]);
        if (cmd === "runs.drop") dropped = true;
        return call(cmd, args);
      };
      try {
        menu.toTitle();
        click("go-community");
        await until(function () {
          return shown("community");
        }, "the community levels");
        $("com-runs").focus();
        menu.key("Enter");
        await until(function () {
          return shown("ask-text");
        }, "the question to give up the waiting runs");
        expect($("at-text").textContent === "2 won runs wait to be sent. Your run of Garden Run (0:50.00) waits to be sent: sign in under Account on the title. Your run of level 9 (1:00.00) waits to be sent: the service didn't take it yet; it is tried again in a minute. Give them up?", "the question says which: " + $("at-text").textContent);
        expect($("at-ok").textContent.trim() === "Give them up", "the answer says what it does: " + $("at-ok").textContent.trim());
        expect(document.activeElement === $("at-cancel"), "Cancel framed: " + nameOf(document.activeElement));
        menu.key("Enter");
        await framedOn($("com-runs"), "Cancel goes back to Waiting runs");
        expect(!dropped, "nothing given up");
      } finally {
        window.qvxCall = call;
      }
      menu.toTitle();
      await state(0);
    },
  });
})(window.qvxCheck);
