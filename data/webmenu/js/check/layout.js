// What the player may be about to click stays where it is: the title's
// controls when a line of its status comes and goes, a level's page's when
// its note does; the texts read whole in the window, over no control.
"use strict";

(function (kit) {
  const { $, menu, expect, until, inWindow, charBox, nextFrame, nameOf } = kit;

  function overlap(a, b) {
    return Math.min(a.right, b.right) > Math.max(a.left, b.left) && Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);
  }
  // Where each control of the screen shown is, by its name.
  function places() {
    const out = {};
    menu.controls().forEach(function (control) {
      const r = control.getBoundingClientRect();
      out[nameOf(control)] = [r.left, r.top, r.right, r.bottom].map(Math.round).join(",");
    });
    return out;
  }
  // The controls that are no longer where they were.
  function moved(before) {
    const now = places();
    return Object.keys(before)
      .concat(Object.keys(now))
      .filter(function (name, i, all) {
        return all.indexOf(name) === i && before[name] !== now[name];
      })
      .map(function (name) {
        return name + " " + before[name] + " -> " + now[name];
      });
  }
  // Laid out: two frames drawn since the change.
  async function settled() {
    await nextFrame();
    await nextFrame();
  }
  // A text that takes this many lines in element (set by set(text)).
  function textOfLines(element, set, lines) {
    const words = "The game tells the player here what became of a file of theirs and what to do next".split(" ");
    const lineHeight = parseFloat(getComputedStyle(element).lineHeight);
    let text = "";
    for (let i = 0; i < 400; i += 1) {
      const next = (text ? text + " " : "") + words[i % words.length];
      set(next + ".");
      if (Math.round(element.getBoundingClientRect().height / lineHeight) > lines) break;
      text = next;
    }
    set(text + ".");
    expect(Math.round(element.getBoundingClientRect().height / lineHeight) === lines, "a text of " + lines + " lines: " + element.getBoundingClientRect().height);
    return text + ".";
  }
  // A text shown whole in the window and over no control of the screen.
  function readable(element, what) {
    expect(inWindow(charBox(element, false)) && inWindow(charBox(element, true)), what + " whole in the window: " + JSON.stringify(element.getBoundingClientRect()));
    const over = menu.controls().filter(function (control) {
      const r = menu.seenRect(control);
      return r !== null && Array.from(element.getClientRects()).some(function (line) {
        return overlap(line, r);
      });
    });
    expect(over.length === 0, what + " over " + over.map(nameOf).join(", "));
  }

  Object.assign(kit.suites, {
    async statusStays() {
      await kit.titleRows();
      await settled();
      const title = places();
      // Each line of the status, one and two lines long, alone and together;
      // a message of three lines where the window has the room.
      const kinds = {
        message: function (text) {
          window.qvxEvent({ ev: "status", text: text });
        },
        notice: function (text) {
          window.qvxEvent({ ev: "notice", text: text });
        },
        runs: function (text) {
          menu.setRuns(text);
        },
      };
      const ids = { message: "status-message", notice: "status-notice", runs: "status-runs" };
      const cases = [["message", 1], ["notice", 1], ["runs", 1], ["message", 2], ["runs", 2]];
      if (window.innerHeight >= 400) cases.push(["message", 3]);
      for (const [kind, lines] of cases) {
        const text = textOfLines($(ids[kind]), kinds[kind], lines);
        await settled();
        expect(moved(title).length === 0, "a " + kind + " of " + lines + " lines moved " + moved(title).join("; "));
        readable($(ids[kind]), "the " + kind + " of " + lines + " lines");
        kinds[kind]("");
        await settled();
        expect(moved(title).length === 0, "the " + kind + " gone moved " + moved(title).join("; "));
      }
      // Lines at once: all three where the window has the room (the
      // smallest windows have two lines' room beside their controls).
      const together = window.innerHeight >= 400 ? ["message", "notice", "runs"] : ["message", "runs"];
      together.forEach(function (kind) {
        kinds[kind](kind === "runs" ? "Your run of Garden Run (0:50.00) was sent." : "The " + kind + " line.");
      });
      await settled();
      expect(moved(title).length === 0, together.length + " lines at once moved " + moved(title).join("; "));
      together.forEach(function (kind) {
        readable($(ids[kind]), "the " + kind + " beside the others");
        kinds[kind]("");
      });
      await settled();
    },

    // A level's page under its note of one, two and three lines.
    async noteStays() {
      await qvxCall("mine.create", { name: "Stays Check" });
      await window.qvxOpenMine("Stays Check");
      await settled();
      const page = places();
      for (const lines of [1, 2, 3]) {
        textOfLines($("ml-note"), function (text) {
          window.qvxNote("ml-note", text);
        }, lines);
        await settled();
        expect(moved(page).length === 0, "a note of " + lines + " lines moved " + moved(page).join("; "));
        readable($("ml-note"), "the note of " + lines + " lines");
      }
      window.qvxNote("ml-note", "");
      await settled();
      expect(moved(page).length === 0, "the note gone moved " + moved(page).join("; "));
      menu.toTitle();
    },

    // A message that says where a file of the player's went: its path broken
    // after its slashes, in the toast and the window; told again under the
    // title until a level starts after the title showed it.
    async pathToast() {
      await kit.titleRows();
      const text = "Your save for Expert Level couldn't be read (it is cut short): it is kept as /home/" + "a-player-with-a-long-folder-name/".repeat(3) + ".local/share/QuorletVantorium/_sandbox/RESUME_EXPERTLEVEL.sav.unreadable, and the level starts anew.";
      window.qvxHoldToasts(true);
      try {
        window.qvxEvent({ ev: "tell", text: text });
        const toast = await until(function () {
          return document.querySelector(".toast");
        }, "the toast");
        await settled();
        expect(toast.textContent === text, "the toast says it: " + toast.textContent);
        const r = toast.getBoundingClientRect();
        expect(inWindow(charBox(toast, true)) && inWindow(charBox(toast, false)) && toast.scrollWidth <= toast.clientWidth + 1, "the toast whole in the window: " + JSON.stringify(r) + ", " + toast.scrollWidth + " of " + toast.clientWidth);
      } finally {
        window.qvxHoldToasts(false);
      }
      await until(function () {
        return window.qvxToastsWaiting() === 0;
      }, "the toast goes");
      const kept = $("status-files");
      expect(kept.textContent === text, "told again under the title: " + kept.textContent);
      readable(kept, "the path under the title");
      // A level starts (from the title, which showed it): then it goes.
      window.qvxEvent({ ev: "playing" });
      menu.toTitle();
      expect(kept.textContent === text, "still under the title after a level the title had not shown it before");
      window.qvxEvent({ ev: "playing" });
      menu.toTitle();
      expect(kept.textContent === "", "gone after a level started from a title that showed it: " + kept.textContent);
    },

    // One control stands out at a time: the primary choice is filled only
    // while it is framed (the title's first level, the pause's Resume).
    async primaryPlain() {
      const rows = await kit.titleRows();
      rows[1].focus();
      const plain = getComputedStyle(rows[2]).backgroundColor;
      expect(getComputedStyle(rows[0]).backgroundColor === plain, "the first level unframed is filled " + getComputedStyle(rows[0]).backgroundColor + ", a row " + plain);
      rows[0].focus();
      expect(getComputedStyle(rows[0]).backgroundColor !== plain, "the first level framed stands out");
      window.qvxEvent(kit.kSamplePaused);
      expect(kit.shown("pause") && document.activeElement === $("pause-resume"), "the pause frames Resume");
      $("pause-restart").focus();
      expect(getComputedStyle($("pause-resume")).backgroundColor === getComputedStyle($("pause-map")).backgroundColor, "Resume unframed is filled " + getComputedStyle($("pause-resume")).backgroundColor);
      menu.toTitle();
    },

    // Coming back frames the control the player left from: the pause's Map
    // after the map; My levels after a level's page, pressed as the mouse
    // does (the title framed its first level by itself when its rows came).
    async focusBack() {
      window.qvxEvent(kit.kSamplePaused);
      kit.click("pause-map");
      window.qvxEvent(Object.assign({ fromMap: true }, kit.kSamplePaused));
      expect(document.activeElement === $("pause-map"), "back from the map, Map framed: " + nameOf(document.activeElement));
      // A new pause (after the map resumed the level, or any other) frames
      // Resume.
      kit.click("pause-map");
      window.qvxEvent(kit.kSamplePaused);
      expect(document.activeElement === $("pause-resume"), "a new pause frames Resume: " + nameOf(document.activeElement));
      await qvxCall("mine.create", { name: "Back Check" });
      // The title shown before its rows, as at the game's start.
      $("levels").textContent = "";
      menu.toTitle();
      await until(function () {
        const first = document.querySelector("#levels .primary");
        return first && document.activeElement === first;
      }, "the title frames its first level once its rows came");
      // My levels pressed by the mouse: it takes the frame, then the page.
      $("go-mine").focus();
      $("go-mine").click();
      await until(function () {
        return kit.shown("mine");
      }, "My levels");
      const row = await until(function () {
        return Array.from($("mine-list").querySelectorAll("button")).find(function (b) {
          return b.textContent.includes("Back Check");
        });
      }, "the level's row");
      row.focus();
      row.click();
      await until(function () {
        return kit.shown("mine-level");
      }, "the level's page");
      menu.key("Escape");
      await until(function () {
        return kit.shown("mine") && document.activeElement && document.activeElement.textContent.includes("Back Check");
      }, "Escape: My levels, the level's row framed");
      menu.key("Escape");
      await until(function () {
        return kit.shown("title") && document.querySelectorAll("#levels button").length === 11;
      }, "Escape: the title");
      await settled();
      expect(document.activeElement === $("go-mine"), "the title frames My levels: " + nameOf(document.activeElement));
    },

    // A toast lies off the tools and facts of the screen where there is a
    // place for it: in a wide window, beside the grid of the editor (in the
    // default window the grid and the tools fill the editor).
    async toastClear() {
      const info = await qvxCall("mine.create", { name: "Toast Check" });
      if (String(info.physics) === "1") await qvxCall("mine.upgrade", { name: "Toast Check" });
      await window.qvxEditor.open("Toast Check");
      await settled();
      window.qvxHoldToasts(true);
      try {
        window.qvxEvent({ ev: "tested", failed: "it didn't check: its replay went another way than its recording" });
        const toast = await until(function () {
          return document.querySelector(".toast");
        }, "the toast");
        await settled();
        const t = toast.getBoundingClientRect();
        const over = menu.controls().filter(function (c) {
          const seen = menu.seenRect(c);
          return seen && overlap(seen, t);
        });
        expect(over.length === 0, "the toast covers " + over.map(nameOf).join(", "));
        const tools = document.querySelector(".editor-tools").getBoundingClientRect();
        expect(!overlap(tools, t), "the toast over the tools column: " + JSON.stringify(t) + " and " + JSON.stringify(tools));
      } finally {
        window.qvxHoldToasts(false);
      }
      await until(function () {
        return window.qvxToastsWaiting() === 0;
      }, "the toast goes");
      await qvxCall("editor.open", { name: "" });
      menu.toTitle();
    },

    // The smaller parts in the pages' size: the tags and the report's log in
    // the body's letters; a level's buttons each on one line, Download mine
    // among them.
    async smallParts() {
      const body = getComputedStyle(document.body).fontSize;
      await new Promise(function (done) {
        $("go-settings").click();
        until(function () {
          return kit.shown("settings");
        }, "the settings").then(done);
      });
      const tag = $("set-tags").querySelector(".tag");
      expect(getComputedStyle(tag).fontSize === body, "a tag's letters " + getComputedStyle(tag).fontSize + ", the page's " + body);
      $("set-back").click();
      $("go-issue").click();
      await until(function () {
        return kit.shown("issue") && $("issue").getAttribute("data-ready") === "true";
      }, "the report");
      expect(getComputedStyle($("is-log")).fontSize === body, "the log's letters " + getComputedStyle($("is-log")).fontSize + ", the page's " + body);
      expect($("is-log").getBoundingClientRect().height >= 2 * parseFloat(getComputedStyle($("is-log")).lineHeight) || $("is-log").textContent.split("\n").length < 2, "the log shows at least two lines: " + $("is-log").getBoundingClientRect().height);
      $("is-back").click();
      // A published level of the player's (Download mine shows where a
      // service is set up).
      await qvxCall("mine.create", { name: "Parts Check" });
      const read = await qvxCall("mine.read", { name: "Parts Check" });
      await qvxCall("mine.trash", { name: "Parts Check" });
      await qvxCall("mine.import", { name: "Parts Check", file: read.file, id: 12, reset: false });
      await window.qvxOpenMine("Parts Check");
      await settled();
      const buttons = menu.controls().filter(function (c) {
        return c.closest("nav");
      });
      const one = parseFloat(getComputedStyle($("ml-back")).lineHeight);
      const tall = buttons.filter(function (b) {
        return b.getBoundingClientRect().height > one * 1.5 + 2 * parseFloat(getComputedStyle(b).paddingTop) + 2 * parseFloat(getComputedStyle(b).borderTopWidth);
      });
      expect(tall.length === 0, "buttons on two lines: " + tall.map(nameOf).join(", "));
      expect(buttons.every(function (b) {
        return inWindow(b.getBoundingClientRect());
      }), "the level's buttons in the window");
      expect(!window.qvxApi.configured() || buttons.includes($("ml-fetch")), "Download mine among them");
      menu.toTitle();
    },

    // The editor's question about a file changed behind its back names the
    // level whole (a name cut short reads as another level's) and says since
    // when: its last save, once it saved.
    async conflictHeading() {
      const name = "New level (this computer)";
      const info = await qvxCall("mine.create", { name: name });
      if (String(info.physics) === "1") await qvxCall("mine.upgrade", { name: name });
      await window.qvxEditor.open(name);
      for (const x of [3, 4]) {
        window.qvxEditorApply("tile", x, 3);
        await window.qvxEditor.save();
      }
      // Replaced outside the editor: the file as it was opened.
      const read = await qvxCall("mine.read", { name: name });
      const bytes = window.qvxUnbase64(read.file);
      bytes[bytes.length - 1] ^= 1;
      await qvxCall("mine.write", { name: name, file: window.qvxBase64(bytes) }).catch(function () {});
      window.qvxEditorApply("tile", 5, 3);
      const saving = window.qvxEditor.save().catch(function () {});
      await until(function () {
        return kit.shown("ed-conflict");
      }, "the question");
      await settled();
      const heading = $("ec-title");
      expect(heading.textContent === name + " changed since you last saved it", "the heading: " + heading.textContent);
      expect(inWindow(charBox(heading, false)) && inWindow(charBox(heading, true)) && heading.scrollWidth <= heading.clientWidth + 1 && !heading.querySelector(".cut"), "the heading whole: " + heading.scrollWidth + " of " + heading.clientWidth);
      kit.click("ec-cancel");
      await saving;
      await qvxCall("editor.open", { name: "" });
      menu.toTitle();
    },
  });
})(window.qvxCheck);
