// The title's notices and its way out.
"use strict";

(function (kit) {
  const { $, menu, log, expect, until, click, shown, nameOf, framed } = kit;

  Object.assign(kit.suites, {
    async toast() {
      menu.toTitle();
      // Held shown while its look is read.
      window.qvxHoldToasts(true);
      try {
        window.qvxEvent({ ev: "tell", text: "Check toast." });
        const toast = await until(function () {
          return Array.from(document.querySelectorAll(".toast")).find(function (t) {
            return t.textContent === "Check toast.";
          });
        }, "the toast");
        // A notice wears neither the focus frame's colour nor a button's fill.
        const row = await until(function () {
          return document.querySelector("#levels .primary");
        }, "the first level's row");
        row.focus();
        const frame = getComputedStyle(row).outlineColor;
        const fills = [getComputedStyle(row).backgroundColor];
        row.blur();
        fills.push(getComputedStyle(row).backgroundColor, getComputedStyle($("go-settings")).backgroundColor);
        const look = getComputedStyle(toast);
        const edges = [look.borderTopColor, look.borderRightColor, look.borderBottomColor, look.borderLeftColor];
        expect(!edges.includes(frame), "the toast's edge is the focus frame's " + frame);
        expect(!fills.includes(look.backgroundColor), "the toast's fill is a button's " + look.backgroundColor);
      } finally {
        window.qvxHoldToasts(false);
      }
      await until(function () {
        return window.qvxToastsWaiting() === 0;
      }, "the toast goes");
      // A test win that can't count says why.
      window.qvxEvent({ ev: "tested", failed: "the level changed since that play" });
      await until(function () {
        return Array.from(document.querySelectorAll(".toast")).find(function (t) {
          return t.textContent === "Test won, but it doesn't count as tested: the level changed since that play.";
        });
      }, "the toast of a test win that doesn't count");
      await until(function () {
        return window.qvxToastsWaiting() === 0;
      }, "that toast goes");
    },

    // The title's way out: Escape or the pad's back asks, again stays, the
    // question's buttons take clicks, and Enter quits the game as closing
    // its window does: the game ends, and this page with it.
    async quit() {
      menu.toTitle();
      const rows = await until(function () {
        const found = Array.from(document.querySelectorAll("#levels button"));
        return shown("title") && found.length === 11 && found;
      }, "the title's levels");
      rows[2].focus();
      menu.key("Escape");
      expect(shown("quit") && $("quit").querySelector("h2").textContent === "Quit the game?", "Escape asks");
      expect(document.activeElement === $("quit-yes") && framed(), "Quit framed: " + nameOf(document.activeElement));
      menu.key("Escape");
      expect(shown("title") && document.activeElement === rows[2], "Escape again stays, where it was: " + nameOf(document.activeElement));
      window.qvxEvent({ ev: "pad", button: "back" });
      expect(shown("quit") && document.activeElement === $("quit-yes"), "the pad's back asks");
      window.qvxEvent({ ev: "pad", button: "back" });
      expect(shown("title"), "the pad's back again stays");
      menu.key("Escape");
      click("quit-no");
      expect(shown("title") && (await qvxCall("state")).state === 0, "a click on Back stays");
      // The title's Quit asks too, for the mouse alone.
      click("go-quit");
      expect(shown("quit") && document.activeElement === $("quit-yes"), "the title's Quit asks, Quit framed: " + nameOf(document.activeElement));
      click("quit-no");
      expect(shown("title"), "Back from the title's Quit stays");
      await qvxCall("settings.set", { music: "0.35" });
      menu.key("Escape");
      log("check quit asked");
      menu.key("Enter");
      await new Promise(function () {});
    },
  });
})(window.qvxCheck);
