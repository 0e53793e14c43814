// The arrows between the controls of every screen.
"use strict";

(function (kit) {
  const { $, menu, sleep, expect, until, click, shown, kSamplePaused, kSampleWon, nameOf, keeps } = kit;

  const kArrows = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"];
  // Where an arrow, pressed as the player presses it, takes the focus from
  // a control; null when it stays. The grid's cursor passes the arrow on at
  // the grid's edge.
  function arrowFrom(control, arrow) {
    control.focus();
    for (let i = 0; i < 400 && document.activeElement === control; i += 1) {
      menu.key(arrow);
      if (control.id !== "ed-canvas") break;
    }
    return document.activeElement === control ? null : document.activeElement;
  }
  // Every control of the screen shown reaches every other by the arrows.
  function walkAll(where) {
    const controls = menu.controls();
    expect(controls.length > 0, where + ": no controls");
    const next = new Map();
    controls.forEach(function (control) {
      const to = [];
      kArrows.forEach(function (arrow) {
        if (keeps(control, arrow)) return;
        const got = arrowFrom(control, arrow);
        if (got && controls.includes(got)) to.push(got);
      });
      next.set(control, to);
    });
    controls.forEach(function (from) {
      const seen = new Set([from]);
      const queue = [from];
      while (queue.length)
        next.get(queue.shift()).forEach(function (to) {
          if (seen.has(to)) return;
          seen.add(to);
          queue.push(to);
        });
      const missing = controls.filter(function (c) {
        return !seen.has(c);
      });
      expect(!missing.length, where + ": from " + nameOf(from) + " the arrows never reach " + missing.map(nameOf).join(", "));
    });
  }

  Object.assign(kit.suites, {
    // The arrows go to the nearest control in their direction and reach
    // every control of every screen from every other.
    async arrows() {
      menu.toTitle();
      const rows = await until(function () {
        const found = Array.from(document.querySelectorAll("#levels button"));
        return shown("title") && found.length === 11 && found;
      }, "the title's levels");
      const named = function (name) {
        return /^L\d+$/.test(name) ? rows[Number(name.slice(1))] : $(name);
      };
      // Each title control with each arrow: up, down, left, right; "-" stays.
      const kTitle = [
        ["L0", "-", "L2", "-", "L1"],
        ["L1", "-", "L3", "L0", "-"],
        ["L2", "L0", "L4", "-", "L3"],
        ["L3", "L1", "L5", "L2", "-"],
        ["L4", "L2", "L6", "-", "L5"],
        ["L5", "L3", "L7", "L4", "-"],
        ["L6", "L4", "L8", "-", "L7"],
        ["L7", "L5", "L9", "L6", "-"],
        ["L8", "L6", "L10", "-", "L9"],
        ["L9", "L7", "go-settings", "L8", "-"],
        ["L10", "L8", "go-mine", "-", "L9"],
        ["go-mine", "L10", "go-quit", "-", "go-community"],
        ["go-community", "L10", "go-quit", "go-mine", "go-settings"],
        ["go-settings", "L9", "go-quit", "go-community", "go-account"],
        ["go-account", "L9", "go-quit", "go-settings", "go-issue"],
        ["go-issue", "L9", "go-quit", "go-account", "-"],
        ["go-quit", "go-settings", "-", "go-community", "go-account"],
      ];
      expect(kTitle.length === menu.controls().length, "the table holds every title control: " + menu.controls().map(nameOf).join(", "));
      kTitle.forEach(function (row) {
        kArrows.forEach(function (arrow, i) {
          const got = arrowFrom(named(row[0]), arrow);
          const want = row[i + 1] === "-" ? null : named(row[i + 1]);
          expect(got === want, row[0] + " " + arrow + ": " + nameOf(got) + " instead of " + nameOf(want));
        });
      });
      walkAll("title");
      rows[3].focus();
      menu.key("Escape");
      expect(shown("quit") && document.activeElement === $("quit-yes"), "Escape on the title asks to quit, Quit framed: " + nameOf(document.activeElement));
      walkAll("quit");
      menu.key("Escape");
      expect(shown("title") && document.activeElement === rows[3], "Escape again stays on the title where it was: " + nameOf(document.activeElement));
      menu.show("ask");
      walkAll("ask");
      window.qvxEvent(kSamplePaused);
      walkAll("pause");
      menu.show("confirm");
      walkAll("confirm");
      window.qvxEvent(kSampleWon);
      walkAll("won");
      // The robot's hearts say what they count.
      const hearts = $("won-apps").querySelector(".app-42");
      expect(hearts && /heart/i.test(hearts.textContent) && hearts.textContent.includes("2"), "the hearts' label: " + (hearts && hearts.textContent));
      menu.toTitle();
      // Escape from a page of the title frames the control that opened it.
      for (const [opener, page] of [["go-settings", "settings"], ["go-account", "account"], ["go-community", "community"], ["go-mine", "mine"], ["go-issue", "issue"]]) {
        menu.toTitle();
        await until(function () {
          return document.querySelectorAll("#levels button").length === 11;
        }, "the title's levels");
        $(opener).focus();
        menu.key("Enter");
        await until(function () {
          return shown(page);
        }, "the page of " + opener);
        menu.key("Escape");
        await until(function () {
          return shown("title");
        }, "the title after " + page);
        await sleep(300);
        expect(document.activeElement === $(opener), "Escape from " + page + " frames " + nameOf(document.activeElement));
      }
      click("go-settings");
      await until(function () {
        return shown("settings") && $("set-tags").children.length === 14;
      }, "the settings page");
      walkAll("settings");
      click("set-back");
      click("go-account");
      walkAll("account");
      click("acc-back");
      click("go-community");
      await until(function () {
        return shown("community") && window.qvxCommunityShown && window.qvxCommunityShown.length && $("com-list").querySelector("button");
      }, "the listing");
      walkAll("community");
      await window.qvxOpenCommunity(window.qvxCommunityShown.find(function (r) { return r.id === 7; }));
      await until(function () {
        return $("cl-runs").querySelector("button");
      }, "the level's runs");
      walkAll("community-level");
      click("cl-back");
      await until(function () {
        return shown("community");
      }, "the listing again");
      click("com-back");
      for (const name of ["Arrow Check", "Arrow Check Two"]) {
        const info = await qvxCall("mine.create", { name: name });
        if (String(info.physics) === "1") await qvxCall("mine.upgrade", { name: name });
      }
      await window.qvxShowMine();
      walkAll("mine");
      await window.qvxOpenMine("Arrow Check");
      walkAll("mine-level");
      click("ml-rename");
      walkAll("ask-text");
      click("at-cancel");
      window.qvxShowOpened({ file: "/tmp/Garden Run.quorlet", name: "Garden Run", existing: "", check: 0 });
      walkAll("opened");
      menu.toTitle();
      click("go-issue");
      await until(function () {
        return shown("issue") && $("issue").getAttribute("data-ready");
      }, "the report page");
      walkAll("issue");
      click("is-back");
      await window.qvxEditor.open("Arrow Check");
      walkAll("editor");
      // Down from Save stays in the row of buttons; it never climbs into
      // the tools beside the grid.
      const fromSave = arrowFrom($("ed-save"), "ArrowDown");
      const closeBeside = $("ed-back").getBoundingClientRect().top < $("ed-save").getBoundingClientRect().bottom;
      expect(fromSave === (closeBeside ? null : $("ed-back")), "Down from Save: " + nameOf(fromSave));
      click("ed-more");
      walkAll("editor's songs, scripts and tags");
      await qvxCall("editor.open", { name: "" });
      for (const name of ["Arrow Check", "Arrow Check Two"]) await qvxCall("mine.trash", { name: name });
      // While a level plays the page shows no screen: Escape there does
      // nothing, and throws nothing.
      window.qvxEvent({ ev: "playing" });
      menu.key("Escape");
      expect(menu.current() === "playing", "Escape without a screen: " + menu.current());
      menu.toTitle();
    },
  });
})(window.qvxCheck);
