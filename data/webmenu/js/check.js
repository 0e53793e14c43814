// The self-test of the pages and the protocol ("check" start argument, a
// suite name or "all") and the tour that photographs every screen ("tour").
// Both drive the real pages as a player would and end the game through their
// last "log" line. This runner holds what the suites share; the suites, in
// js/check/, and the tour are loaded only for a check or a tour.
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
  // Until the page has drawn a frame since: what it does at a frame (scroll
  // events and what follows them) is done.
  function nextFrame() {
    return new Promise(function (resolve) {
      requestAnimationFrame(function () {
        requestAnimationFrame(resolve);
      });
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

  // ---- shared by the suites and the tour ----
  const kSamplePaused = { ev: "paused", timer: 4321, halted: false, goldKeys: 1, apps: [{ id: 4, count: 1 }, { id: 57, count: 3, coins: 3, maxCoins: 12 }, { id: 42, count: 1 }] };
  const kSampleWon = { ev: "won", level: -1, timer: 9876, died: true, deaths: 2, apps: { jump: 1, bitcoins: 5, hearts: 2 }, highscore: "Your time is the 3rd best!" };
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
  // The title shown, its rows made anew.
  function titleRows() {
    const old = document.querySelector("#levels button");
    menu.toTitle();
    return until(function () {
      const found = Array.from(document.querySelectorAll("#levels button"));
      return shown("title") && found.length === 11 && found[0] !== old && found;
    }, "the title's levels");
  }
  // The focus is on a control of the screen shown that the player sees.
  function framed() {
    const active = document.activeElement;
    return !!active && menu.controls().includes(active) && inWindow(active.getBoundingClientRect());
  }

  // Each suite file adds its own; "fail" fails on purpose, after making a
  // level that the failed check must not leave.
  const suites = {
    async fail() {
      await qvxCall("mine.create", { name: "Fail Check " + Date.now() });
      expect(false, "on purpose");
    },
  };
  // "history" goes last: the test starts the game again for "restarted".
  // "maker" runs in a game of its own, within the check's time.
  const kAll = ["protocol", "arrows", "settings", "toast", "account", "issue", "mine", "publish", "editor", "makerWays", "toolsColumn", "bigGrid", "builtin", "community", "levels", "progress", "returns", "history"];

  // The self-tests' levels by name, as their files tell (a list that
  // peeks leaves a test save the game can't resume).
  async function levelNames() {
    const rows = await qvxCall("mine.list", { peek: true });
    return (Array.isArray(rows) ? rows : []).map(function (r) {
      return r.name;
    });
  }
  // What a self-test finds as it starts: its levels, and every file and
  // folder of its folder, of which the game takes stock (it only looks).
  async function found() {
    await qvxCall("check.stock");
    return { levels: await levelNames() };
  }
  // Levels a suite leaves for the next start of the game ("history" for
  // "restarted", which trashes it).
  const kept = new Set();
  function keep(name) {
    kept.add(name);
  }
  // What the suites made goes, passed or failed, so that a self-test leaves
  // its folder as it found it and runs again: the levels it made are
  // trashed as a player would, then the game removes every other file and
  // folder that came since it took stock (resume saves, downloaded levels,
  // whatever a play left), but the kept levels' files. What was there
  // stays as it is. With "keep" (for a test that reads what they made)
  // everything stays.
  async function tidy(before) {
    if (start.checkKeep) return;
    for (const name of await levelNames()) {
      if (before.levels.includes(name) || kept.has(name)) continue;
      await qvxCall("mine.trash", { name: name }).catch(function () {});
    }
    await qvxCall("check.tidy", { keep: Array.from(kept) });
  }

  async function check() {
    const asked = start.checkSuite || "all";
    log("check window " + window.innerWidth + "x" + window.innerHeight);
    const names = asked === "all" ? kAll : asked.split(",");
    const unknown = names.find(function (name) {
      return !suites[name];
    });
    if (unknown !== undefined) return log("CHECK FAILED " + unknown + ": no such suite");
    let before;
    try {
      before = await found();
    } catch (error) {
      return log("CHECK FAILED stock: " + error.message);
    }
    for (const name of names) {
      let failure = null;
      try {
        await suites[name]();
      } catch (error) {
        failure = error;
      }
      try {
        await tidy(before);
      } catch (error) {
        failure = failure || new Error("not tidied: " + error.message);
      }
      if (failure) return log("CHECK FAILED " + name + ": " + failure.message);
      log("check " + name + " passed");
    }
    const unexpected = events.concat(replies).filter(function (e) {
      return JSON.stringify(e).includes("pwned");
    });
    if (unexpected.length) return log("CHECK FAILED security: a service text ran");
    log("CHECK PASSED " + steps + " steps");
  }

  // The suites' files, or the tour's, each adding to window.qvxCheck; a file
  // that does not load fails the run.
  const kSuiteFiles = ["protocol", "levels", "opened", "mine", "service", "settings", "title", "issue", "editor", "maker", "maker_ways", "big_grid", "tools_column", "builtin", "arrows", "notices", "returns", "waits", "sharing", "timing", "layout"];
  window.qvxCheck = {
    suites: suites,
    start: start,
    menu: menu,
    events: events,
    replies: replies,
    $: $,
    log: log,
    sleep: sleep,
    nextFrame: nextFrame,
    expect: expect,
    until: until,
    eventAfter: eventAfter,
    played: played,
    paused: paused,
    failsWith: failsWith,
    click: click,
    shown: shown,
    inWindow: inWindow,
    charBox: charBox,
    type: type,
    state: state,
    raw: raw,
    kSamplePaused: kSamplePaused,
    kSampleWon: kSampleWon,
    keep: keep,
    found: found,
    tidy: tidy,
    nameOf: nameOf,
    keeps: keeps,
    framed: framed,
    titleRows: titleRows,
    tour: null,
  };
  const loaded = Promise.all(
    (start.tour ? ["tour"] : kSuiteFiles).map(function (name) {
      return new Promise(function (resolve, reject) {
        const script = document.createElement("script");
        script.src = "js/check/" + name + ".js";
        script.async = false;
        script.onload = resolve;
        script.onerror = function () {
          reject(new Error("js/check/" + name + ".js: did not load"));
        };
        document.head.appendChild(script);
      });
    })
  );

  window.qvxEventTap = function (event) {
    events.push(event);
  };
  window.qvxReplyTap = function (reply) {
    replies.push(reply);
  };
  document.addEventListener("qvx-ready", function () {
    loaded.then(
      function () {
        setTimeout(start.tour ? window.qvxCheck.tour : check, 500);
      },
      function (error) {
        log((start.tour ? "TOUR" : "CHECK") + " FAILED " + error.message);
      }
    );
  });
})();
