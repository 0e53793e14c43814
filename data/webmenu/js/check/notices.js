// What the pages tell the player: every note, toast and line of the title's
// status in one style; the title's status read whole in the window; toasts
// that cover neither a control nor what the page tells.
"use strict";

(function (kit) {
  const { $, menu, expect, until, inWindow, charBox } = kit;

  // Whether two boxes share any area.
  function overlap(a, b) {
    return Math.min(a.right, b.right) > Math.max(a.left, b.left) && Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);
  }
  // The title's controls the arrows reach, each in the window where it
  // shows (one scrolled out of the list of levels is reached by scrolling).
  function titleReachable() {
    return menu.controls().every(function (control) {
      const seen = menu.seenRect(control);
      return seen === null ? $("levels").contains(control) : inWindow(control.getBoundingClientRect()) || $("levels").contains(control);
    });
  }
  // Waits until every toast told has shown and gone.
  function toastsGone(text) {
    return until(function () {
      return window.qvxToastsWaiting() === 0;
    }, text);
  }
  function toastShown(text) {
    return Array.from(document.querySelectorAll(".toast")).find(function (t) {
      return !text || t.textContent === text;
    });
  }

  Object.assign(kit.suites, {
    async notices() {
      menu.toTitle();
      await until(function () {
        return document.querySelectorAll("#levels button").length === 11;
      }, "the title's levels");
      // One style: a sentence with a capital and a full stop, whatever the
      // game or the service wrote.
      [
        ["sign in first", "Sign in first."],
        ["the service's answer is not readable", "The service's answer is not readable."],
        ["YOUR TIME CAN'T BE SENT: THE SERVICE IS DOWN", "Your time can't be sent: the service is down."],
        ["Status: Published", "Status: Published."],
        ["Loading...", "Loading..."],
        ["Signed in.", "Signed in."],
        ["", ""],
      ].forEach(function (c) {
        window.qvxNote("com-note", c[0]);
        expect($("com-note").textContent === c[1], "the note of '" + c[0] + "': '" + $("com-note").textContent + "'");
      });
      window.qvxNote("com-note", "");
      window.qvxEvent({ ev: "status", text: "the level couldn't be saved to play it" });
      expect($("status-message").textContent === "The level couldn't be saved to play it.", "the title's status: " + $("status-message").textContent);
      window.qvxEvent({ ev: "tell", text: "the waiting runs were dropped" });
      await until(function () {
        return toastShown("The waiting runs were dropped.");
      }, "the toast in the notes' style");
      await toastsGone("the toast goes");

      // A status of a long reason and path: read whole in the window, and
      // every control of the title still there.
      const path = "/home/" + "a-player-with-a-long-folder-name/".repeat(3) + ".local/share/QuorletVantorium/_sandbox/settings.txt";
      const long = "Your settings can't be read (a folder stands in its place): " + path + " stays as it is, and is not written.";
      window.qvxEvent({ ev: "status", text: long });
      const message = $("status-message");
      await until(function () {
        return message.textContent === long && inWindow(charBox(message, true)) && inWindow(charBox(message, false));
      }, "the whole status in the window: " + JSON.stringify(charBox(message, true)));
      expect(titleReachable(), "every control of the title in the window or in its list");
      // A toast of two lines over it covers no control, and no line of the
      // status; once it has gone the title has its room back.
      const toastText = "The dropped level Castle of the Long Afternoon couldn't be saved: the disk is full, so it is not among your levels.";
      window.qvxEvent({ ev: "tell", text: toastText });
      const toast = await until(function () {
        return toastShown(toastText);
      }, "the two-line toast");
      await kit.sleep(50);
      const t = toast.getBoundingClientRect();
      expect(t.height > parseFloat(getComputedStyle(toast).lineHeight) * 1.5, "the toast has two lines: " + t.height);
      const covered = menu
        .controls()
        .map(menu.seenRect)
        .filter(function (r) {
          return r !== null && overlap(r, t);
        });
      expect(covered.length === 0, "the toast covers " + covered.length + " controls: " + JSON.stringify(t));
      const lines = Array.from(document.querySelectorAll("#status p")).filter(function (p) {
        return p.textContent && overlap(p.getBoundingClientRect(), t);
      });
      expect(lines.length === 0, "the toast covers the title's status: " + JSON.stringify(t));
      expect(inWindow(charBox(message, true)) && titleReachable(), "the title still whole beside the toast");
      await toastsGone("the toast goes");
      await until(function () {
        return parseFloat(getComputedStyle($("title")).paddingBottom) === 0;
      }, "the room kept for the toast given back");

      // A toast the start of a level would hide waits, whole, until the
      // page shows again.
      window.qvxEvent({ ev: "tell", text: "Check toast that waits." });
      await until(function () {
        return toastShown("Check toast that waits.");
      }, "the toast before the level");
      window.qvxEvent({ ev: "playing" });
      expect(!toastShown() && window.qvxToastsWaiting() === 1, "the toast waits while the level plays");
      menu.toTitle();
      await until(function () {
        return toastShown("Check toast that waits.");
      }, "the toast back over the title");
      await toastsGone("that toast goes");
      window.qvxEvent({ ev: "status", text: "" });
    },
  });
})(window.qvxCheck);
