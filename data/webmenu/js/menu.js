// The main road of the menus: the title with the level list, the question
// whether to continue a saved level, the pause overlay and the win screen.
// Arrows and the pad move the focus, Enter or confirm activates, Escape or
// back goes back.
"use strict";

(function () {
  const names = window.qvxLevelNames || [];
  const files = window.qvxLevelFiles || [];
  let current = "title";
  let lastLevel = -1;
  let restartConfirm = true;
  let wins = {};

  function $(id) {
    return document.getElementById(id);
  }

  function status(text) {
    $("status").textContent = text;
  }

  function clock(updates) {
    const hundredths = Math.floor((updates * 2) % 100);
    const seconds = Math.floor(updates / 50);
    const pad = function (n) {
      return (n < 10 ? "0" : "") + n;
    };
    return Math.floor(seconds / 60) + ":" + pad(seconds % 60) + "." + pad(hundredths);
  }

  function show(id) {
    ["title", "ask", "pause", "confirm", "won"].forEach(function (name) {
      $(name).hidden = name !== id;
    });
    current = id;
    const first = $(id).querySelector(".primary") || $(id).querySelector("button");
    if (first && !window.qvxStart.still) first.focus();
  }

  function sound(name) {
    qvxSend("sound", { name: name });
  }

  // ---- the title and its levels ----
  function loadWins() {
    return qvxCall("wins.get").then(function (text) {
      wins = text && typeof text === "object" ? text : {};
    });
  }

  // Stored wins are keyed by the level's file name.
  function winOf(index) {
    return wins[files[index] || "level" + index];
  }

  function bestOf(index, listed) {
    const stored = winOf(index) && winOf(index).best;
    const label = stored ? clock(stored).replace(/\.\d\d$/, "") : "";
    return listed || label;
  }

  function fillLevels() {
    return Promise.all([qvxCall("builtin.list"), loadWins()]).then(function (values) {
      const rows = values[0];
      const list = $("levels");
      list.textContent = "";
      rows.forEach(function (row, index) {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.className = "item level" + (index === 0 ? " primary" : "");
        const name = document.createElement("span");
        name.className = "name";
        name.textContent = names[index] || "Level " + (index + 1);
        const mark = document.createElement("span");
        mark.className = "mark";
        mark.textContent = (row.won || (winOf(index) && winOf(index).won) ? "\u2605" : "") + (row.resume ? " \u21bb" : "");
        const best = document.createElement("span");
        best.className = "best";
        best.textContent = bestOf(index, row.times[0]);
        button.append(name, mark, best);
        button.addEventListener("click", function () {
          choose(index, row.resume);
        });
        item.append(button);
        list.append(item);
      });
    });
  }

  let asking = -1;
  function choose(index, resume) {
    sound("select");
    lastLevel = index;
    if (resume) {
      asking = index;
      $("ask-title").textContent = (names[index] || "Level") + ": continue where you left?";
      show("ask");
      return;
    }
    play(index, true);
  }

  function play(index, resume) {
    qvxCall("play", { kind: "builtin", index: index, resume: resume }).catch(function (error) {
      status(error.message);
    });
  }

  function toTitle() {
    show("title");
    fillLevels().catch(function (error) {
      status(error.message);
    });
  }

  // ---- the pause overlay ----
  function fillApps(target, entries) {
    target.textContent = "";
    entries.forEach(function (entry) {
      const item = document.createElement("span");
      item.className = "app app-" + entry.id;
      let count = entry.count > 0 ? "\u00d7" + entry.count : "";
      if (entry.id === 57) count = entry.coins + "/" + entry.maxCoins;
      if (entry.id === 72) count = "\u00d7" + entry.lazor;
      item.textContent = count;
      item.title = String(entry.id);
      target.append(item);
    });
  }

  qvxOn("paused", function (event) {
    $("pause-timer").textContent = clock(event.timer) + (event.halted ? " \u23f8" : "");
    const apps = event.apps.slice();
    if (event.goldKeys > 0) apps.unshift({ id: "gold", count: event.goldKeys });
    fillApps($("pause-apps"), apps);
    qvxCall("settings.get").then(function (settings) {
      restartConfirm = settings.restartConfirm;
    });
    show("pause");
  });

  qvxOn("playing", function () {
    ["title", "ask", "pause", "confirm", "won"].forEach(function (name) {
      $(name).hidden = true;
    });
    current = "playing";
  });

  // ---- the win screen ----
  qvxOn("won", function (event) {
    $("won-timer").textContent = clock(event.timer);
    $("won-deaths").textContent = event.died ? "Deaths: " + event.deaths : "No deaths!";
    const entries = Object.keys(event.apps).map(function (name) {
      return { id: name, count: event.apps[name] };
    });
    fillApps($("won-apps"), entries);
    $("won-highscore").textContent = event.highscore || "";
    if (event.level < 0 && lastLevel >= 0) {
      const key = files[lastLevel] || "level" + lastLevel;
      const previous = wins[key] || {};
      const best = previous.best && previous.best <= event.timer ? previous.best : event.timer;
      $("won-best").textContent = best === event.timer ? "New best time!" : "Best: " + clock(best);
      wins[key] = { won: true, best: best };
      qvxCall("wins.set", { text: JSON.stringify(wins) });
    }
    show("won");
  });

  qvxOn("left", toTitle);
  qvxOn("pad", function (event) {
    const map = { up: "ArrowUp", down: "ArrowDown", left: "ArrowLeft", right: "ArrowRight", confirm: "Enter", back: "Escape" };
    key(map[event.button]);
  });

  // ---- focus ----
  function visibleButtons() {
    if (current === "playing") return [];
    return Array.from($(current).querySelectorAll("button"));
  }

  function move(direction) {
    const buttons = visibleButtons();
    if (!buttons.length) return;
    const from = document.activeElement && buttons.includes(document.activeElement) ? document.activeElement : null;
    if (!from) {
      buttons[0].focus();
      return;
    }
    const a = from.getBoundingClientRect();
    let best = null;
    let bestScore = Infinity;
    buttons.forEach(function (button) {
      if (button === from) return;
      const b = button.getBoundingClientRect();
      const dx = b.left + b.width / 2 - (a.left + a.width / 2);
      const dy = b.top + b.height / 2 - (a.top + a.height / 2);
      const along = { ArrowUp: -dy, ArrowDown: dy, ArrowLeft: -dx, ArrowRight: dx }[direction];
      if (along <= 0) return;
      const across = direction === "ArrowUp" || direction === "ArrowDown" ? Math.abs(dx) : Math.abs(dy);
      const score = along + across * 2;
      if (score < bestScore) {
        bestScore = score;
        best = button;
      }
    });
    if (best) {
      best.focus();
      sound("click");
    }
  }

  function back() {
    if (current === "pause") $("pause-resume").click();
    else if (current === "ask" || current === "confirm") $(current === "ask" ? "ask-back" : "confirm-no").click();
    else if (current === "won") $("won-levels").click();
  }

  function key(name) {
    if (name === "ArrowUp" || name === "ArrowDown" || name === "ArrowLeft" || name === "ArrowRight") move(name);
    else if (name === "Enter" && document.activeElement && document.activeElement.tagName === "BUTTON")
      document.activeElement.click();
    else if (name === "Escape") back();
  }

  document.addEventListener("keydown", function (event) {
    if (["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Enter", "Escape"].includes(event.key)) {
      key(event.key);
      event.preventDefault();
    }
  });

  document.addEventListener("DOMContentLoaded", function () {
    $("ask-continue").addEventListener("click", function () {
      play(asking, true);
    });
    $("ask-over").addEventListener("click", function () {
      play(asking, false);
    });
    $("ask-back").addEventListener("click", toTitle);
    $("pause-resume").addEventListener("click", function () {
      sound("select");
      qvxCall("resume");
    });
    $("pause-restart").addEventListener("click", function () {
      if (restartConfirm) show("confirm");
      else qvxCall("restart");
    });
    $("confirm-yes").addEventListener("click", function () {
      qvxCall("restart");
    });
    $("confirm-no").addEventListener("click", function () {
      show("pause");
    });
    $("pause-map").addEventListener("click", function () {
      qvxCall("map");
    });
    $("pause-quit").addEventListener("click", function () {
      qvxCall("quit").then(function () {
        qvxSend("music", { name: "title" });
        toTitle();
      });
    });
    $("won-levels").addEventListener("click", function () {
      qvxCall("quit").then(toTitle);
    });
    $("won-again").addEventListener("click", function () {
      const index = lastLevel;
      qvxCall("quit").then(function () {
        if (index >= 0) play(index, false);
      });
    });
    if (window.qvxStart.still) document.documentElement.classList.add("still");
    // The state decides the screen, also after a reload.
    qvxCall("state")
      .then(function (state) {
        if (state.state === 3) qvxCall("settings.get").then(function () {});
        if (state.state === 0) toTitle();
        else if (state.state === 2 || state.state === 1) current = "playing";
        else toTitle();
        qvxSend("log", { text: "ready" });
      })
      .catch(function (error) {
        status(error.message);
      });
  });
})();
