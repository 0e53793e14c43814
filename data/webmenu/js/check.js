// The self-test of the pages and the protocol ("check" start argument, a
// suite name or "all") and the tour that photographs every screen ("tour").
// Both drive the real pages as a player would and end the game through their
// last "log" line.
"use strict";

(function () {
  const start = window.qvxStart;
  if (!start.check && !start.tour) return;
  const menu = window.qvxMenu;
  let steps = 0;
  const events = [];
  const replies = [];

  function $(id) {
    return document.getElementById(id);
  }
  function log(text) {
    qvxSend("log", { text: text });
  }
  function sleep(ms) {
    return new Promise(function (resolve) {
      setTimeout(resolve, ms);
    });
  }
  function expect(condition, text) {
    steps += 1;
    if (!condition) throw new Error(text);
  }
  // Waits until test() holds, at most seconds.
  async function until(test, text, seconds) {
    const end = Date.now() + (seconds || 20) * 1000;
    for (;;) {
      const value = test();
      if (value) {
        steps += 1;
        return value;
      }
      if (Date.now() > end) throw new Error("timed out: " + text);
      await sleep(50);
    }
  }
  function eventAfter(name, from) {
    return until(function () {
      return events.slice(from).find(function (e) {
        return e.ev === name;
      });
    }, "event " + name, 60);
  }
  // Starts a level by start() and waits until the game plays it.
  async function played(start) {
    const mark = events.length;
    await start();
    await eventAfter("playing", mark);
    await state(2);
  }
  // Pauses the running level and waits for the pause screen.
  async function paused(text) {
    const mark = events.length;
    await qvxCall("pause");
    await eventAfter("paused", mark);
    await until(function () {
      return shown("pause");
    }, text);
  }
  async function failsWith(promise, text) {
    try {
      await promise;
    } catch (error) {
      expect(error.message === text, "error '" + error.message + "' instead of '" + text + "'");
      return;
    }
    expect(false, "no error, wanted '" + text + "'");
  }
  function click(id) {
    const element = $(id);
    expect(element && !element.hidden && !element.disabled, "button " + id + " cannot be pressed");
    element.click();
  }
  function shown(id) {
    return !$(id).hidden && menu.current() === id;
  }
  // Whether a box lies wholly inside the window.
  function inWindow(rect) {
    return rect.width > 0 && rect.left >= 0 && rect.top >= 0 && rect.right <= window.innerWidth && rect.bottom <= window.innerHeight;
  }
  // The box of an element's first or last character.
  function charBox(element, last) {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    const texts = [];
    while (walker.nextNode()) if (walker.currentNode.length) texts.push(walker.currentNode);
    const node = last ? texts[texts.length - 1] : texts[0];
    const range = document.createRange();
    const at = last ? node.length - 1 : 0;
    range.setStart(node, at);
    range.setEnd(node, at + 1);
    return range.getBoundingClientRect();
  }
  // Text typed into the focused field as the keyboard would.
  function type(id, text) {
    $(id).focus();
    $(id).select();
    document.execCommand("insertText", false, text);
  }
  async function state(want) {
    const got = await qvxCall("state");
    expect(got.state === want, "state " + got.state + " instead of " + want);
    return got;
  }
  // A raw message; the replies that came for it within the wait.
  async function raw(text, wait) {
    const from = replies.length;
    qvxRaw(text);
    await qvxCall("runs.waiting");
    await sleep(wait || 0);
    return replies.slice(from);
  }

  // ---- the arrows ----
  const kArrows = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"];
  const kSamplePaused = { ev: "paused", timer: 4321, halted: false, goldKeys: 1, apps: [{ id: 4, count: 1 }, { id: 57, count: 3, coins: 3, maxCoins: 12 }, { id: 42, count: 1 }] };
  const kSampleWon = { ev: "won", level: -1, timer: 9876, died: true, deaths: 2, apps: { jump: 1, bitcoins: 5, hearts: 2 }, highscore: "Your time is the 3rd best!" };
  // A computed colour's red, green and blue; how far two lie apart (the sum
  // of the three differences).
  function rgbOf(color) {
    return (color.match(/\d+/g) || []).slice(0, 3).map(Number);
  }
  function apart(a, b) {
    return Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
  }
  // A control as a failure names it: a level row by its place, else its id.
  function nameOf(element) {
    if (!element) return "nothing";
    const rows = Array.from(document.querySelectorAll("#levels button"));
    if (rows.includes(element)) return "L" + rows.indexOf(element);
    return element.id || element.tagName.toLowerCase() + " '" + element.textContent.trim().slice(0, 24) + "'";
  }
  // The arrows a control keeps for itself: a slider's and a drop-down's
  // left and right change their value.
  function keeps(control, arrow) {
    return (arrow === "ArrowLeft" || arrow === "ArrowRight") && (control.type === "range" || !!control.qvxDropOf);
  }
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
  // The focus is on a control of the screen shown that the player sees.
  function framed() {
    const active = document.activeElement;
    return !!active && menu.controls().includes(active) && inWindow(active.getBoundingClientRect());
  }

  const suites = {
    async protocol() {
      const info = await qvxCall("info");
      expect(typeof info.platform === "string" && typeof info.release === "string", "info shape");
      const settings = await qvxCall("settings.get");
      ["sound", "music", "tagFilter", "noFlashes", "restartConfirm", "touch", "fullscreen"].forEach(function (k) {
        expect(k in settings, "settings.get lacks " + k);
      });
      const session = await qvxCall("session.get");
      expect(typeof session.token === "string" && typeof session.name === "string", "session.get shape");
      const builtin = await qvxCall("builtin.list");
      expect(Array.isArray(builtin) && builtin.length === 11 && Array.isArray(builtin[0].times), "builtin.list shape");
      expect(typeof (await qvxCall("runs.waiting")) === "number", "runs.waiting shape");
      const st = await qvxCall("state");
      expect(st.game === false && st.viewing === false && st.state === 0, "state before any level");
      expect(Array.isArray(await qvxCall("mine.list")), "mine.list shape");
      expect((await qvxCall("opened.take", { add: false })) === 0, "opened.take with nothing waiting");
      expect((await qvxCall("tour.shot", { name: "Home" })) === false, "tour.shot with a bad name");
      await failsWith(qvxCall("nosuch"), "unknown command nosuch");
      await failsWith(qvxCall("mine.export", { name: "x" }), "only in the iOS app");
      await qvxCall("wins.set", { text: '{"check":{"won":true}}' });
      const wins = await qvxCall("wins.get");
      expect(wins && wins.check && wins.check.won === true, "wins.set then wins.get");
      await qvxCall("wins.set", { text: "{}" });
      let got = await raw('{"cmd":"runs.waiting","id":"900012"}');
      expect(got.length === 2 && got[0].id === 900012 && got[0].result === 0, "a string id answers as a number");
      got = await raw('{"cmd":"runs.waiting","id":null}');
      expect(got.length === 1, "a null id gets no reply");
      got = await raw('{"cmd":"runs.waiting"}');
      expect(got.length === 1, "a missing id gets no reply");
      got = await raw('{"cmd":"nosuch","id":900013}');
      expect(got.length === 2 && got[0].error === "unknown command nosuch" && got[0].result === null, "unknown command reply");
      got = await raw("not json", 200);
      expect(got.length === 1, "bad JSON gets no reply");
    },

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
      click("ask-back");
    },

    async mine() {
      const info = await qvxCall("mine.create", { name: " \tCheck Level  " });
      expect(info.name === "Check Level" && info.minWin === 50 && info.tested === false, "create trims the name");
      let error = "";
      try {
        await qvxCall("mine.create", { name: "Check Level" });
      } catch (e) {
        error = e.message;
      }
      expect(error !== "", "a taken name is refused");
      const renamed = await qvxCall("mine.rename", { name: "Check Level", newName: "check level" });
      expect(renamed.name === "check level", "rename in other case");
      await failsWith(qvxCall("mine.write", { name: "check level", file: btoa("QVX") }), "no level file");
      await failsWith(qvxCall("mine.write", { name: "nosuch", file: btoa("QVXL12345") }), "no such level");
      await failsWith(qvxCall("mine.keepHistory", { name: "nosuch", file: btoa("h") }), "no such level");
      if (String(renamed.physics) === "2") {
        error = "";
        try {
          await qvxCall("mine.upgrade", { name: "check level" });
        } catch (e) {
          error = e.message;
        }
        expect(error !== "", "upgrading a current-format level is refused");
      }
      await qvxCall("mine.keepHistory", { name: "check level", file: btoa("history bytes") });
      expect(atob(await qvxCall("mine.history", { name: "check level" })) === "history bytes", "history kept");
      // The pages: the list, the level's page, rename and trash.
      click("go-mine");
      await until(function () {
        return shown("mine") && $("mine-list").textContent.toLowerCase().includes("check level");
      }, "my levels list");
      $("mine-list").querySelector("button").click();
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent.toLowerCase() === "check level";
      }, "the level's page");
      expect($("ml-publish").disabled, "publishing needs a test");
      click("ml-rename");
      await until(function () {
        return shown("ask-text");
      }, "the rename question");
      $("at-input").value = "Checked";
      click("at-ok");
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent === "Checked";
      }, "renamed");
      // A test play quit from its pause screen comes back to the level's page.
      await played(function () {
        click("ml-test");
      });
      await paused("the test play's pause screen");
      click("pause-quit");
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent === "Checked";
      }, "back on the level's page after the test play");
      await state(0);
      const iconOf = function (id) {
        return $(id).querySelector(".icon").className;
      };
      expect(iconOf("ml-trash") !== iconOf("go-issue") && getComputedStyle($("ml-trash").querySelector(".icon")).getPropertyValue("--mask").includes("trash.svg"), "the trash has its own icon: " + iconOf("ml-trash"));
      click("ml-trash");
      await until(function () {
        return shown("ask-text");
      }, "the trash question");
      expect(document.activeElement === $("at-cancel"), "the trash question defaults to Cancel");
      // Cancel holds the frame and the fill; OK looks as a plain button.
      const plainFill = getComputedStyle($("ml-edit")).backgroundColor;
      expect(getComputedStyle($("at-ok")).backgroundColor === plainFill, "the trash question's OK is filled " + getComputedStyle($("at-ok")).backgroundColor);
      expect($("at-text").textContent === "The level Checked and its publishing records will be deleted.", "the question says what will happen: " + $("at-text").textContent);
      menu.key("Enter");
      await until(function () {
        return shown("mine-level");
      }, "Enter cancels the trash");
      expect(await qvxCall("mine.exists", { name: "Checked" }), "Enter kept the level");
      click("ml-trash");
      await until(function () {
        return shown("ask-text");
      }, "the trash question again");
      click("at-ok");
      await until(function () {
        return shown("mine") && !$("mine-list").textContent.includes("Checked");
      }, "trashed");
      expect(!(await qvxCall("mine.exists", { name: "Checked" })), "the file is gone");
      // A name is taken whole or refused with the game's reason, never cut.
      const tooLong = "n".repeat(201);
      click("mine-new");
      await until(function () {
        return shown("ask-text");
      }, "the new level question");
      // A question that destroys nothing has OK as its primary choice again;
      // its name box stands out from the dimmed ground, framed or not.
      expect(getComputedStyle($("at-ok")).backgroundColor !== plainFill, "the new level question's OK is plain");
      $("at-ok").focus();
      const ground = rgbOf(getComputedStyle($("ask-text"), "::before").backgroundColor);
      const nameBox = getComputedStyle($("at-input"));
      expect(apart(rgbOf(nameBox.borderTopColor), ground) >= 96, "the name box's edge " + nameBox.borderTopColor + " on the ground " + ground);
      type("at-input", tooLong);
      click("at-ok");
      await until(function () {
        return $("at-note").textContent;
      }, "the long name's refusal");
      expect(shown("ask-text") && $("at-note").textContent === "That name is too long for a level.", "refused: " + $("at-note").textContent);
      expect((await qvxCall("mine.list")).every(function (r) { return !r.name.startsWith("nnnn"); }), "no level of a cut name");
      // Edited, the note says what is true of the name now.
      const long = "The_Long_Way_Round_Through_Every_Belt_And_Crate_And_Door_Of_The_Tower";
      type("at-input", long);
      await until(function () {
        return $("at-note").textContent === "This name can be used.";
      }, "the note follows the edit: " + $("at-note").textContent);
      type("at-input", tooLong + "n");
      await until(function () {
        return $("at-note").textContent === "That name is too long for a level.";
      }, "too long again: " + $("at-note").textContent);
      type("at-input", long);
      click("at-ok");
      await until(function () {
        return shown("mine-level");
      }, "the long-named level's page");
      expect($("ml-name").textContent === long && (await qvxCall("mine.exists", { name: long })), "made under the whole name: " + $("ml-name").textContent);
      // Its page and its questions keep their words and buttons in the
      // window; the question's text holds the whole name.
      const heading = $("ml-name").getBoundingClientRect();
      expect(inWindow(heading) && $("ml-name").scrollHeight <= $("ml-name").clientHeight + 1, "the heading fits: " + JSON.stringify(heading));
      ["ml-test", "ml-trash", "ml-back"].forEach(function (id) {
        expect(inWindow($(id).getBoundingClientRect()), id + " in the window");
      });
      click("ml-trash");
      await until(function () {
        return shown("ask-text");
      }, "the long name's trash question");
      const question = $("at-title");
      expect(question.textContent === "Trash " + long + "?", "the question: " + question.textContent);
      expect(inWindow(charBox(question, false)) && inWindow(charBox(question, true)), "Trash and ? in view: " + JSON.stringify([charBox(question, false), charBox(question, true)]));
      expect($("at-text").textContent.includes(long) && inWindow($("at-text").getBoundingClientRect()), "the whole name in the question's text");
      expect(inWindow($("at-ok").getBoundingClientRect()) && inWindow($("at-cancel").getBoundingClientRect()), "the question's buttons in the window");
      click("at-ok");
      await until(function () {
        return shown("mine");
      }, "the long-named level trashed");
      click("mine-back");
    },

    async opened() {
      await until(function () {
        return shown("opened");
      }, "the import dialog");
      expect($("op-name").textContent === "Check Import", "the opened level's name");
      expect($("op-check").textContent.includes("not a level file"), "check code 2 explained");
      expect($("op-take").hidden, "no import of an unreadable file");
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

    async account() {
      click("go-account");
      await until(function () {
        return shown("account");
      }, "the account page");
      $("acc-name").value = "checker";
      $("acc-password").value = "wrong";
      click("acc-in");
      await until(function () {
        return $("acc-note").textContent.includes("401");
      }, "a wrong password is refused");
      $("acc-password").value = start.checkPassword || "fixture-secret";
      click("acc-in");
      await until(function () {
        return $("acc-note").textContent === "Signed in.";
      }, "signed in");
      expect($("acc-password").value === "", "the password field is emptied");
      const session = await qvxCall("session.get");
      expect(session.token.length > 0 && session.name === "checker", "the token read back");
      click("acc-out");
      await until(function () {
        return $("acc-note").textContent === "Signed out.";
      }, "signed out");
      const after = await qvxCall("session.get");
      expect(after.token === "" && after.name === "", "signing out empties both");
      click("acc-back");
    },

    // Without a level-sharing service the pages say so in a player's words:
    // no setting's name, nothing to set.
    async offline() {
      function plain(text) {
        return text.startsWith("No level-sharing service is set up") && !/QVX|[A-Z]+_[A-Z]|\bset [A-Z]|configur/.test(text);
      }
      // The run given at start is refused in the same words.
      const told = await until(function () {
        return shown("title") && $("status-message").textContent;
      }, "the refused run told under the title", 60);
      expect(plain(told), "the title says: " + told);
      click("go-community");
      await until(function () {
        return shown("community") && $("com-note").textContent;
      }, "the community page's note");
      expect(plain($("com-note").textContent), "the community page says: " + $("com-note").textContent);
      expect($("com-list").children.length === 0, "no listing");
      click("com-back");
      click("go-account");
      await until(function () {
        return shown("account") && $("acc-state").textContent;
      }, "the account page's state");
      expect(plain($("acc-state").textContent), "the account page says: " + $("acc-state").textContent);
      expect($("acc-form").hidden && $("acc-in").hidden, "no sign-in form");
      click("acc-back");
      click("go-issue");
      expect(framed(), "the report page opens with a control framed: " + nameOf(document.activeElement));
      await until(function () {
        return shown("issue") && $("is-note").textContent;
      }, "the report page's note");
      expect(plain($("is-note").textContent) && $("is-send").hidden, "the report page says: " + $("is-note").textContent);
      expect(framed(), "the focus stays framed: " + nameOf(document.activeElement));
      click("is-back");
      await failsWith(window.qvxApi.listLevels("", 0), "no level-sharing service is set up for this game");
      // Publish says why it can't.
      await qvxCall("mine.create", { name: "Offline Check" });
      await window.qvxOpenMine("Offline Check");
      click("ml-publish");
      expect(plain($("ml-note").textContent), "Publish says: " + $("ml-note").textContent);
      await qvxCall("mine.trash", { name: "Offline Check" });
      menu.toTitle();
    },

    async community() {
      click("go-community");
      await until(function () {
        return shown("community") && $("com-list").querySelectorAll("button").length >= 2;
      }, "the listing");
      const text = $("com-list").textContent;
      expect(text.includes("<img src=x onerror=qvxSend('log',{text:'pwned'})>"), "a name with markup shows literally");
      expect(text.includes('"><script>qvxSend(\'log\',{text:\'pwned\'})</script>'), "an author with markup shows literally");
      expect(!$("com-list").querySelector("img, script"), "no markup from the service");
      const rows = window.qvxCommunityShown;
      const entry = rows.find(function (r) {
        return r.id === 7;
      });
      expect(!!entry, "level 7 listed");
      await window.qvxOpenCommunity(entry);
      expect(shown("community-level") && $("cl-name").textContent === entry.name, "the level's page");
      expect($("cl-times").children.length === 2, "two best times");
      expect($("cl-runs").children.length === 1, "one run");
      const mark = events.length;
      await window.qvxPlayCommunity();
      await eventAfter("playing", mark);
      await state(2);
      await qvxCall("quit");
      await state(0);
      menu.show("community-level");
      const watchMark = events.length;
      const started = await window.qvxWatchRun("run-1");
      if (started) {
        await until(function () {
          return events.slice(watchMark).find(function (e) {
            return e.ev === "left" || e.ev === "watchFailed";
          });
        }, "the run ends", 60);
        await until(function () {
          return shown("community-level");
        }, "the level's page comes back");
      }
      await qvxCall("leave");
      click("cl-back");
      await until(function () {
        return shown("community");
      }, "the listing again");
      click("com-back");
    },

    // Publishing records: the status poll and the withdrawal go to the
    // service signed in, and their answers reach the level's record.
    async publish() {
      await window.qvxApi.signIn("checker", start.checkPassword || "fixture-secret");
      await qvxCall("mine.create", { name: "Pub Check" });
      let info = await qvxCall("mine.sent", { name: "Pub Check", id: 1001 });
      expect(info.uploadID === 1001 && info.uploadStatus === "pending", "sent for publishing");
      await window.qvxOpenMine("Pub Check");
      expect(!$("ml-poll").hidden && !$("ml-withdraw").hidden, "status and withdraw offered");
      expect($("ml-publish").disabled, "no publishing without a test win");
      click("ml-poll");
      await until(function () {
        return $("ml-note").textContent.startsWith("Status:");
      }, "the status heard");
      click("ml-withdraw");
      await until(function () {
        return $("ml-note").textContent === "Withdrawn.";
      }, "withdrawn");
      info = await qvxCall("mine.info", { name: "Pub Check" });
      expect(info.uploadID === -1, "the upload is withdrawn");
      await qvxCall("mine.trash", { name: "Pub Check" });
      await window.qvxApi.signOut();
      menu.toTitle();
    },

    async settings() {
      const before = await qvxCall("settings.get");
      click("go-settings");
      await until(function () {
        return shown("settings") && $("set-tags").children.length === 14;
      }, "the settings page");
      $("set-tags").querySelector('[data-tag="hard"]').click();
      await until(function () {
        return true;
      }, "");
      const slider = $("set-music");
      slider.value = "0.25";
      slider.dispatchEvent(new Event("input"));
      await sleep(200);
      const after = await qvxCall("settings.get");
      expect(after.tagFilter.split(",").includes("hard") !== before.tagFilter.split(",").includes("hard"), "a tag toggled");
      expect(Math.abs(after.music - 0.25) < 0.001, "the music volume set");
      // The game's own settings screens ("Keys and pad") change the volume,
      // then hand the page back with the settings as they are now.
      await qvxCall("settings.set", { music: "0.75" });
      window.qvxEvent({ ev: "settings", settings: await qvxCall("settings.get") });
      expect(Number(slider.value) === 0.75 && $("set-music-value").textContent === "75%", "the music volume changed by the game's settings screens shown, not " + $("set-music-value").textContent);
      expect($("set-tags").querySelector('[data-tag="hard"]').getAttribute("aria-pressed") === String(after.tagFilter.split(",").includes("hard")), "the tags kept");
      await qvxCall("settings.set", { tagFilter: before.tagFilter, music: String(before.music) });
      click("set-back");
    },

    async issue() {
      click("go-issue");
      expect(framed(), "the report page opens with its first control framed: " + nameOf(document.activeElement));
      await until(function () {
        return shown("issue") && $("is-info").textContent && $("is-log").textContent && $("issue").getAttribute("data-ready");
      }, "the report's parts", 30);
      // No level played yet: no level's frame, no empty box for one.
      expect($("is-figure").hidden && $("is-level").offsetParent === null, "no level box without a level");
      expect(framed(), "the focus stays framed: " + nameOf(document.activeElement));
      $("is-text").value = "check report";
      click("is-send");
      await until(function () {
        return $("is-note").textContent.startsWith("Thank you");
      }, "the report sent");
      expect(!JSON.stringify(window.qvxIssueReport()).includes(start.checkPassword || "fixture-secret"), "no password in the report");
      click("is-back");
    },

    // The report attaches the game's last frame (the level shot of the
    // pause), not the page, and shows the log's last lines whole, the last
    // one in view.
    async report() {
      let mark = events.length;
      await qvxCall("play", { kind: "builtin", index: 0, resume: false });
      await eventAfter("playing", mark);
      await state(2);
      mark = events.length;
      await qvxCall("pause");
      await eventAfter("paused", mark);
      let shot = null;
      for (let i = 0; i < 400 && !shot; i += 1) {
        shot = await qvxCall("issue.level");
        if (!shot) await sleep(50);
      }
      expect(shot && shot.height === 320, "the pause's level shot");
      await qvxCall("quit");
      await state(0);
      // More log than the excerpt holds, in lines of words.
      for (let i = 0; i < 24; i += 1) log("report line " + i + ": the robot walks right and finds the jump app by the ledge");
      menu.toTitle();
      click("go-issue");
      // Copy framed at once, before the level's frame and the log came and
      // moved it: Copy keeps the frame all the same.
      $("is-copy").focus();
      const report = await until(function () {
        const got = window.qvxIssueReport();
        return shown("issue") && $("is-log").textContent && got && got.screen && got;
      }, "the report's picture and log", 30);
      await until(function () {
        return $("issue").getAttribute("data-ready");
      }, "the report page ready");
      expect(document.activeElement === $("is-copy"), "Copy framed: " + nameOf(document.activeElement));
      menu.key("Enter");
      await sleep(100);
      expect(document.activeElement === $("is-copy") && framed(), "Copy keeps the frame: " + nameOf(document.activeElement));
      const bitmap = await createImageBitmap(new Blob([window.qvxUnbase64(report.screen)], { type: "image/png" }));
      expect(bitmap.width === shot.width && bitmap.height === shot.height, "the picture is the game's frame, not the page: " + bitmap.width + "x" + bitmap.height);
      const canvas = document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      const got = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const want = window.qvxUnbase64(shot.pixels);
      let differ = 0;
      for (let i = 0; i < want.length; i += 1) if (Math.abs(got[i] - want[i]) > 1) differ += 1;
      expect(differ === 0, differ + " bytes of the picture differ from the game's frame");
      // The excerpt: the log's last lines, each whole.
      const body = report.log.replace(/\n+$/, "");
      const excerpt = $("is-log").textContent;
      expect(body.length > 1200, "a log longer than its excerpt");
      expect(body.endsWith(excerpt) && body[body.length - excerpt.length - 1] === "\n", "the excerpt starts at a line: " + JSON.stringify(excerpt.slice(0, 60)));
      const pre = $("is-log");
      expect(pre.scrollTop + pre.clientHeight >= pre.scrollHeight - 2, "the log's last line in view");
      [
        ["", ""],
        ["one\n", "one"],
        ["aaaa\nbbbb\ncccc\n", "bbbb\ncccc"],
        ["aaaa\nbbbb\ncccc\n\n", "bbbb\ncccc"],
        ["aaaa\nbbbbbbbbbbbbbbbb\n", "bbbbbbbbbbbbbbbb"],
      ].forEach(function (c) {
        expect(window.qvxLogExcerpt(c[0], 10) === c[1], "excerpt of " + JSON.stringify(c[0]) + ": " + JSON.stringify(window.qvxLogExcerpt(c[0], 10)));
      });
      $("is-text").value = "frame report";
      click("is-send");
      await until(function () {
        return $("is-note").textContent.startsWith("Thank you");
      }, "the report sent");
      click("is-back");
    },

    async toast() {
      menu.toTitle();
      window.qvxEvent({ ev: "tell", text: "Check toast" });
      const toast = await until(function () {
        return Array.from(document.querySelectorAll(".toast")).find(function (t) {
          return t.textContent === "Check toast";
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

    async editor() {
      const codec = window.qvxCodec;
      let info = await qvxCall("mine.create", { name: "Edit Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "Edit Check" });
      expect(String(info.physics) === "2", "the level is in the current format: " + JSON.stringify(info));
      // Refusals, with the game reader's texts.
      const refusals = [
        [[0x51, 0x56, 0x58], "not a .quorlet file"],
        [[0x51, 0x56, 0x58, 0x4c, 2, 0x0a, 0], "the file's encoding is unknown"],
        [[0x51, 0x56, 0x58, 0x4c, 0, 0x0a, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01], "the file is damaged"],
        [[0x51, 0x56, 0x58, 0x4c, 0, 0x0a, 0x05, 1, 2], "the file is damaged"],
      ];
      const files = await qvxCall("mine.read", { name: "Edit Check" });
      const original = window.qvxUnbase64(files.file);
      const packed = await codec.writeLevelFile(await codec.readLevelFile(original));
      if (packed[4] === 1) {
        refusals.push([Array.from(packed).concat([0]), "the file's compressed data is damaged"]);
        refusals.push([Array.from(packed.subarray(0, packed.length - 3)), "the file's compressed data is damaged"]);
      }
      for (const [bytes, text] of refusals) {
        let got = "";
        try {
          await codec.readLevelFile(Uint8Array.from(bytes));
        } catch (error) {
          got = error.message;
        }
        expect(got === text, "refusal '" + got + "' instead of '" + text + "'");
      }
      // Removing an object keeps the references by place pointing at their
      // objects: the phages' order, an acid drop's drip, the pushed crate.
      {
        const W = codec.Writer;
        const msg = function (build) {
          const w = new W();
          build(w);
          return w.done();
        };
        const obj = function (kind, inner) {
          return msg(function (w) {
            w.message(kind, inner || new Uint8Array(0));
          });
        };
        const world = msg(function (w) {
          w.uint(1, 1);
          w.uint(2, 2);
          w.message(6, msg(function (g) {
            g.uint(1, 4);
            g.uint(2, 4);
          }));
          w.message(7, msg(function (r) {
            r.uint(33, 4);
          }));
          w.message(9, obj(24));
          w.message(9, obj(41));
          w.message(9, obj(25, msg(function (k) {
            k.uint(2, 1);
          })));
          w.message(9, obj(46));
          w.message(9, obj(41));
          w.message(10, msg(function (l) {
            l.varint(4);
            l.varint(1);
          }));
        });
        const read = codec.decodeWorld(world);
        read.edited = true;
        const same = codec.encodeWorld(read);
        expect(same.length === world.length && same.every(function (b, i) { return b === world[i]; }), "objects written back in place");
        read.objects.splice(0, 1);
        const again = codec.decodeWorld(codec.encodeWorld(read));
        expect(again.objects.map(function (o) { return o.kind; }).join() === "41,25,46,41", "the drip removed");
        const order = codec.fields(codec.encodeWorld(read)).filter(function (f) { return f.num === 10; });
        expect(order.length === 1 && Array.from(order[0].value).join() === "3,0", "the phages' order follows: " + (order[0] && Array.from(order[0].value)));
        const acid = codec.fields(again.objects[1].bytes).filter(function (f) { return f.num === 25; })[0];
        expect(acid && acid.value.length === 0, "the acid drop loses its removed drip");
        const pushed = again.robot.fields.filter(function (f) { return f.num === 33; })[0];
        expect(pushed && Number(pushed.value) === 3, "the pushed crate keeps its object");
        again.objects.splice(0, 1);
        again.objects.splice(2, 1);
        again.edited = true;
        const left = codec.fields(codec.encodeWorld(again));
        expect(!left.some(function (f) { return f.num === 10; }), "an order of removed phages goes");
      }
      // Setting one kind field: the other fields, known or not, keep their
      // bytes and places; int32 negatives take ten bytes, -0.0 is written,
      // +0.0 and false are left out.
      {
        const W = codec.Writer;
        const msg = function (build) {
          const w = new W();
          build(w);
          return w.done();
        };
        const same = function (a, b) {
          return a.length === b.length && a.every(function (v, i) { return v === b[i]; });
        };
        const guy = function (inner) {
          return msg(function (w) {
            w.message(1, msg(function (p) { p.float(1, 60); }));
            w.int(2, 3);
            w.message(22, inner);
            w.uint(60, 5);
          });
        };
        const start = guy(msg(function (k) {
          k.float(1, 0.5);
          k.uint(99, 7);
          k.int(6, 4);
          k.float(10, 2);
        }));
        let bytes = codec.withKindValue(start, 6, -7);
        expect(same(bytes, guy(msg(function (k) {
          k.float(1, 0.5);
          k.uint(99, 7);
          k.int(6, -7);
          k.float(10, 2);
        }))), "a negative int set in its place");
        const seven = codec.fields(codec.fields(bytes).filter(function (f) { return f.num === 22; })[0].value).filter(function (f) { return f.num === 6; })[0];
        expect(seven.raw.length === 11, "a negative int32 takes ten bytes");
        bytes = codec.withKindValue(codec.withKindValue(codec.withKindValue(bytes, 4, -0), 1, 0), 13, true);
        expect(same(bytes, guy(msg(function (k) {
          k.uint(99, 7);
          k.float(4, -0);
          k.int(6, -7);
          k.float(10, 2);
          k.key(13, 0);
          k.varint(1);
        }))), "-0.0 written, +0.0 left out, a bool written when true");
        expect(same(codec.withKindValue(bytes, 10, 2), bytes), "a value set to itself keeps the bytes");
        const values = codec.kindValues(codec.objectOf(bytes, 0));
        expect(Object.is(values[4], -0) && values[1] === 0 && values[6] === -7 && values[13] === true && values[10] === 2, "the values read back: " + JSON.stringify(values));
        const burner = codec.objectMessage(34, 2, 2, { values: { 9: -1, 3: 7 } });
        expect(codec.kindValues(burner)[9] === -1 && codec.kindValues(burner)[3] === 7, "an int8 read back");
        const waiting = codec.objectOf(codec.withKindValue(burner.bytes, "waiting", true), null);
        expect(waiting.kind === 45 && codec.kindValues(waiting).waiting === true, "a waiting acid burner is kind 45");
        const woken = codec.objectOf(codec.withKindValue(waiting.bytes, "waiting", false, { 9: 1, 5: 1 }), null);
        expect(woken.kind === 34 && codec.kindValues(woken)[9] === 1 && codec.kindValues(woken)[5] === 1, "a woken acid burner takes the values given");
        const drip = codec.objectMessage(24, 1, 1, { values: { 6: [{ tick: 3, energy: 0 }, { tick: 0, energy: 0 }, { tick: -2, energy: 9 }] } });
        expect(JSON.stringify(codec.kindValues(drip)[6]) === '[{"tick":3,"energy":0},{"tick":-2,"energy":9}]', "drops of 0 and 0 are left out");
      }
      const t0 = performance.now();
      const world = await window.qvxEditor.open("Edit Check");
      const t1 = performance.now();
      expect(shown("editor"), "the editor shows");
      // The grid is drawn with the game's pictures: one for every tile code,
      // paint index, pickup type and object kind, the robot and the goal.
      await until(function () {
        return window.qvxEditorPictures();
      }, "the editor's pictures");
      const atlas = window.qvxEditorPictures();
      const whole = function (p) {
        return Array.isArray(p) && p.length === 6 && p[2] > 0 && p[3] > 0 && p[0] + p[2] <= atlas.width && p[1] + p[3] <= atlas.height;
      };
      expect(atlas.tiles.length === 74 && atlas.paint.length === 470 && atlas.pickups.length === 36, "the atlas holds every tile, paint and pickup");
      expect(atlas.tiles.concat(atlas.paint, atlas.pickups, [atlas.robot, atlas.goal, atlas.backdrop]).every(whole), "every picture lies in the atlas");
      expect(Object.keys(codec.kKinds).every(function (k) { return whole(atlas.kinds[k]); }), "every object kind has its picture");
      expect(world.robot && world.goal, "robot and goal read");
      const parts = window.qvxEditor.parts();
      const before = codec.encodeWorld(world);
      expect(before === parts.world || codec.contentHash(before) === codec.contentHash(parts.world), "unedited world unchanged");
      const again = await codec.readLevelFile(await codec.writeLevelFile(parts));
      expect(codec.contentHash(again.world) === codec.contentHash(parts.world) && again.name === parts.name, "container round trip");
      const t2 = performance.now();
      log("check editor opened in " + Math.round(t1 - t0) + " ms, wrote in " + Math.round(t2 - t1) + " ms");
      // 50 seeded edits, undone and redone.
      let seed = 12345;
      function next(n) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        return (seed >>> 8) % n;
      }
      const hashBefore = codec.contentHash(codec.encodeWorld(world));
      const tools = ["tile", "paint", "key", "erase", "robot"];
      for (let i = 0; i < 50; i += 1) {
        $("ed-tile").value = next(5);
        $("ed-paint").value = next(3);
        $("ed-key").value = 1 + next(255);
        window.qvxEditorApply(tools[next(tools.length)], next(world.grid.width), next(world.grid.height));
      }
      const edited = codec.encodeWorld(window.qvxEditor.world());
      for (let i = 0; i < 50; i += 1) expect(window.qvxEditorEdits.undo(), "undo " + i);
      expect(codec.contentHash(codec.encodeWorld(window.qvxEditor.world())) === hashBefore, "undone gives the original");
      for (let i = 0; i < 50; i += 1) expect(window.qvxEditorEdits.redo(), "redo " + i);
      const redone = codec.encodeWorld(window.qvxEditor.world());
      expect(redone.length === edited.length && codec.contentHash(redone) === codec.contentHash(edited), "redone gives the edits");
      // The history comes back after a reopen.
      await sleep(300);
      await window.qvxEditor.open("Edit Check");
      expect(window.qvxEditor.dirty(), "the unsaved edits came back");
      expect(window.qvxEditorEdits.undo(), "the history came back");
      for (let i = 0; i < 49; i += 1) window.qvxEditorEdits.undo();
      expect(codec.contentHash(codec.encodeWorld(window.qvxEditor.world())) === hashBefore, "the kept history undoes to the original");
      // A level changed outside the editor loses its history.
      const outside = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Edit Check" })).file));
      const changed = codec.decodeWorld(outside.world);
      changed.grid.tiles[0] = changed.grid.tiles[0] === 2 ? 3 : 2;
      changed.objects.push(codec.objectMessage(38, 2, 2));
      changed.edited = true;
      outside.world = codec.encodeWorld(changed);
      await qvxCall("mine.write", { name: "Edit Check", file: window.qvxBase64(await codec.writeLevelFile(outside)) });
      await window.qvxEditor.open("Edit Check");
      expect(!window.qvxEditor.dirty() && !window.qvxEditorEdits.undo(), "a history of another level is dropped");
      // A history of the first layout, which kept only the placed objects,
      // comes back with the file's own objects in front.
      {
        const fw = window.qvxEditor.world();
        const g = fw.grid;
        const step = function (objects) {
          return {
            width: g.width, height: g.height, tiles: Array.from(g.tiles), paint: Array.from(g.paint), keys: Array.from(g.keys),
            robot: [fw.robot.position.x, fw.robot.position.y], goal: [fw.goal.position.x, fw.goal.position.y],
            songs: fw.songs.slice(), scripts: [], tags: window.qvxEditor.parts().tags.slice(), objects: objects, edited: objects.length > 0,
          };
        };
        const own = fw.objects.length;
        const pickup = window.qvxBase64(codec.pickupMessage(3, 1, 1).bytes);
        const old = { hash: codec.contentHash(outside.world), current: step([pickup]), undo: [step([])], redo: [] };
        await qvxCall("mine.keepHistory", { name: "Edit Check", file: window.qvxBase64(new TextEncoder().encode(JSON.stringify(old))) });
        const back = await window.qvxEditor.open("Edit Check");
        expect(window.qvxEditor.dirty() && back.objects.length === own + 1 && back.objects[own].kind === 20 && back.objects[own].type === 3, "the placed pickup came back after the file's objects");
        expect(own === 1 && back.objects[0].kind === 38, "the file's coin read");
        expect(window.qvxEditorEdits.undo() && window.qvxEditor.world().objects.length === own, "its step undoes to the file's objects");
        window.qvxEditorEdits.redo();
        window.qvxEditorApply("erase", 2, 2);
        window.qvxEditorApply("erase", 1, 1);
      }
      // The keyboard edits too: arrows move the cell, Enter applies.
      window.qvxEditorApply("tile", 0, 0);
      $("ed-tile").value = 7;
      $("ed-canvas").focus();
      menu.key("ArrowRight");
      menu.key("ArrowDown");
      menu.key("Enter");
      const kw = window.qvxEditor.world().grid;
      expect(kw.tiles[kw.width + 1] === 7, "a tile set from the keyboard");
      // At the grid's edge an arrow moves the focus on to the nearest
      // control that way (the tools lie right); where none lies that way
      // (above the grid), to the control nearest the cell.
      expect(menu.key("ArrowUp") && document.activeElement === $("ed-canvas") && window.qvxEditorCursor()[1] === 0, "up to the grid's top row");
      menu.key("ArrowUp");
      expect(document.activeElement !== $("ed-canvas") && framed() && window.qvxEditorCursor()[1] === 0, "up from the top row leaves the grid: " + nameOf(document.activeElement));
      $("ed-canvas").focus();
      for (let i = 0; i <= kw.width && document.activeElement === $("ed-canvas"); i += 1) menu.key("ArrowRight");
      expect(window.qvxEditorCursor()[0] === kw.width - 1 && document.activeElement.closest(".editor-tools"), "the right edge moves the focus on to the tools: " + nameOf(document.activeElement));
      // Edits redraw only the cells around them, to the same picture.
      $("ed-kind").value = "37";
      window.qvxEditorApply("object", 3, 2);
      $("ed-paint").value = 50;
      window.qvxEditorApply("paint", 4, 2);
      window.qvxEditorApply("goal", 5, 3);
      window.qvxEditorApply("erase", 3, 2);
      const pixels = function () {
        const canvas = $("ed-canvas");
        return canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      };
      const partial = pixels();
      window.qvxEditorRedraw();
      const full = pixels();
      expect(partial.length === full.length && partial.every(function (v, i) { return v === full[i]; }), "the cells redrawn match the whole grid drawn");
      // A level built from an empty grid.
      window.qvxEditorResize(12, 8);
      const w = window.qvxEditor.world();
      for (let i = 0; i < w.grid.tiles.length; i += 1) if (w.grid.tiles[i]) window.qvxEditorApply("erase", i % 12, Math.floor(i / 12));
      $("ed-tile").value = 1;
      for (let x = 0; x < 12; x += 1) window.qvxEditorApply("tile", x, 7);
      window.qvxEditorApply("robot", 2, 6);
      window.qvxEditorApply("goal", 9, 6);
      // The form's values go to the objects placed: the pickup's type, the
      // radio's text.
      const setKind = function (kind) {
        $("ed-kind").value = String(kind);
        $("ed-kind").dispatchEvent(new Event("change"));
      };
      const setField = function (id, value) {
        const input = $(id);
        expect(input, "the form shows " + id);
        if (!input) return;
        if (input.tagName === "BUTTON") input.click();
        else {
          input.value = String(value);
          input.dispatchEvent(new Event("change"));
        }
      };
      // New objects start at their class's values, as the game writes them.
      expect(Object.keys(window.qvxKindStarts || {}).length === 27, "every kind's starting values");
      setKind(22);
      expect($("ed-f-4").value === "6" && $("ed-f-1").value === "1" && $("ed-f-6").value === "20", "a new red guy's walk rate, facing and death timer");
      setKind(34);
      expect($("ed-f-9").value === "1" && $("ed-f-waiting").textContent === "no", "a new acid burner's stage");
      setKind(20);
      setField("ed-f-1", 0);
      window.qvxEditorApply("pickup", 5, 6);
      // Every other kind of object, one to a cell in rows 1 to 3; a coin
      // placed and erased again, and a lever replaced by a radio.
      const kinds = Object.keys(codec.kKinds)
        .map(Number)
        .filter(function (k) {
          return k !== 20 && k !== 45;
        });
      $("ed-okey").value = 0;
      kinds.forEach(function (kind, n) {
        setKind(kind);
        expect($("ed-kind").value === String(kind), "the kind " + kind + " can be chosen");
        if (kind === 27) $("ed-okey").value = 5;
        if (kind === 40) setField("ed-f-1", "Hello from the editor");
        window.qvxEditorApply("object", 1 + (n % 10), 1 + Math.floor(n / 10));
        $("ed-okey").value = 0;
      });
      $("ed-kind").value = "38";
      window.qvxEditorApply("object", 1, 5);
      expect(window.qvxEditor.world().objects.length === kinds.length + 2, "the coin placed");
      window.qvxEditorApply("erase", 1, 5);
      $("ed-kind").value = "39";
      window.qvxEditorApply("object", 10, 5);
      $("ed-kind").value = "40";
      window.qvxEditorApply("object", 10, 5);
      const placed = window.qvxEditor.world().objects.map(function (o) {
        return o.kind;
      });
      expect(placed.join() === [20].concat(kinds, [40]).join(), "one object to a cell: " + placed.join());
      const gun = kinds.indexOf(35);
      expect(window.qvxEditor.world().grid.tiles[(1 + Math.floor(gun / 10)) * 12 + 1 + (gun % 10)] === 0x30, "a gun target stands on its block");
      // The kind fields of placed objects, through the Select tool's form:
      // ints (a negative one), int8s, uints, floats (-0.0), bools, a point,
      // cells, the pad's hub cell, the drip's drops, the crate's belt and a
      // key. Refused values make no step; undo and redo cover the edits.
      const pick = function (kind) {
        const at = kinds.indexOf(kind);
        window.qvxEditorApply("select", 1 + (at % 10), 1 + Math.floor(at / 10));
        const chosen = window.qvxEditorSelected();
        expect(chosen && window.qvxEditor.world().objects[chosen.index].kind === kind, "the " + kind + " selected");
      };
      const formBefore = codec.encodeWorld(window.qvxEditor.world());
      const stepsBefore = window.qvxEditor.steps();
      const formEdits = [
        [22, [["ed-f-4", "1.5"], ["ed-f-6", "-7"], ["ed-f-7", true], ["ed-f-12", "3"]]],
        [28, [["ed-f-14", "40"], ["ed-f-1", "-0.25"]]],
        [24, [["ed-f-6-add", true], ["ed-f-6-0-tick", "5"], ["ed-f-1", "12"]]],
        [29, [["ed-f-1-x", "1.25"], ["ed-f-1-y", "-2"], ["ed-f-3", "2"]]],
        [30, [["ed-f-1", "2"], ["ed-f-4-x", "3"], ["ed-f-4-y", "4"]]],
        [32, [["ed-f-3", true], ["ed-f-3-x", "10"], ["ed-f-3-y", "1"], ["ed-f-6", true]]],
        [34, [["ed-f-9", "2"], ["ed-f-5", "0.5"]]],
        [41, [["ed-f-9", "-3"], ["ed-f-3", "-0"], ["ed-f-7", "0.75"]]],
        [44, [["ed-f-key", "9"], ["ed-f-5", "-2147483648"]]],
        [46, [["ed-f-6", "60"]]],
        [21, [["ed-f-1", true]]],
      ];
      let formSteps = 0;
      formEdits.forEach(function (row) {
        pick(row[0]);
        row[1].forEach(function (e) {
          setField(e[0], e[1]);
          formSteps += 1;
        });
      });
      // An edit leaves the form and its focus in place, the value as read.
      pick(37);
      const speed = $("ed-f-2");
      speed.focus();
      setField("ed-f-2", "2.50");
      formSteps += 1;
      expect($("ed-f-2") === speed && speed.value === "2.5" && document.activeElement === speed, "an edit keeps the form and its focus");
      [[44, "ed-f-5", "4294967295", "Damage: a whole number from -2147483648 to 2147483647 is needed."],
        [44, "ed-f-key", "256", "Key: a whole number from 0 to 255 is needed."],
        [41, "ed-f-9", "300", "Beat: a whole number from -128 to 127 is needed."],
        [41, "ed-f-5", "1.5", "Chasing: a whole number from -2147483648 to 2147483647 is needed."],
        [41, "ed-f-7", "abc", "Size: a number is needed (at most 3.4e38 either way)."],
        [41, "ed-f-7", "1e39", "Size: a number is needed (at most 3.4e38 either way)."]].forEach(function (e) {
        pick(e[0]);
        const steps = window.qvxEditor.steps();
        setField(e[1], e[2]);
        expect(window.qvxEditor.steps() === steps && $("ed-note").textContent === e[3], "refused: " + e[1] + " " + e[2] + ": " + $("ed-note").textContent);
      });
      expect($("ed-f-7").value === "0.75" && $("ed-f-9").value === "-3" && $("ed-f-3").value === "-0", "the form shows the phage's values");
      expect(window.qvxEditor.steps() - stepsBefore === formSteps, "one step an edit: " + (window.qvxEditor.steps() - stepsBefore) + " of " + formSteps);
      const formAfter = codec.encodeWorld(window.qvxEditor.world());
      for (let i = 0; i < formSteps; i += 1) window.qvxEditorEdits.undo();
      const undone = codec.encodeWorld(window.qvxEditor.world());
      expect(undone.length === formBefore.length && undone.every(function (b, i) { return b === formBefore[i]; }), "the form's edits undone");
      for (let i = 0; i < formSteps; i += 1) window.qvxEditorEdits.redo();
      const redoneForm = codec.encodeWorld(window.qvxEditor.world());
      expect(redoneForm.length === formAfter.length && redoneForm.every(function (b, i) { return b === formAfter[i]; }), "the form's edits redone");
      // A waiting acid burner from the Object tool's form.
      setKind(34);
      setField("ed-f-waiting", true);
      window.qvxEditorApply("object", 7, 3);
      setField("ed-f-waiting", true);
      placed.push(45);
      // Woken through its form it takes a new burner's values; it waits again.
      window.qvxEditorApply("select", 7, 3);
      const burnerAt = function () {
        return window.qvxEditor.world().objects[window.qvxEditorSelected().index];
      };
      expect(burnerAt().kind === 45 && $("ed-f-waiting").textContent === "yes", "the waiting burner selected");
      setField("ed-f-waiting", true);
      expect(burnerAt().kind === 34 && codec.kindValues(burnerAt())[9] === 1 && $("ed-f-9").value === "1", "the burner woken");
      setField("ed-f-waiting", true);
      expect(burnerAt().kind === 45 && !$("ed-f-9"), "the burner waits again");
      $("ed-key").value = 3;
      window.qvxEditorApply("key", 4, 6);
      window.qvxEditorEdits.addScript(3, null, 1);
      window.qvxEditorEdits.setTag("tiny", true);
      window.qvxEditorEdits.setTag("easy", true);
      await window.qvxEditor.save();
      info = await qvxCall("mine.info", { name: "Edit Check" });
      expect(info.tags === "easy,tiny", "the tags saved: " + info.tags);
      expect(info.tested === false, "an edit clears tested");
      // The save's note holds until the level changes again.
      expect($("ed-note").textContent === "Saved.", "the save told: " + $("ed-note").textContent);
      expect(window.qvxEditorEdits.undo() && $("ed-facts").textContent.includes("(not saved)"), "an undo after the save");
      expect($("ed-note").textContent === "", "the save's note went with the undo: " + $("ed-note").textContent);
      window.qvxEditorEdits.redo();
      const saved = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Edit Check" })).file));
      const read = codec.decodeWorld(saved.world);
      expect(read.grid.width === 12 && read.grid.height === 8 && read.grid.keys[6 * 12 + 4] === 3, "the grid saved");
      expect(read.robot.position.x === 100 && read.robot.position.y === 260, "the robot saved in its cell's centre");
      expect(read.objects.length === kinds.length + 3 && read.scripts.length === 1, "the objects and the script saved");
      read.objects.forEach(function (o, i) {
        const want = i === 0 ? [5, 6] : i <= kinds.length ? [1 + ((i - 1) % 10), 1 + Math.floor((i - 1) / 10)] : i === kinds.length + 1 ? [10, 5] : [7, 3];
        const cell = codec.cellOf(o.position);
        expect(o.kind === placed[i] && cell.x === want[0] && cell.y === want[1], "object " + i + " read back: " + JSON.stringify(o.position));
        if (o.kind === 27) expect(o.key === 5, "the computer's key read back");
        if (o.kind === 20) expect(o.type === 0, "the pickup's type read back");
      });
      expect(read.objects[kinds.indexOf(40) + 1].text === "Hello from the editor", "the radio's text read back");
      const valuesOf = function (kind) {
        return codec.kindValues(read.objects[kinds.indexOf(kind) + 1]);
      };
      const red = valuesOf(22);
      expect(red[4] === 1.5 && red[6] === -7 && red[7] === true && red[12] === 3, "the red guy's fields read back: " + JSON.stringify(red));
      expect(JSON.stringify(valuesOf(24)[6]) === '[{"tick":5,"energy":1}]', "the drip's drops read back");
      const phage = valuesOf(41);
      expect(phage[9] === -3 && Object.is(phage[3], -0) && phage[7] === 0.75, "the phage's fields read back");
      expect(JSON.stringify(valuesOf(32)[3]) === '{"x":10,"y":1}' && valuesOf(46)[6] === 60, "the pad's hub and the crate's belt read back");
      expect(read.objects[kinds.indexOf(44) + 1].key === 9 && valuesOf(44)[5] === -2147483648, "the lazor's key and damage read back");
      expect(read.objects[kinds.length + 2].kind === 45, "the waiting acid burner read back");
      // Written again unedited, the world keeps its bytes.
      read.edited = true;
      const rewritten = codec.encodeWorld(read);
      expect(rewritten.length === saved.world.length && rewritten.every(function (b, i) { return b === saved.world[i]; }), "the saved objects write back unchanged");
      // Once saved, the drip has a place in the file that the acid drop's
      // form offers; the test below saves the tie and plays it.
      pick(25);
      const dripPlace = kinds.indexOf(24) + 2;
      expect(Array.from($("ed-f-2").options).some(function (o) { return o.value === String(dripPlace) && o.textContent === "drip at 4, 1"; }), "the saved drip is offered");
      setField("ed-f-2", dripPlace);
      const tied = window.qvxEditor.world().objects[window.qvxEditorSelected().index];
      expect(tied.kind === 25 && codec.kindValues(tied)[2] === dripPlace && $("ed-f-2").value === String(dripPlace), "the acid drop tied to its drip");
      // The cursor on a cell of its own; the test play quit from its pause
      // screen comes back to the editor, the level open, the cursor there.
      $("ed-canvas").focus();
      ["ArrowRight", "ArrowRight", "ArrowRight", "ArrowDown", "ArrowDown"].forEach(function (k) {
        menu.key(k);
      });
      const cursorBefore = window.qvxEditorCursor().join();
      let mark = events.length;
      click("ed-test");
      await eventAfter("playing", mark);
      await state(2);
      const logText = new TextDecoder().decode(window.qvxUnbase64(await qvxCall("issue.log")));
      expect(!logText.includes("Level refused"), "the game plays the saved level");
      mark = events.length;
      await qvxCall("pause");
      await eventAfter("paused", mark);
      await until(function () {
        return shown("pause");
      }, "the test's pause screen");
      click("pause-quit");
      await until(function () {
        return shown("editor");
      }, "back in the editor after the test");
      await state(0);
      expect($("ed-name").textContent === "Edit Check" && window.qvxEditorCursor().join() === cursorBefore, "the same level, the cursor on " + window.qvxEditorCursor().join());
      expect(document.activeElement === $("ed-canvas"), "the grid has the focus again");
      await qvxCall("editor.open", { name: "" });
      // The heading cuts only a name wider than its line: with the facts
      // of an edited level a short name stays whole, and a long one keeps
      // the heading in the window.
      for (const name of ["Keys only level", "The_Long_Way_Round_Through_Every_Belt_And_Crate_And_Door_Of_The_Tower"]) {
        const made = await qvxCall("mine.create", { name: name });
        if (String(made.physics) === "1") await qvxCall("mine.upgrade", { name: name });
        await window.qvxEditor.open(name);
        window.qvxEditorApply("tile", 1, 1);
        const heading = $("ed-name");
        expect($("ed-facts").textContent.includes("(not saved), 1 step to undo"), "the facts: " + $("ed-facts").textContent);
        expect(inWindow(heading.getBoundingClientRect()) && inWindow($("ed-facts").getBoundingClientRect()), name + ": the heading and its facts in the window");
        const whole = heading.scrollWidth <= heading.clientWidth;
        expect(whole === (name.length < 30), name + (whole ? " whole" : " cut") + ": " + heading.scrollWidth + " of " + heading.clientWidth);
        await qvxCall("editor.open", { name: "" });
        await qvxCall("mine.trash", { name: name });
      }
      menu.toTitle();
    },

    // The editor as a maker uses it: undo through a save, the shortcuts,
    // one step a drag, and writes the game refuses.
    async maker() {
      const codec = window.qvxCodec;
      let info = await qvxCall("mine.create", { name: "Maker Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "Maker Check" });
      const hashOf = function () {
        return codec.contentHash(codec.encodeWorld(window.qvxEditor.world()));
      };
      await window.qvxEditor.open("Maker Check");
      const fresh = hashOf();
      $("ed-tile").value = 2;
      window.qvxEditorApply("tile", 1, 1);
      const edited = hashOf();
      await window.qvxEditor.save();
      expect(window.qvxEditor.steps() === 1 && $("ed-facts").textContent.endsWith(", 1 step to undo"), "the step stays after a save: " + $("ed-facts").textContent);
      expect(!$("ed-undo").disabled && window.qvxEditorEdits.undo(), "undo after a save");
      expect(hashOf() === fresh && window.qvxEditor.dirty(), "undone through the save to the fresh level");
      expect(window.qvxEditorEdits.redo() && hashOf() === edited, "redone to the saved level");
      // Objects saved, one removed and saved again: undone, the acid drop
      // still names its own drip.
      const setKind = function (kind) {
        $("ed-kind").value = String(kind);
        $("ed-kind").dispatchEvent(new Event("change"));
      };
      setKind(24);
      window.qvxEditorApply("object", 2, 1);
      window.qvxEditorApply("object", 3, 1);
      await window.qvxEditor.save();
      const dripAt = function (objects, x) {
        return objects.findIndex(function (o) {
          return o.kind === 24 && codec.cellOf(o.position).x === x;
        });
      };
      let objects = window.qvxEditor.world().objects;
      setKind(25);
      const tie = $("ed-f-2");
      tie.value = String(dripAt(objects, 3) + 1);
      tie.dispatchEvent(new Event("change"));
      window.qvxEditorApply("object", 4, 1);
      await window.qvxEditor.save();
      window.qvxEditorApply("erase", 2, 1);
      await window.qvxEditor.save();
      expect(window.qvxEditorEdits.undo(), "undo the removal");
      await window.qvxEditor.save();
      const saved = codec.decodeWorld((await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Maker Check" })).file))).world);
      objects = saved.objects;
      const drop = objects.find(function (o) {
        return o.kind === 25;
      });
      expect(dripAt(objects, 2) >= 0 && drop && codec.kindValues(drop)[2] === dripAt(objects, 3) + 1, "the drop names its drip after the undo: " + (drop && codec.kindValues(drop)[2]));
      // The named drip itself erased and saved: an undo brings it back with
      // the drop's tie, saved or not; a redo takes both away again; the
      // steps kept with the level do the same after it is opened again.
      const fileWorld = async function () {
        return codec.decodeWorld((await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Maker Check" })).file))).world);
      };
      const tieIn = function (list) {
        const acid = list.find(function (o) {
          return o.kind === 25;
        });
        return acid ? codec.kindValues(acid)[2] : -1;
      };
      const tiedSaved = async function (want, text) {
        await window.qvxEditor.save();
        const list = (await fileWorld()).objects;
        const drip = dripAt(list, 3);
        expect(want ? drip >= 0 && tieIn(list) === drip + 1 : drip < 0 && tieIn(list) === 0, text + ": the drop names " + tieIn(list) + ", the drip stands at " + drip);
      };
      window.qvxEditorApply("erase", 3, 1);
      await tiedSaved(false, "the named drip erased");
      expect(window.qvxEditorEdits.undo(), "undo the named drip's removal");
      expect(tieIn(codec.decodeWorld(codec.encodeWorld(window.qvxEditor.world())).objects) === dripAt(window.qvxEditor.world().objects, 3) + 1, "undone, the drop names its drip before a save");
      window.qvxEditorApply("select", 4, 1);
      const tied = $("ed-f-2");
      expect(tied && tied.options[tied.selectedIndex].textContent === "drip at 3, 1", "the drop's form shows its drip: " + (tied && tied.options[tied.selectedIndex].textContent));
      await tiedSaved(true, "undone through a save");
      expect(window.qvxEditorEdits.redo(), "redo the removal");
      await tiedSaved(false, "redone");
      expect(window.qvxEditorEdits.undo(), "undo it again");
      await tiedSaved(true, "undone again");
      await window.qvxEditor.keep();
      await window.qvxEditor.open("Maker Check");
      expect(window.qvxEditorEdits.redo() && window.qvxEditorEdits.undo(), "the kept steps redo and undo");
      await tiedSaved(true, "undone after opening again");
      // The robot's pushed crate and the phages' order name objects by place
      // too: a crate and a phage erased and saved come back with them.
      {
        const W = codec.Writer;
        const one = function (build) {
          const w = new W();
          build(w);
          return codec.fields(w.done())[0];
        };
        const file = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Maker Check" })).file));
        const made = codec.decodeWorld(file.world);
        const n = made.objects.length;
        made.objects.push(codec.objectMessage(46, 5, 1), codec.objectMessage(41, 6, 1), codec.objectMessage(41, 7, 1));
        made.robot.fields.push(one(function (w) {
          w.uint(33, n + 1);
        }));
        made.top.push(one(function (w) {
          const list = new W();
          list.varint(n + 2);
          list.varint(n + 1);
          w.message(10, list.done());
        }));
        made.edited = true;
        file.world = codec.encodeWorld(made);
        await qvxCall("mine.write", { name: "Maker Check", file: window.qvxBase64(await codec.writeLevelFile(file)) });
      }
      const linkedSaved = async function (want, text) {
        await window.qvxEditor.save();
        const w = await fileWorld();
        const at = function (kind, x) {
          return w.objects.findIndex(function (o) {
            return o.kind === kind && codec.cellOf(o.position).x === x;
          });
        };
        const pushed = w.robot.fields
          .filter(function (f) {
            return f.num === 33;
          })
          .map(function (f) {
            return Number(f.value);
          })
          .join();
        const order = w.top
          .filter(function (f) {
            return f.num === 10;
          })
          .map(function (f) {
            return Array.from(f.value).join();
          })
          .join(";");
        const crate = at(46, 5);
        const phages = [at(41, 7), at(41, 6)];
        const good = want
          ? crate >= 0 && phages[1] >= 0 && pushed === String(crate + 1) && order === phages.join()
          : crate < 0 && phages[1] < 0 && pushed === "" && order === String(phages[0]);
        expect(good, text + ": the robot pushes " + pushed + " (the crate at " + crate + "), the phages' order " + order + " (the phages at " + phages.join() + ")");
      };
      await window.qvxEditor.open("Maker Check");
      window.qvxEditorApply("erase", 5, 1);
      window.qvxEditorApply("erase", 6, 1);
      await linkedSaved(false, "the crate and a phage erased");
      // A kept history that holds objects the file dropped is of a form an
      // older reader drops; one that does not fit its level is left out with
      // a word, the level as saved: also a grid's runs that overfill it by a
      // big count in a few bytes.
      {
        const stepsKept = window.qvxEditor.steps();
        await window.qvxEditor.keep();
        const text = new TextDecoder().decode(window.qvxUnbase64(await qvxCall("mine.history", { name: "Maker Check" })));
        const good = JSON.parse(text);
        const count = window.qvxEditor.world().objectCount;
        expect(good.form === 4 && good.places > count && good.undo.some(function (s) { return s.links; }), "the history keeps the dropped objects' places and links: form " + good.form + ", places " + good.places + " of " + count);
        const fileHash = codec.contentHash(codec.encodeWorld(await fileWorld()));
        // The last step as one of cells of the grid it applies to.
        const topCells = function (h) {
          const s = h.undo[h.undo.length - 1];
          delete s.runs;
          s.width = h.current.width;
          s.height = h.current.height;
          s.cells = [];
          return s;
        };
        const bad = [
          ["places", function (h) { h.places = 1e12; }],
          ["places", function (h) { h.places = 2.5; }],
          ["places", function (h) { h.places = "9"; }],
          ["origin", function (h) { h.undo[0].objects[0][0] = h.places; }],
          ["origin", function (h) { h.undo[0].objects[0][0] = -1; }],
          ["bytes", function (h) { h.undo[0].objects[0][1] = 7; }],
          ["links", function (h) { h.undo[0].links = { pushed: -1, phages: [] }; }],
          ["links", function (h) { h.undo[0].links = { pushed: 0, phages: ["0"] }; }],
          ["links", function (h) { h.undo[0].links = null; }],
          ["steps", function (h) { h.undo = {}; }],
          ["runs", function (h) { h.current.runs[3] = 1e12; }],
          ["runs", function (h) { h.current.runs.pop(); }],
          ["runs", function (h) { h.current.runs.push(0, 0, 0, 1); }],
          ["runs", function (h) { h.current.runs[3] = 0; }],
          ["cells", function (h) { const s = topCells(h); s.cells = [s.width * s.height, 0, 0, 0]; }],
          ["cells", function (h) { topCells(h).cells = [0, 256, 0, 0]; }],
          ["cells", function (h) { topCells(h).cells = [0.5, 1, 0, 0]; }],
          ["cells", function (h) { const s = topCells(h); s.width += 1; s.cells = []; }],
          ["grid", function (h) { delete topCells(h).cells; }],
          ["current", function (h) { h.current.edited = true; h.current.objects = [[null, "////"]]; }],
          ["text", null],
        ];
        for (const [what, change] of bad) {
          let written = "{";
          if (change) {
            const h = JSON.parse(text);
            change(h);
            written = JSON.stringify(h);
          }
          await qvxCall("mine.keepHistory", { name: "Maker Check", file: window.qvxBase64(new TextEncoder().encode(written)) });
          await window.qvxEditor.open("Maker Check");
          expect(window.qvxEditor.steps() === 0 && !window.qvxEditor.dirty() && hashOf() === fileHash, "a history with bad " + what + " is left out, the level as saved");
          expect($("ed-note").textContent === "The undo steps kept with this level could not be read; they were left out.", "a history with bad " + what + " is told: " + $("ed-note").textContent);
        }
        await qvxCall("mine.keepHistory", { name: "Maker Check", file: window.qvxBase64(new TextEncoder().encode(text)) });
        await window.qvxEditor.open("Maker Check");
        expect(window.qvxEditor.steps() === stepsKept && $("ed-note").textContent === "", "the history that fits comes back: " + window.qvxEditor.steps() + " of " + stepsKept);
      }
      expect(window.qvxEditorEdits.undo() && window.qvxEditorEdits.undo(), "undo both removals");
      await linkedSaved(true, "undone through a save");
      expect(window.qvxEditorEdits.redo() && window.qvxEditorEdits.redo(), "redo both removals");
      await linkedSaved(false, "redone");
      window.qvxEditorEdits.undo();
      window.qvxEditorEdits.undo();
      await window.qvxEditor.keep();
      await window.qvxEditor.open("Maker Check");
      await linkedSaved(true, "undone, kept and opened again");
      // The crate's removal redone and saved: the steps below have one to
      // undo.
      expect(window.qvxEditorEdits.redo(), "redo the crate's removal");
      await window.qvxEditor.save();
      // The kept history starts from the saved file: its steps come back.
      const steps = window.qvxEditor.steps();
      await window.qvxEditor.keep();
      await window.qvxEditor.open("Maker Check");
      expect(window.qvxEditor.steps() === steps && !window.qvxEditor.dirty(), "the steps come back with the saved level");
      // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
      const press = function (key, shift) {
        $("ed-canvas").dispatchEvent(new KeyboardEvent("keydown", { key: key, code: "Key" + key.toUpperCase(), ctrlKey: true, shiftKey: !!shift, bubbles: true, cancelable: true }));
      };
      const top = hashOf();
      $("ed-canvas").focus();
      press("z");
      expect(window.qvxEditor.steps() === steps - 1 && hashOf() !== top, "Ctrl+Z undoes");
      press("y");
      expect(window.qvxEditor.steps() === steps && hashOf() === top, "Ctrl+Y redoes");
      press("z");
      press("Z", true);
      expect(window.qvxEditor.steps() === steps && hashOf() === top, "Ctrl+Shift+Z redoes");
      // One drag of the mouse over four cells: one step.
      Array.from(document.querySelectorAll("#ed-tools button")).find(function (b) {
        return b.textContent === "Tiles";
      }).click();
      $("ed-tile").value = 3;
      const canvas = $("ed-canvas");
      const mouse = function (type, target, x, y) {
        const rect = canvas.getBoundingClientRect();
        target.dispatchEvent(new MouseEvent(type, { clientX: rect.left + x * 20 + 10, clientY: rect.top + y * 20 + 10, bubbles: true }));
      };
      const before = hashOf();
      mouse("mousedown", canvas, 1, 3);
      [2, 3, 4].forEach(function (x) {
        mouse("mousemove", canvas, x, 3);
      });
      mouse("mouseup", document, 4, 3);
      const g = window.qvxEditor.world().grid;
      expect([1, 2, 3, 4].every(function (x) { return g.tiles[3 * g.width + x] === 3; }), "the drag painted four cells");
      expect(window.qvxEditor.steps() === steps + 1, "one step for the drag: " + (window.qvxEditor.steps() - steps));
      window.qvxEditorEdits.undo();
      expect(hashOf() === before, "one undo takes the whole drag back");
      // A level gone behind the editor's back: the save and the history
      // are refused, the editor says so and keeps the edits.
      window.qvxEditorEdits.redo();
      await window.qvxEditor.keep();
      await qvxCall("mine.trash", { name: "Maker Check" });
      window.qvxEditorApply("tile", 5, 3);
      await window.qvxEditor.keep();
      expect($("ed-note").textContent === "The undo steps were not kept: no such level.", "the history's refusal shown: " + $("ed-note").textContent);
      click("ed-save");
      await until(function () {
        return $("ed-note").textContent.startsWith("The level was not saved");
      }, "the save's refusal shown");
      expect($("ed-note").textContent === "The level was not saved (no such level); your edits are kept.", "the refusal: " + $("ed-note").textContent);
      expect(window.qvxEditor.dirty() && $("ed-facts").textContent.includes("(not saved)"), "the edits are kept, not saved");
      expect(window.qvxEditor.world().grid.tiles[3 * g.width + 5] === 3, "the last edit is still there");
      await qvxCall("editor.open", { name: "" });
      menu.toTitle();
    },

    // A win is kept only for the built-in level that was won. A test play's
    // win page names the page its first button goes back to, and its Play
    // again plays the test again.
    async progress() {
      await qvxCall("wins.set", { text: "{}" });
      const files = window.qvxLevelFiles || [];
      // The title's rows, filled afresh.
      const titleRows = async function () {
        const old = document.querySelector("#levels button");
        menu.toTitle();
        return until(function () {
          const found = Array.from(document.querySelectorAll("#levels button"));
          return shown("title") && found.length === 11 && found[0] !== old && found;
        }, "the title's levels");
      };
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

    // The largest grid the form takes, 1024 x 1024, is drawn and edited as
    // a small one is, and every step it takes is undone, also after the
    // level is opened again.
    async bigGrid() {
      const codec = window.qvxCodec;
      const info = await qvxCall("mine.create", { name: "Big Check" });
      if (String(info.physics) === "1") await qvxCall("mine.upgrade", { name: "Big Check" });
      const hashOf = function () {
        return codec.contentHash(codec.encodeWorld(window.qvxEditor.world()));
      };
      await window.qvxEditor.open("Big Check");
      await until(function () {
        return window.qvxEditorPictures();
      }, "the editor's pictures");
      const fresh = hashOf();
      const small = [window.qvxEditor.world().grid.width, window.qvxEditor.world().grid.height];
      $("ed-width").value = "1024";
      $("ed-height").value = "1024";
      click("ed-resize");
      const g = window.qvxEditor.world().grid;
      expect(g.width === 1024 && g.height === 1024, "the grid resized: " + g.width + " x " + g.height);
      $("ed-tile").value = "1";
      const t0 = performance.now();
      window.qvxEditorApply("tile", 1000, 1001);
      const t1 = performance.now();
      const view = $("ed-view");
      view.scrollLeft = 998 * 20;
      view.scrollTop = 999 * 20;
      await sleep(200);
      // The colour the page shows at a cell's centre.
      const shownAt = function (x, y) {
        const canvas = $("ed-canvas");
        const v = view.getBoundingClientRect();
        const c = canvas.getBoundingClientRect();
        const px = Math.floor(v.left + view.clientLeft + x * 20 + 10 - view.scrollLeft - c.left);
        const py = Math.floor(v.top + view.clientTop + y * 20 + 10 - view.scrollTop - c.top);
        if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) return null;
        try {
          return Array.from(canvas.getContext("2d").getImageData(px, py, 1, 1).data);
        } catch (error) {
          return null;
        }
      };
      const wall = shownAt(1000, 1001);
      const empty = shownAt(1001, 1001);
      expect(wall && empty && wall[3] === 255 && empty[3] === 255 && wall.join() !== empty.join(), "the far cells are drawn: " + wall + " and " + empty);
      // A click on a far cell places the tile there.
      {
        const v = view.getBoundingClientRect();
        $("ed-canvas").dispatchEvent(new MouseEvent("mousedown", { clientX: v.left + view.clientLeft + 1003 * 20 + 10 - view.scrollLeft, clientY: v.top + view.clientTop + 1002 * 20 + 10 - view.scrollTop, bubbles: true }));
        document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
      }
      expect(g === window.qvxEditor.world().grid && g.tiles[1002 * 1024 + 1003] === 1, "the click placed the tile in its cell");
      // The click took the keyboard's cell there: Enter acts on it.
      expect(window.qvxEditorCursor().join() === "1003,1002", "the keyboard's cell at the click: " + window.qvxEditorCursor());
      await sleep(50);
      const placed = shownAt(1003, 1002);
      expect(placed && placed.join() === wall.join(), "the clicked cell drawn as a wall: " + placed);
      // A drag of the mouse: one step, and it reads only the cells it
      // paints and those drawn around them, never the whole grid.
      {
        const counted = function (array) {
          return new Proxy(array, {
            get: function (target, key) {
              if (typeof key === "string" && /^[0-9]+$/.test(key)) reads += 1;
              return target[key];
            },
            set: function (target, key, value) {
              target[key] = value;
              return true;
            },
          });
        };
        let reads = 0;
        const real = { tiles: g.tiles, paint: g.paint, keys: g.keys };
        const v = view.getBoundingClientRect();
        const at = function (x, y) {
          return { clientX: v.left + view.clientLeft + x * 20 + 10 - view.scrollLeft, clientY: v.top + view.clientTop + y * 20 + 10 - view.scrollTop, bubbles: true };
        };
        const stepsBefore = window.qvxEditor.steps();
        g.tiles = counted(real.tiles);
        g.paint = counted(real.paint);
        g.keys = counted(real.keys);
        try {
          $("ed-canvas").dispatchEvent(new MouseEvent("mousedown", at(1000, 1003)));
          for (let x = 1001; x <= 1008; x += 1) $("ed-canvas").dispatchEvent(new MouseEvent("mousemove", at(x, 1003)));
          document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
        } finally {
          g.tiles = real.tiles;
          g.paint = real.paint;
          g.keys = real.keys;
        }
        let painted = 0;
        for (let x = 1000; x <= 1008; x += 1) if (g.tiles[1003 * 1024 + x] === 1) painted += 1;
        expect(painted === 9 && window.qvxEditor.steps() === stepsBefore + 1, "the drag painted its 9 cells in one step: " + painted + ", " + (window.qvxEditor.steps() - stepsBefore) + " steps");
        expect(reads < 4000, "the drag read " + reads + " cells");
        window.qvxEditorEdits.undo();
      }
      const edited = hashOf();
      expect(window.qvxEditor.steps() === 3, "three steps: " + window.qvxEditor.steps());
      const t2 = performance.now();
      expect(await window.qvxEditor.keep(), "the history kept");
      // Times are reported, not judged: the machine may be busy.
      log("check bigGrid edit " + Math.round(t1 - t0) + " ms, history kept in " + Math.round(performance.now() - t2) + " ms");
      expect(window.qvxEditor.steps() === 3 && $("ed-facts").textContent.endsWith(", 3 steps to undo"), "the steps stay: " + $("ed-facts").textContent);
      // At the grid's edges an arrow leaves it in one press, also where no
      // control lies that way; from the tools beside it, Left goes into it.
      const toolButton = function (word) {
        return Array.from($("ed-tools").children).find(function (b) {
          return b.textContent === word;
        });
      };
      toolButton("Select").click();
      const clickCell = function (x, y) {
        view.scrollLeft = Math.max(0, x * 20 - 40);
        view.scrollTop = Math.max(0, y * 20 - 40);
        const v = view.getBoundingClientRect();
        const point = { clientX: v.left + view.clientLeft + x * 20 + 10 - view.scrollLeft, clientY: v.top + view.clientTop + y * 20 + 10 - view.scrollTop, bubbles: true };
        $("ed-canvas").dispatchEvent(new MouseEvent("mousedown", point));
        document.dispatchEvent(new MouseEvent("mouseup", point));
        expect(window.qvxEditorCursor().join() === x + "," + y, "the keyboard's cell at " + x + ", " + y + ": " + window.qvxEditorCursor());
      };
      for (const [x, y, arrows] of [[0, 0, ["ArrowLeft", "ArrowUp"]], [1023, 1023, ["ArrowRight", "ArrowDown"]], [0, 1023, ["ArrowLeft", "ArrowDown"]], [1023, 0, ["ArrowRight", "ArrowUp"]]]) {
        clickCell(x, y);
        for (const arrow of arrows) {
          $("ed-canvas").focus();
          menu.key(arrow);
          const got = document.activeElement;
          expect(got !== $("ed-canvas") && menu.controls().includes(got) && framed(), arrow + " at " + x + ", " + y + " leaves the grid: " + nameOf(got));
        }
      }
      // The grid's view at its start: the canvas drawn past the view's edge
      // counts only where it shows.
      view.scrollLeft = 0;
      view.scrollTop = 0;
      await sleep(100);
      for (const id of ["ed-resize", "ed-tile-pick"]) {
        $(id).focus();
        menu.key("ArrowLeft");
        expect(document.activeElement === $("ed-canvas"), "Left from " + id + " goes into the grid: " + nameOf(document.activeElement));
      }
      toolButton("Tiles").click();
      await window.qvxEditor.open("Big Check");
      expect(window.qvxEditor.dirty() && window.qvxEditor.steps() === 3 && hashOf() === edited, "the big grid and its steps came back: " + window.qvxEditor.steps());
      for (let i = 0; i < 3; i += 1) expect(window.qvxEditorEdits.undo(), "undo " + i);
      const back = window.qvxEditor.world().grid;
      expect(back.width === small[0] && back.height === small[1] && hashOf() === fresh, "undone to the fresh level: " + back.width + " x " + back.height);
      for (let i = 0; i < 3; i += 1) expect(window.qvxEditorEdits.redo(), "redo " + i);
      expect(hashOf() === edited, "redone to the big grid");
      await qvxCall("editor.open", { name: "" });
      await qvxCall("mine.trash", { name: "Big Check" });
      menu.toTitle();
    },

    // The tools beside the grid, a column that scrolls where the window is
    // short: Down from its first tool goes through it to its last control
    // before it leaves the column, the column scrolling along, and Up goes
    // back to the top; each label on one line, each number box wide enough
    // for its largest number.
    async toolsColumn() {
      const info = await qvxCall("mine.create", { name: "Tools Check" });
      if (String(info.physics) === "1") await qvxCall("mine.upgrade", { name: "Tools Check" });
      await window.qvxEditor.open("Tools Check");
      const column = document.querySelector(".editor-tools");
      expect(column.scrollHeight > column.clientHeight + 1, "the tools column scrolls: " + column.scrollHeight + " in " + column.clientHeight);
      const inColumn = menu.controls().filter(function (c) {
        return column.contains(c);
      });
      const last = inColumn[inColumn.length - 1];
      expect(last === $("ed-resize"), "Resize is the column's last control: " + nameOf(last));
      const walk = function (from, arrow) {
        from.focus();
        const seen = [from];
        for (let i = 0; i < 80; i += 1) {
          menu.key(arrow);
          const now = document.activeElement;
          if (now === seen[seen.length - 1] || !column.contains(now)) return { seen: seen, after: now };
          const r = now.getBoundingClientRect();
          const v = column.getBoundingClientRect();
          expect(r.top >= v.top - 1 && r.bottom <= v.bottom + 1, nameOf(now) + " framed in view of the column");
          seen.push(now);
        }
        return { seen: seen, after: null };
      };
      column.scrollTop = 0;
      const down = walk(inColumn[0], "ArrowDown");
      const names = down.seen.map(nameOf).join(", ");
      expect(down.seen[down.seen.length - 1] === last && !column.contains(down.after), "Down ends on Resize, then leaves the column: " + names + " then " + nameOf(down.after));
      expect(down.seen.some(function (c) { return $("ed-form").contains(c); }), "Down frames the kind's form: " + names);
      expect(down.seen.includes($("ed-width")) || down.seen.includes($("ed-height")), "Down frames a size box: " + names);
      const up = walk(last, "ArrowUp");
      expect(Array.from($("ed-tools").children).slice(0, 2).includes(up.seen[up.seen.length - 1]), "Up ends on the first tools: " + up.seen.map(nameOf).join(", "));
      // The labels and the numbers.
      Array.from(column.querySelectorAll(":scope > .field > span:first-child")).forEach(function (label) {
        const line = parseFloat(getComputedStyle(label).lineHeight);
        expect(label.getBoundingClientRect().height <= line + 1, "the label '" + label.textContent + "' on one line: " + label.getBoundingClientRect().height + " of " + line);
      });
      [["ed-tile", 127], ["ed-paint", 512], ["ed-key", 255], ["ed-okey", 255], ["ed-width", 1024], ["ed-height", 1024]].forEach(function (row) {
        const box = $(row[0]);
        const was = box.value;
        box.value = String(row[1]);
        expect(box.scrollWidth <= box.clientWidth, row[0] + " shows " + row[1] + " whole: " + box.scrollWidth + " of " + box.clientWidth);
        box.value = was;
      });
      await qvxCall("editor.open", { name: "" });
      await qvxCall("mine.trash", { name: "Tools Check" });
      menu.toTitle();
    },

    // The level maker's ways: the frame stays on a control that can act,
    // the songs, scripts and tags follow an undo, closing with unsaved
    // edits asks, a new level comes with a name, and notices and lists
    // keep within the window and off the controls.
    async makerWays() {
      const codec = window.qvxCodec;
      const hashOf = function () {
        return codec.contentHash(codec.encodeWorld(window.qvxEditor.world()));
      };
      const tick = function () {
        return sleep(50);
      };
      const overlaps = function (a, b) {
        return Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0;
      };
      // A new level comes with a name the player may keep, by the mouse alone.
      await window.qvxShowMine();
      click("mine-new");
      await until(function () {
        return shown("ask-text");
      }, "the new level's question");
      const offered = $("at-input").value;
      expect(offered.trim() !== "", "a name is offered");
      // Selected, so that typing replaces it, and shown selected: the page
      // as drawn has the selection's gold behind the name (the field is
      // night blue, its text white, its frame outside it).
      const field = $("at-input");
      expect(document.activeElement === field && field.selectionStart === 0 && field.selectionEnd === offered.length, "the offered name is selected");
      // The page as drawn, cut to a rectangle of the window.
      const pageShot = async function (r) {
        const png = await qvxCall("issue.screen");
        expect(typeof png === "string" && png.length > 0, "the page's picture");
        const picture = await createImageBitmap(new Blob([window.qvxUnbase64(png)], { type: "image/png" }));
        const drawn = document.createElement("canvas");
        drawn.width = picture.width;
        drawn.height = picture.height;
        drawn.getContext("2d").drawImage(picture, 0, 0);
        const scale = picture.width / window.innerWidth;
        return drawn.getContext("2d").getImageData(Math.round(r.left * scale), Math.round(r.top * scale), Math.round((r.right - r.left) * scale), Math.round((r.bottom - r.top) * scale)).data;
      };
      const inner = field.getBoundingClientRect();
      const edge = field.clientLeft;
      const pixels = await pageShot({ left: inner.left + edge, top: inner.top + edge, right: inner.right - edge, bottom: inner.bottom - edge });
      let gold = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i] - pixels[i + 2] > 60 && pixels[i + 1] - pixels[i + 2] > 40) gold += 1;
      expect(gold > pixels.length / 4 / 10, "the offered name shows selected: " + gold + " of " + pixels.length / 4 + " pixels in the selection's gold");
      // The page's own texts selected whole (Ctrl+A over a button) look as
      // they did.
      $("at-ok").focus();
      const heading = $("at-title").getBoundingClientRect();
      const plain = await pageShot(heading);
      document.getSelection().selectAllChildren(document.body);
      const all = await pageShot(heading);
      document.getSelection().removeAllRanges();
      expect(plain.every(function (v, i) { return v === all[i]; }), "the heading selected looks as before");
      field.focus();
      field.select();
      click("at-ok");
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent === offered;
      }, "the level made under the offered name");
      click("ml-back");
      await until(function () {
        return shown("mine");
      }, "my levels");
      click("mine-new");
      await until(function () {
        return shown("ask-text");
      }, "the question again");
      expect($("at-input").value !== offered && $("at-input").value.trim() !== "", "another free name is offered: " + $("at-input").value);
      // The name refusal and acceptance read alike.
      type("at-input", offered);
      click("at-ok");
      await until(function () {
        return $("at-note").textContent;
      }, "the refusal");
      const refusal = $("at-note").textContent;
      expect(refusal !== refusal.toUpperCase() && refusal.includes(offered), "the refusal in a sentence, the name as typed: " + refusal);
      type("at-input", offered + " two");
      await until(function () {
        return $("at-note").textContent === "This name can be used.";
      }, "the acceptance");
      click("at-cancel");
      const name = offered;
      await window.qvxOpenMine(name);
      await window.qvxEditor.open(name);
      // The Object list lies inside the window, its names whole.
      click("ed-kind-drop");
      const list = await until(function () {
        return $("ed-kind-list");
      }, "the object list");
      const box = list.getBoundingClientRect();
      expect(inWindow(box) && list.scrollWidth <= list.clientWidth, "the object list inside the window: " + box.left + ".." + box.right + " of " + window.innerWidth + ", " + list.scrollWidth + " of " + list.clientWidth);
      window.qvxDrop.close(true);
      // The last Undo and the last Redo leave the frame on the other.
      const fresh = hashOf();
      window.qvxEditorApply("tile", 2, 2);
      const edited = hashOf();
      $("ed-undo").focus();
      menu.key("Enter");
      await tick();
      expect(hashOf() === fresh && document.activeElement === $("ed-redo") && framed(), "after the last undo the frame is on Redo: " + nameOf(document.activeElement));
      menu.key("Enter");
      await tick();
      expect(hashOf() === edited && document.activeElement === $("ed-undo") && framed(), "after the last redo the frame is on Undo: " + nameOf(document.activeElement));
      // Undone back to the file, the level is not told unsaved: before any
      // save, and after one.
      const notSaved = function () {
        return $("ed-facts").textContent.includes("(not saved)");
      };
      expect(notSaved(), "an edit is not saved: " + $("ed-facts").textContent);
      window.qvxEditorEdits.undo();
      expect(!notSaved(), "undone to the file: " + $("ed-facts").textContent);
      window.qvxEditorEdits.redo();
      expect(notSaved(), "redone: " + $("ed-facts").textContent);
      click("ed-save");
      await until(function () {
        return $("ed-note").textContent === "Saved.";
      }, "saved");
      expect(!notSaved(), "saved: " + $("ed-facts").textContent);
      window.qvxEditorApply("tile", 5, 2);
      expect(notSaved(), "an edit after the save: " + $("ed-facts").textContent);
      window.qvxEditorEdits.undo();
      expect(!notSaved(), "undone to the saved file: " + $("ed-facts").textContent);
      window.qvxEditorEdits.undo();
      expect(notSaved() && hashOf() === fresh, "undone past the save: " + $("ed-facts").textContent);
      window.qvxEditorEdits.redo();
      expect(!notSaved() && hashOf() === edited, "redone to the saved file: " + $("ed-facts").textContent);
      // Songs, scripts and tags: a tag toggled keeps the frame; an undo
      // shows the panel as the level is.
      click("ed-more");
      expect(inWindow($("ed-back").getBoundingClientRect()), "Close whole in the window beside the songs, scripts and tags");
      const tagButton = function (tag) {
        return Array.from($("ed-tags").children).find(function (b) {
          return b.textContent === tag;
        });
      };
      tagButton("hard").focus();
      menu.key("Enter");
      await tick();
      expect(document.activeElement === tagButton("hard") && tagButton("hard").getAttribute("aria-pressed") === "true" && framed(), "the toggled tag keeps the frame: " + nameOf(document.activeElement));
      $("ed-song1").value = "#6n31s0k0";
      $("ed-song1").dispatchEvent(new Event("change"));
      window.qvxEditorEdits.undo();
      expect($("ed-song1").value === "", "an undone song goes from the panel: " + $("ed-song1").value);
      window.qvxEditorEdits.undo();
      expect(tagButton("hard").getAttribute("aria-pressed") === "false", "an undone tag shows off");
      window.qvxEditorEdits.redo();
      expect(tagButton("hard").getAttribute("aria-pressed") === "true", "a redone tag shows on");
      click("ed-more");
      // A notice covers no control.
      window.qvxToast("Test won: the level can be published.");
      const toast = await until(function () {
        return document.querySelector(".toast");
      }, "the notice");
      await tick();
      const covered = menu.controls().concat(Array.from($("editor").querySelectorAll("button:disabled"))).filter(function (c) {
        const seen = menu.seenRect(c);
        return seen && overlaps(seen, toast.getBoundingClientRect());
      });
      expect(!covered.length, "the notice covers " + covered.map(nameOf).join(", "));
      await until(function () {
        return window.qvxToastsWaiting() === 0;
      }, "the notice goes");
      // Closing with unsaved edits asks: Escape stays, Save saves.
      window.qvxEditorApply("tile", 3, 2);
      const unsaved = hashOf();
      $("ed-back").focus();
      menu.key("Escape");
      await tick();
      expect(!shown("editor") && !shown("mine-level"), "Escape with unsaved edits asks: " + menu.current());
      const asking = menu.current();
      expect(framed() && $(asking).contains(document.activeElement), "the question has the frame");
      menu.key("Escape");
      await tick();
      expect(shown("editor") && hashOf() === unsaved && document.activeElement === $("ed-back"), "Escape again stays, on Close: " + nameOf(document.activeElement));
      const fileHash = async function () {
        const file = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: name })).file));
        return codec.contentHash(codec.decodeWorld(file.world).original);
      };
      const buttonOf = function (word) {
        return Array.from($(asking).querySelectorAll("button")).find(function (b) {
          return b.textContent.trim() === word;
        });
      };
      click("ed-back");
      await tick();
      expect(menu.current() === asking && buttonOf("Save") && buttonOf("Don't save") && buttonOf("Cancel"), "Close asks: save, don't save or cancel");
      buttonOf("Save").click();
      await until(function () {
        return shown("mine-level");
      }, "saved and closed");
      expect((await fileHash()) === unsaved, "the edits saved");
      // Don't save: the level stays as saved, an undo brings the edits back.
      await window.qvxEditor.open(name);
      window.qvxEditorApply("tile", 4, 2);
      const dropped = hashOf();
      click("ed-back");
      await tick();
      buttonOf("Don't save").click();
      await until(function () {
        return shown("mine-level");
      }, "closed without saving");
      expect((await fileHash()) === unsaved, "the file as saved");
      await window.qvxEditor.open(name);
      expect(!window.qvxEditor.dirty() && hashOf() === unsaved, "the editor opens on the saved level");
      expect(window.qvxEditorEdits.undo() && hashOf() === dropped, "an undo brings the edits back");
      // Without unsaved edits Close asks nothing.
      window.qvxEditorEdits.redo();
      click("ed-back");
      await until(function () {
        return shown("mine-level");
      }, "closed at once");
      // Copy on the report page keeps the frame.
      menu.toTitle();
      click("go-issue");
      await until(function () {
        return shown("issue") && $("issue").getAttribute("data-ready");
      }, "the report page");
      $("is-copy").focus();
      menu.key("Enter");
      await tick();
      expect(document.activeElement === $("is-copy") && framed(), "Copy keeps the frame: " + nameOf(document.activeElement));
      click("is-back");
      await qvxCall("mine.trash", { name: name });
    },

    // The built-in levels, put among the player's levels by the test and
    // upgraded by the game: decoded and written again by the page's codec,
    // each gives the game's world bytes exactly.
    // The drop-downs are the pages' own: a button in the pixel font that
    // opens a list drawn in the page, picked by mouse, keys and pad.
    async dropdown() {
      let info = await qvxCall("mine.create", { name: "Drop Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "Drop Check" });
      await window.qvxEditor.open("Drop Check");
      expect(menu.current() === "editor", "the editor shows");
      const select = $("ed-kind");
      const button = $("ed-kind-drop");
      expect(button && select.hidden && button.offsetParent !== null, "the object kinds show as a drop-down of the page");
      expect(getComputedStyle(button).fontFamily.includes("QVX Pixel"), "the drop-down in the pixel font");
      expect(select.options.length > 3, "kinds to choose from");
      const textOf = function (i) {
        return select.options[i].textContent;
      };
      let changes = 0;
      select.addEventListener("change", function () {
        changes += 1;
      });
      const press = function (element, type) {
        element.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true }));
      };
      const keyOn = function (name) {
        document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true }));
      };
      // A value set by code shows on the button.
      select.selectedIndex = 0;
      expect(button.textContent === textOf(0) && changes === 0, "the button shows the value set");
      // The mouse: a click opens the list under or over the button, a press
      // on a choice picks it and closes the list.
      button.click();
      const list = $("ed-kind-list");
      expect(list && list.children.length === select.options.length, "the list holds every choice");
      expect(getComputedStyle(list).fontFamily.includes("QVX Pixel") && list.parentElement === document.body, "the list drawn in the page");
      const at = button.getBoundingClientRect();
      const spot = list.getBoundingClientRect();
      expect(spot.top >= at.bottom - 1 || spot.bottom <= at.top + 1, "the list beside the button, not over it");
      expect(list.children[0].classList.contains("active") && button.getAttribute("aria-expanded") === "true", "the current choice marked");
      press(list.children[2], "mousedown");
      expect(!$("ed-kind-list") && select.selectedIndex === 2 && changes === 1, "a press on a choice picks it");
      expect(button.textContent === textOf(2) && document.activeElement === button, "the button shows it and keeps the focus");
      // A press outside closes the list and picks nothing.
      button.click();
      press(document.body, "mousedown");
      expect(!$("ed-kind-list") && select.selectedIndex === 2 && changes === 1, "a press outside closes the list");
      // The keyboard: Enter opens, the arrows move, Enter picks; Escape
      // closes the list and stays on the page.
      keyOn("Enter");
      expect($("ed-kind-list"), "Enter opens the list");
      keyOn("ArrowDown");
      keyOn("ArrowDown");
      keyOn("ArrowUp");
      keyOn("Enter");
      expect(!$("ed-kind-list") && select.selectedIndex === 3 && changes === 2, "the arrows and Enter pick");
      keyOn("Enter");
      keyOn("End");
      keyOn("Escape");
      expect(!$("ed-kind-list") && select.selectedIndex === 3 && changes === 2, "Escape closes without a choice");
      expect(menu.current() === "editor" && document.activeElement === button, "Escape leaves the page alone");
      keyOn("Enter");
      keyOn("Home");
      keyOn(" ");
      expect(!$("ed-kind-list") && select.selectedIndex === 0 && changes === 3, "Home and Space pick the first");
      // The pad and the keys closed: left and right step through the choices.
      menu.key("ArrowRight");
      expect(select.selectedIndex === 1 && changes === 4 && button.textContent === textOf(1), "right steps to the next");
      menu.key("ArrowLeft");
      menu.key("ArrowLeft");
      expect(select.selectedIndex === select.options.length - 1 && changes === 6, "left wraps to the last");
      menu.key("Enter");
      menu.key("ArrowUp");
      menu.key("Enter");
      expect(!$("ed-kind-list") && select.selectedIndex === select.options.length - 2 && changes === 7, "the pad picks in the list");
      // The choice reaches the editor: a placed object is of the kind picked.
      const wanted = Array.from(select.options).findIndex(function (o) {
        return o.value === "37";
      });
      expect(wanted >= 0, "kind 37 offered");
      button.click();
      press($("ed-kind-list").children[wanted], "mousedown");
      const before = window.qvxEditor.world().objects.length;
      window.qvxEditorApply("object", 3, 2);
      const objects = window.qvxEditor.world().objects;
      expect(objects.length === before + 1 && objects[objects.length - 1].kind === 37, "an object placed is of the kind picked");
      await qvxCall("editor.open", { name: "" });
    },
    async builtin() {
      const codec = window.qvxCodec;
      const names = window.qvxLevelFiles || [];
      expect(names.length === 11, "eleven built-in levels");
      let largest = null;
      for (const name of names) {
        const info = await qvxCall("mine.upgrade", { name: name });
        expect(String(info.physics) === "2", name + " upgraded");
        const bytes = window.qvxUnbase64((await qvxCall("mine.read", { name: name })).file);
        const t0 = performance.now();
        const parts = await codec.readLevelFile(bytes);
        const world = codec.decodeWorld(parts.world);
        const t1 = performance.now();
        world.edited = true;
        const again = codec.encodeWorld(world);
        const file = await codec.writeLevelFile(parts);
        const t2 = performance.now();
        const same = again.length === parts.world.length && again.every(function (b, i) { return b === parts.world[i]; });
        expect(same, name + ": the world written again differs");
        const back = await codec.readLevelFile(file);
        expect(codec.contentHash(back.world) === codec.contentHash(parts.world) && back.name === parts.name && back.tags.join() === parts.tags.join(), name + ": the parts written again differ");
        if (!largest || parts.world.length > largest.size) largest = { size: parts.world.length, name: name, decode: t1 - t0, encode: t2 - t1 };
      }
      // 2,000 seeded mutations of a packed and a plain file: each is read
      // or refused with one of the readers' texts, quickly.
      const known = ["not a .quorlet file", "the file's compressed data is damaged", "the file's encoding is unknown", "the file is damaged", "the level is damaged", "the level has no grid"];
      const small = window.qvxUnbase64((await qvxCall("mine.read", { name: "NOVICELEVEL" })).file);
      const plainParts = await codec.readLevelFile(small);
      const w = new codec.Writer();
      w.message(1, plainParts.world);
      const plainMessage = w.done();
      const plain = new Uint8Array(5 + plainMessage.length);
      plain.set([0x51, 0x56, 0x58, 0x4c, 0], 0);
      plain.set(plainMessage, 5);
      let seed = 2024;
      function next(n) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        return (seed >>> 8) % n;
      }
      let slowest = 0;
      let slowestAt = "";
      for (let i = 0; i < 2000; i += 1) {
        const source = i % 2 ? small : plain;
        let bytes = source.slice();
        const how = next(4);
        if (how === 0) bytes = bytes.subarray(0, next(bytes.length));
        else if (how === 1) for (let k = 0; k < 1 + next(4); k += 1) bytes[next(bytes.length)] = next(256);
        else if (how === 2) bytes[5 + next(Math.min(40, bytes.length - 5))] ^= 1 << next(8);
        else {
          const grown = new Uint8Array(bytes.length + 1 + next(8));
          grown.set(bytes, 0);
          for (let k = bytes.length; k < grown.length; k += 1) grown[k] = next(256);
          bytes = grown;
        }
        const t = performance.now();
        try {
          const parts = await codec.readLevelFile(bytes);
          codec.decodeWorld(parts.world);
        } catch (error) {
          if (!(error instanceof Error) || !(known.includes(error.message) || error.message.startsWith("the level is too large"))) {
            expect(false, "mutation " + i + " threw " + String(error && error.message));
          }
        }
        const took = performance.now() - t;
        if (took > slowest) {
          slowest = took;
          slowestAt = i + " (" + how + ", " + bytes.length + " bytes)";
        }
      }
      // Times are reported, not judged: the machine may be busy.
      log("check mutations: slowest " + slowestAt + " " + Math.round(slowest) + " ms");
      log("CHECK editor decode " + Math.round(largest.decode) + " ms, encode " + Math.round(largest.encode) + " ms (" + largest.name + ")");
    },

    // The history across a real restart, in two starts of the game with
    // one home: "history" edits a level without saving and logs the edited
    // world's hash; "restarted" opens it again, finds the edits and their
    // steps, undoes them to the file's world and redoes them to that hash.
    async history() {
      const codec = window.qvxCodec;
      let info = await qvxCall("mine.create", { name: "History Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "History Check" });
      const world = await window.qvxEditor.open("History Check");
      expect(!window.qvxEditor.dirty() && window.qvxEditor.steps() === 0, "a fresh level has no history");
      let seed = 777;
      function next(n) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        return (seed >>> 8) % n;
      }
      const tools = ["tile", "paint", "key", "erase", "object", "robot"];
      for (let i = 0; i < 20; i += 1) {
        $("ed-tile").value = 1 + next(3);
        $("ed-paint").value = 1 + next(470);
        $("ed-key").value = 1 + next(255);
        $("ed-kind").value = String([21, 38, 39, 46][next(4)]);
        window.qvxEditorApply(tools[next(tools.length)], 1 + next(world.grid.width - 2), 1 + next(world.grid.height - 3));
      }
      await window.qvxEditor.keep();
      log("check history kept " + codec.contentHash(codec.encodeWorld(window.qvxEditor.world())).toString(16));
    },
    async restarted() {
      const codec = window.qvxCodec;
      const file = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "History Check" })).file));
      const world = await window.qvxEditor.open("History Check");
      expect(window.qvxEditor.dirty(), "the unsaved edits came back");
      expect(window.qvxEditor.steps() === 20, "the 20 steps came back: " + window.qvxEditor.steps());
      const edited = codec.contentHash(codec.encodeWorld(world));
      for (let i = 0; i < 20; i += 1) expect(window.qvxEditorEdits.undo(), "undo " + i);
      expect(!window.qvxEditorEdits.undo(), "no more steps");
      expect(codec.contentHash(codec.encodeWorld(window.qvxEditor.world())) === codec.contentHash(file.world), "undone gives the file's world");
      for (let i = 0; i < 20; i += 1) expect(window.qvxEditorEdits.redo(), "redo " + i);
      expect(codec.contentHash(codec.encodeWorld(window.qvxEditor.world())) === edited, "redone gives the edits again");
      log("check history back " + edited.toString(16));
      await qvxCall("editor.open", { name: "" });
    },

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

    async fail() {
      expect(false, "on purpose");
    },
  };
  // "history" goes last: the test starts the game again for "restarted".
  // "maker" runs in a game of its own, within the check's time.
  const kAll = ["protocol", "arrows", "settings", "toast", "account", "issue", "mine", "publish", "editor", "makerWays", "toolsColumn", "bigGrid", "builtin", "community", "levels", "progress", "history"];

  async function check() {
    const asked = start.checkSuite || "all";
    log("check window " + window.innerWidth + "x" + window.innerHeight);
    const names = asked === "all" ? kAll : asked.split(",");
    for (const name of names) {
      if (!suites[name]) {
        log("CHECK FAILED " + name + ": no such suite");
        return;
      }
      try {
        await suites[name]();
      } catch (error) {
        log("CHECK FAILED " + name + ": " + error.message);
        return;
      }
      log("check " + name + " passed");
    }
    const unexpected = events.concat(replies).filter(function (e) {
      return JSON.stringify(e).includes("pwned");
    });
    if (unexpected.length) return log("CHECK FAILED security: a service text ran");
    log("CHECK PASSED " + steps + " steps");
  }

  // ---- the tour ----
  // The focus shows on every picture: the screen's first choice takes it
  // unless something there has it already.
  async function shot(name) {
    if (start.tourScreen && start.tourScreen !== name) return;
    const screen = menu.current() !== "playing" && $(menu.current());
    if (screen && !screen.contains(document.activeElement)) {
      const buttons = menu.controls().filter(function (c) {
        return c.tagName === "BUTTON";
      });
      const first = buttons.find(function (b) { return b.classList.contains("primary"); }) || buttons[0];
      if (first) first.focus();
    }
    await sleep(600);
    await qvxCall("tour.shot", { name: name });
  }
  async function tour() {
    menu.toTitle();
    await sleep(800);
    await shot("title");
    menu.key("Escape");
    await shot("quit");
    menu.key("Escape");
    // The levels as a player who has played a while sees them: won marks
    // and best times (in this page only), the focus down the list.
    const files = window.qvxLevelFiles || [];
    const sample = {};
    [[0, 2140], [1, 5310], [2, 3975], [4, 8020], [5, 2890]].forEach(function (w) {
      if (files[w[0]]) sample[files[w[0]]] = { won: true, best: w[1] };
    });
    await window.qvxSampleWins(sample);
    const rows = document.querySelectorAll("#levels button");
    if (rows.length) rows[Math.min(4, rows.length - 1)].focus();
    await shot("levels");
    await window.qvxSampleWins(null);
    window.qvxEvent(kSamplePaused);
    await shot("pause");
    // As after a level the page can start again: both choices show.
    menu.started("Levels", function () {});
    window.qvxEvent(kSampleWon);
    await shot("win");
    click("go-settings");
    await sleep(300);
    await shot("settings");
    click("go-account");
    await shot("account");
    click("go-community");
    for (let i = 0; i < 200 && !(window.qvxCommunityShown && window.qvxCommunityShown.length); i += 1) await sleep(50);
    await shot("community");
    if (window.qvxCommunityShown && window.qvxCommunityShown.length) {
      await window.qvxOpenCommunity(window.qvxCommunityShown[0]).catch(function () {});
      await shot("community-level");
    }
    await qvxCall("mine.create", { name: "Tour Level" }).catch(function () {});
    await qvxCall("mine.upgrade", { name: "Tour Level" }).catch(function () {});
    await window.qvxShowMine();
    await shot("my-levels");
    await window.qvxOpenMine("Tour Level").catch(function () {});
    await shot("my-level");
    await window.qvxEditor.open("Tour Level").catch(function () {});
    if (menu.current() === "editor") {
      // A few pieces of every sort, so the picture shows the editor's looks.
      const place = function (tool, x, y) {
        window.qvxEditorApply(tool, x, y);
      };
      $("ed-paint").value = 95;
      for (let x = 6; x < 10; x += 1) place("paint", x, 7);
      [[21, 5, 9], [23, 8, 6], [38, 12, 9], [38, 13, 9], [39, 15, 9], [40, 17, 9], [46, 10, 9], [35, 14, 4], [30, 18, 3], [41, 9, 3]].forEach(function (o) {
        $("ed-kind").value = String(o[0]);
        place("object", o[1], o[2]);
      });
      $("ed-kind").value = "20";
      $("ed-kind").dispatchEvent(new Event("change"));
      const type = $("ed-f-1");
      if (type) {
        type.value = "4";
        type.dispatchEvent(new Event("change"));
      }
      place("pickup", 7, 6);
      $("ed-key").value = 3;
      place("key", 14, 4);
      $("ed-kind").value = "20";
      await shot("editor");
      // The object tool with its kind chosen, the cursor on the grid.
      const objectTool = Array.from(document.querySelectorAll("#ed-tools button")).find(function (b) {
        return b.textContent === "Object";
      });
      if (objectTool) objectTool.click();
      $("ed-kind").value = "30";
      $("ed-kind").dispatchEvent(new Event("change"));
      const needed = $("ed-f-1");
      if (needed) {
        needed.value = "2";
        needed.dispatchEvent(new Event("change"));
      }
      $("ed-okey").value = 4;
      // The form of the kind's fields in view, its first field focused.
      $("ed-kind").scrollIntoView({ block: "start" });
      if (needed) needed.focus();
      else $("ed-kind").focus();
      await shot("editor-objects");
      // The kinds' drop-down open, in the pages' look.
      $("ed-kind-drop").click();
      await shot("editor-drop");
      window.qvxDrop.close(true);
      // The tiles to choose from, by their pictures.
      $("ed-tile").value = 40;
      window.qvxEditorPalette($("ed-tile-pick"));
      await shot("editor-pictures");
      window.qvxEditorPalette($("ed-tile-pick"));
      click("ed-more");
      await shot("editor-extra");
      // Closed with its edits unsaved: the question.
      click("ed-back");
      await shot("editor-leave");
      click("el-stay");
      await qvxCall("editor.open", { name: "" });
    }
    menu.toTitle();
    window.qvxShowOpened({ file: "/home/pia/Downloads/Garden Run.quorlet", name: "Garden Run", existing: "Garden Run", check: 0 });
    await shot("opened");
    menu.toTitle();
    // A level played and paused: the report shows its frame.
    const before = events.length;
    await qvxCall("play", { kind: "builtin", index: 0, resume: false });
    for (let i = 0; i < 200 && !events.slice(before).some(function (e) { return e.ev === "playing"; }); i += 1) await sleep(50);
    await sleep(1500);
    await qvxCall("pause");
    for (let i = 0; i < 200 && !(await qvxCall("issue.level")); i += 1) await sleep(50);
    await qvxCall("quit");
    menu.toTitle();
    click("go-issue");
    for (let i = 0; i < 60 && !$("issue").getAttribute("data-ready"); i += 1) await sleep(50);
    await sleep(300);
    await shot("issue");
    menu.toTitle();
    window.qvxToast("Welcome back! 2 runs were sent.");
    await shot("toast");
    log("TOUR DONE");
  }

  window.qvxEventTap = function (event) {
    events.push(event);
  };
  window.qvxReplyTap = function (reply) {
    replies.push(reply);
  };
  document.addEventListener("qvx-ready", function () {
    setTimeout(start.tour ? tour : check, 500);
  });
})();
