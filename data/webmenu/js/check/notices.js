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

  // What a toast shown now covers on the screen shown: the controls in
  // view, the headings and the texts that tell something; their names.
  function coveredBy(toast) {
    const t = toast.getBoundingClientRect();
    const screen = $(menu.current());
    const texts = Array.from(screen.querySelectorAll("h1, h2, .tagline, .note, .status p")).filter(function (p) {
      return p.offsetParent !== null && p.textContent !== "";
    });
    return menu
      .controls()
      .filter(function (c) {
        const r = menu.seenRect(c);
        return r !== null && overlap(r, t);
      })
      .concat(
        texts.filter(function (p) {
          return overlap(p.getBoundingClientRect(), t);
        })
      )
      .map(kit.nameOf);
  }

  Object.assign(kit.suites, {
    // The title in every window the game allows: its rows whole, and a
    // toast over it covering nothing, also when its rows come after it.
    async titleToast() {
      menu.toTitle();
      await until(function () {
        return document.querySelectorAll("#levels button").length === 11;
      }, "the title's levels");
      // Every row of levels whole in the window, its name from its start:
      // a name too long for a narrow window ends in an ellipsis.
      Array.from(document.querySelectorAll("#levels button")).forEach(function (row) {
        const r = row.getBoundingClientRect();
        const name = row.querySelector(".name");
        expect(r.left >= 0 && r.right <= window.innerWidth, "the row of " + name.textContent + " lies in the window: " + r.left + " to " + r.right);
        expect(charBox(name, false).left >= r.left, "the name of " + name.textContent + " shows from its start");
      });
      // A toast covers neither the title's heading nor its tagline, nor a
      // control, also when the rows come after it (the title shown anew).
      const plain = document.querySelectorAll("#levels button")[0];
      menu.toTitle();
      // Held shown until it has been looked at, however long the rows take.
      window.qvxHoldToasts(true);
      window.qvxEvent({ ev: "tell", text: "Check toast over the title." });
      const first = await until(function () {
        return toastShown("Check toast over the title.");
      }, "the toast over the title");
      await until(function () {
        const rows = document.querySelectorAll("#levels button");
        return rows.length === 11 && rows[0] !== plain;
      }, "the title's rows made anew");
      await kit.sleep(100);
      expect(coveredBy(first).length === 0, "the toast covers " + coveredBy(first).join(", "));
      expect(Array.from($("title").querySelectorAll("h1, .tagline")).every(function (t) {
        return t.offsetParent === null || (inWindow(charBox(t, false)) && inWindow(charBox(t, true)));
      }), "the heading and the tagline whole in the window, when shown");
      expect(first.isConnected, "the toast over the title still shows");
      window.qvxHoldToasts(false);
      await toastsGone("the toast over the title goes");
    },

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
      window.qvxHoldToasts(true);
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
      window.qvxHoldToasts(false);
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

      // The import dialog of a file with a long name (230 bytes): its
      // heading and its choices in the window; replacing a level of the
      // player's frames Cancel.
      const longName = ("A level with a long name ".repeat(10) + "end").slice(0, 230);
      window.qvxShowOpened({ file: longName + ".quorlet", name: longName, existing: longName, check: 0 });
      const parts = ["op-title", "op-take", "op-cancel"].map($);
      expect(parts.every(function (part) {
        return inWindow(part.getBoundingClientRect());
      }), "the dialog's heading and choices in the window: " + parts.map(function (p) {
        return p.id + " " + JSON.stringify(p.getBoundingClientRect());
      }).join(", "));
      expect(document.activeElement === $("op-cancel"), "replacing a level frames Cancel: " + kit.nameOf(document.activeElement));
      menu.toTitle();
    },
  });
})(window.qvxCheck);
