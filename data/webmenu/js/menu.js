// The main road of the menus: the title with the level list, the question
// whether to continue a saved level, the pause overlay, the win screen and
// the question whether to quit the game. Arrows and the pad move the focus,
// Enter or confirm activates, Escape or back goes back (on the title: asks
// whether to quit).
"use strict";

(function () {
  const names = window.qvxLevelNames || [];
  const files = window.qvxLevelFiles || [];
  let current = "title";
  // The control that show() framed, until another takes the frame.
  let framedByShow = null;
  document.addEventListener("focusin", function (event) {
    if (event.target !== framedByShow) framedByShow = null;
  });
  let restartConfirm = true;
  let wins = {};
  // Why the last win's time couldn't be saved, until the title has said it.
  let winUnsaved = "";

  function $(id) {
    return document.getElementById(id);
  }

  // The title's status: the game's notice holds for the whole run; a
  // message tells what just failed and goes once a level starts; where the
  // game set aside or kept a file of the player's (the path a toast named)
  // stays until a level starts after the title was shown with it.
  let notice = "";
  let message = "";
  let keptFiles = [];
  let filesSeen = false;
  // What became of the community runs of this session, and what waits.
  let runs = "";
  // A path may break after any of its slashes but the first.
  function breakable(element, text) {
    element.textContent = "";
    text.split("/").forEach(function (piece, i, pieces) {
      if (i > 0) element.append("/");
      if (i > 0 && pieces[i - 1] !== "" && !/\s$/.test(pieces[i - 1])) element.append(document.createElement("wbr"));
      element.append(piece);
    });
  }
  function showStatus() {
    breakable($("status-notice"), notice);
    breakable($("status-message"), message);
    breakable($("status-files"), keptFiles.join(" "));
    $("status-runs").textContent = runs;
    $("title").classList.toggle("told", !!(notice || message || keptFiles.length || runs));
    fitTitle();
  }

  // The title whole in the window above the band a toast keeps free at the
  // bottom (room, in pixels): its parts closer together, then without its
  // gem and tagline, then without its heading, then with its list of levels
  // scrolling in the height left. The status takes no part in it: it lies
  // where there is room beside the controls (placeStatus), and only a status
  // that finds none has the title close up further.
  let room = 0;
  function fitTitle() {
    const screen = $("title");
    if (screen.hidden) return;
    screen.style.setProperty("--room", room + "px");
    const steps = ["close", "plain", "bare", "scroll"];
    screen.classList.remove.apply(screen.classList, steps.concat(["told-top"]));
    const fits = function () {
      const list = $("levels");
      return (
        list.scrollHeight <= list.clientHeight + 1 &&
        Array.from(screen.children).every(function (part) {
          return part.id === "status" || part.getBoundingClientRect().bottom <= window.innerHeight - room + 0.5;
        })
      );
    };
    let i = 0;
    for (; i < steps.length && !fits(); i += 1) screen.classList.add(steps[i]);
    for (; !placeStatus() && i < steps.length; i += 1) screen.classList.add(steps[i]);
    // A status that finds no room even so: the levels scroll in the height
    // left above it.
    if (!placeStatus()) {
      const status = $("status").getBoundingClientRect().height + (parseFloat(getComputedStyle(screen).rowGap) || 0);
      screen.style.setProperty("--room", room + Math.ceil(status) + "px");
      placeStatus();
    }
    const framed = document.activeElement;
    if (screen.classList.contains("scroll") && $("levels").contains(framed)) framed.scrollIntoView({ block: "nearest" });
    // What lies over the title (a toast) finds its place again.
    document.dispatchEvent(new Event("qvx-title-laid"));
  }
  // The status under the row of pages when it fits above the bottom band,
  // else in the heading's place (from the window's top down to its levels);
  // false when it fits in neither (it then stays under the row of pages).
  function placeStatus() {
    const screen = $("title");
    const status = $("status");
    screen.classList.remove("told-top");
    const style = getComputedStyle(screen);
    const gap = parseFloat(style.rowGap) || 0;
    const below = $("title-pages").getBoundingClientRect().bottom + gap;
    status.style.top = below + "px";
    if (!status.textContent.trim()) return true;
    const height = status.getBoundingClientRect().height;
    if (below + height <= window.innerHeight - room + 0.5) return true;
    const space = $("levels").getBoundingClientRect().top - gap / 2;
    if (height > space + 0.5) return false;
    screen.classList.add("told-top");
    status.style.top = Math.floor((space - height) / 2) + "px";
    return true;
  }
  window.addEventListener("resize", fitTitle);
  // The status grows as its font comes and its text changes.
  new ResizeObserver(function () {
    fitTitle();
  }).observe(document.getElementById("status"));
  // In the notes' style (pages.js), which is there before any text comes.
  function status(text) {
    message = window.qvxTold(text);
    showStatus();
  }

  function clock(updates) {
    const hundredths = Math.floor((updates * 2) % 100);
    const seconds = Math.floor(updates / 50);
    const pad = function (n) {
      return (n < 10 ? "0" : "") + n;
    };
    return Math.floor(seconds / 60) + ":" + pad(seconds % 60) + "." + pad(hundredths);
  }

  function screens() {
    return Array.from(document.querySelectorAll(".screen"));
  }

  // ---- the way back ----
  // The screens the player came through, each with the control framed there
  // when the player went on (by its key): showing one of them again is a
  // way back, which frames that control again, or, where the page makes its
  // rows anew, the row of the same key once it is there. A level started
  // from a screen ("playing", its pause, win and restart pages) comes back
  // there the same way.
  let trail = [];
  let returning = null;
  function usable(control) {
    return !control.disabled && control.offsetParent !== null;
  }
  // A control's key: its own (data-key), its id, else its list's id and the
  // name it shows (a level's row).
  function keyOf(control) {
    if (!control || !control.closest) return null;
    if (control.dataset.key) return "key " + control.dataset.key;
    if (control.id) return "#" + control.id;
    const name = control.querySelector(".name");
    const list = control.closest("[id]");
    return name && list ? list.id + " " + name.textContent : null;
  }
  // The way back to screen id, when the player came through it.
  function wayBack(id) {
    for (let i = trail.length - 1; i >= 0; i -= 1) {
      if (trail[i].screen !== id) continue;
      const back = trail[i];
      trail = trail.slice(0, i);
      return back;
    }
    return null;
  }
  // On from the screen shown: it goes on the trail with its framed control,
  // unless that is the one the screen framed by itself (on the title, before
  // its rows came): the way back then frames as the screen does.
  function onFrom(screen) {
    const active = document.activeElement;
    const framed = $(screen) && $(screen).contains(active) && active !== framedByShow ? active : null;
    trail.push({ screen: screen, key: keyOf(framed) });
  }
  // The control of the way back, once it is there and nothing else took
  // the frame since.
  function frameReturn() {
    if (!returning || returning.screen !== current || window.qvxStart.still) return false;
    const key = returning.key;
    const control = Array.from($(current).querySelectorAll("button, input, select, textarea, canvas[tabindex]")).find(function (c) {
      return keyOf(c) === key && usable(c);
    });
    if (!control) return false;
    returning = null;
    if (document.activeElement !== control) control.focus();
    return true;
  }
  // The player's own keys, pointer and pad leave the frame to the player.
  ["keydown", "mousedown", "touchstart"].forEach(function (type) {
    document.addEventListener(
      type,
      function () {
        returning = null;
      },
      true
    );
  });

  // The button the player pressed last (by any means): a question left by
  // its way back ("back": Cancel, Back, Escape) returns to the control that
  // asked; one answered goes on from its answer.
  let pressed = null;
  document.addEventListener(
    "click",
    function (event) {
      pressed = event.target.closest ? event.target.closest("button") : null;
    },
    true
  );
  function show(id) {
    if (id !== current) {
      const back = wayBack(id);
      const answered = $(current) && $(current).classList.contains("dialog") && !(pressed && pressed.classList.contains("back") && $(current).contains(pressed));
      if (back) returning = back.key && !answered ? back : null;
      else {
        returning = null;
        if (current !== "playing") onFrom(current);
      }
    }
    // A page shown again (filled anew) keeps the control framed on it; a
    // pause is new each time (but its way back from the map, fromMap).
    const active = document.activeElement;
    const again = id === current && id !== "pause" && $(id).contains(active);
    screens().forEach(function (screen) {
      screen.hidden = screen.id !== id;
    });
    current = id;
    if (id === "title" && keptFiles.length) filesSeen = true;
    if (!(again && usable(active))) {
      // The screen's primary choice takes the focus; when it is hidden or
      // off (an import that can't be made), the first choice there is.
      const buttons = Array.from($(id).querySelectorAll("button"));
      const first = buttons.find(function (b) { return b.classList.contains("primary") && usable(b); }) || buttons.find(usable);
      framedByShow = first && !window.qvxStart.still ? first : null;
      if (!frameReturn() && framedByShow) framedByShow.focus();
    }
    fitTitle();
    document.dispatchEvent(new CustomEvent("qvx-screen", { detail: id }));
  }

  function icon(name, className) {
    const span = document.createElement("span");
    span.className = "icon icon-" + name + " " + className;
    return span;
  }

  function sound(name) {
    qvxSend("sound", { name: name });
  }

  // ---- the title and its levels ----
  // The tour's sample wins, shown over the stored ones and never stored.
  let sampleWins = null;
  function loadWins() {
    return qvxCall("wins.get").then(function (text) {
      wins = text && typeof text === "object" ? text : {};
      if (sampleWins) wins = Object.assign({}, wins, sampleWins);
    });
  }
  window.qvxSampleWins = function (sample) {
    sampleWins = sample;
    return fillLevels();
  };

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
      // The row framed stays framed in the rows made anew.
      const framedRow = list.contains(document.activeElement) ? keyOf(document.activeElement) : null;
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
        // Pixel icons: a star when won, a bookmark when a resume save waits.
        if (row.won || (winOf(index) && winOf(index).won)) mark.append(icon("star", "won"));
        if (row.resume || row.kept) mark.append(icon("save", "saved"));
        const best = document.createElement("span");
        best.className = "best";
        best.textContent = bestOf(index, row.times[0]);
        button.append(name, mark, best);
        button.addEventListener("click", function () {
          choose(index, row.resume, row.kept);
        });
        item.append(button);
        list.append(item);
      });
      fitTitle();
      // The rows come after the screen was shown: the way back frames its
      // row, else the first takes the focus from the choice the screen
      // framed by itself, not from one the player framed.
      if (current === "title" && !window.qvxStart.still && !frameReturn() && !returning) {
        const first = list.querySelector(".primary");
        const again = Array.from(list.querySelectorAll("button")).find(function (row) {
          return keyOf(row) === framedRow;
        });
        const active = document.activeElement;
        if (again) again.focus();
        else if (first && (!$("title").contains(active) || active === framedByShow)) {
          // The first row is now what the title framed by itself.
          first.focus();
          framedByShow = first;
        }
      }
    });
  }

  // The level the page started last, for its win page: the built-in
  // level's index (-1 for any other level), the name of the page the win
  // page's first button goes back to, and how to play the level again (null
  // when the page can't).
  const kNoPlay = { builtin: -1, back: "Levels", again: null };
  let playing = kNoPlay;
  // A level other than a built-in one started: its way back and again.
  function started(back, again) {
    playing = { builtin: -1, back: back, again: again || null };
  }

  // A level with a resume save asks first: ways.resume continues it,
  // ways.over starts it afresh, ways.back goes back to where it was chosen.
  // ways.kept, when given, continues this computer's play kept beside a
  // save another computer's play replaced.
  let asking = { resume: function () {}, over: function () {}, back: toTitle };
  function askResume(name, ways) {
    asking = ways;
    $("ask-title").textContent = name + ": continue where you left off?";
    $("ask-kept").hidden = !ways.kept;
    $("ask-continue").hidden = !!ways.noResume;
    $("ask-note").textContent = "";
    show("ask");
  }
  // An answer to the question (a save that can't be continued yet) stays on
  // it, where its ways are; false when the question no longer shows.
  function askSays(text) {
    if (current !== "ask") return false;
    window.qvxNote("ask-note", text);
    return true;
  }
  function choose(index, resume, kept) {
    if (resume || kept) {
      askResume(names[index] || "Level", {
        resume: function () {
          play(index, true);
        },
        over: function () {
          play(index, false);
        },
        kept: kept
          ? function () {
              play(index, "kept");
            }
          : null,
        noResume: !resume,
        back: toTitle,
      });
      return;
    }
    play(index, true);
  }

  function play(index, resume) {
    playing = {
      builtin: index,
      back: "Levels",
      again: function () {
        play(index, false);
      },
    };
    qvxCall("play", { kind: "builtin", index: index, resume: resume }).catch(function (error) {
      if (!askSays(error.message)) status(error.message);
    });
  }

  // Back on the title, the control that opened the page left takes the
  // frame again (the way back): a level's row once the rows are made anew.
  function backToTitle() {
    show("title");
  }
  function toTitle() {
    backToTitle();
    fillLevels().catch(function (error) {
      status(error.message);
    });
  }

  // ---- the pause overlay ----
  // The pictures of the held items (img/apps, made by the asset generator)
  // by the ids of the paused event and the names of the won event.
  const wonNames = {
    jump: 4, double_jump: 5, defense: 6, zoom: 7, launch: 8, annihilate: 9, helmet: 10, explozor: 25,
    haxxor: 26, velcro: 65, gun_control: 72, tracks: "tracks", red_keycard: 11, green_keycard: 12,
    blue_keycard: 13, gold_keycards: "gold", crystals: 28, hearts: 42, bitcoins: 57,
  };

  function fillApps(target, entries) {
    target.textContent = "";
    entries.forEach(function (entry) {
      const item = document.createElement("span");
      item.className = "app app-" + entry.id;
      const picture = document.createElement("img");
      picture.className = "app-pic";
      picture.alt = "";
      picture.src = "img/apps/" + entry.id + ".png";
      let count = entry.count > 1 ? "x" + entry.count : "";
      if (entry.id === 57) count = entry.maxCoins !== undefined ? entry.coins + "/" + entry.maxCoins : "x" + entry.count;
      if (entry.id === 72) count = "+" + entry.lazor;
      // The robot's hearts: a heart alone does not say what it counts.
      if (entry.id === 42) count = "Hearts x" + (entry.count + 1);
      const label = document.createElement("span");
      label.textContent = count;
      item.append(picture, label);
      target.append(item);
    });
  }

  qvxOn("paused", function (event) {
    $("pause-timer").textContent = clock(event.timer);
    $("pause-timer").classList.toggle("held", !!event.halted);
    const apps = event.apps.slice();
    if (event.goldKeys > 0) apps.unshift({ id: "gold", count: event.goldKeys });
    fillApps($("pause-apps"), apps);
    qvxCall("settings.get").then(function (settings) {
      restartConfirm = settings.restartConfirm;
    });
    show("pause");
    // Back from the map: Map framed, where the player left.
    if (event.fromMap === true && !window.qvxStart.still) $("pause-map").focus();
  });

  qvxOn("playing", function () {
    // The files told go once the title has shown them.
    if (filesSeen) keptFiles = [];
    filesSeen = false;
    status("");
    winUnsaved = "";
    away();
  });
  // The game takes the window (a level, a run watched): a level started
  // from a screen leads back there, to the control it was started from; a
  // level that goes on (resumed, restarted) keeps the way it had.
  function away() {
    if (current !== "playing") {
      if (!wayBack("playing") && !["pause", "confirm", "won"].includes(current)) onFrom(current);
      trail.push({ screen: "playing", key: null });
    }
    returning = null;
    screens().forEach(function (screen) {
      screen.hidden = true;
    });
    current = "playing";
    document.dispatchEvent(new CustomEvent("qvx-screen", { detail: "playing" }));
  }

  // ---- the win screen ----
  qvxOn("won", function (event) {
    $("won-timer").textContent = clock(event.timer);
    $("won-deaths").textContent = event.died ? "Deaths: " + event.deaths : "No deaths!";
    const entries = Object.keys(event.apps)
      .filter(function (name) {
        return name in wonNames;
      })
      .map(function (name) {
        const id = wonNames[name];
        const count = event.apps[name];
        if (id === 57) return { id: 57, count: count };
        if (id === 72) return { id: 72, count: 1, lazor: count };
        if (id === 42) return { id: 42, count: count - 1 };
        return { id: id, count: count };
      });
    fillApps($("won-apps"), entries);
    $("won-highscore").textContent = event.highscore || "";
    // An achievement's banner slides down over the page's top (the game
    // draws it above the page, over this share of the window's height in
    // thousandths): the screen keeps that band free.
    $("won").classList.toggle("banner", event.bannerBand > 0);
    $("won").style.setProperty("--banner-band", event.bannerBand > 0 ? event.bannerBand / 10 + "vh" : "0px");
    // A win is kept only for the built-in level that was won, and its time
    // called kept only once the game wrote it: one it could not write is
    // told here and again under the title.
    $("won-best").textContent = "";
    winUnsaved = "";
    if (event.level < 0 && playing.builtin >= 0) {
      const key = files[playing.builtin] || "level" + playing.builtin;
      const previous = wins[key] || {};
      // A play that went on from a save the game can't tell it made sets no
      // best time; the game says why.
      const best = event.bestWhy
        ? previous.best
        : previous.best && previous.best <= event.timer
          ? previous.best
          : event.timer;
      const kept = Object.assign({}, wins);
      kept[key] = best ? { won: true, best: best } : { won: true };
      qvxCall("wins.set", { text: JSON.stringify(kept) })
        .then(function (stored) {
          // The times as they stand now: another computer's better time may
          // have been merged in.
          wins = stored && typeof stored === "object" ? stored : kept;
          const now = (wins[key] && wins[key].best) || best;
          $("won-best").textContent = event.bestWhy
            ? "This time isn't a best time: " + event.bestWhy + "."
            : now === event.timer
              ? "New best time!"
              : "Best: " + clock(now);
        })
        .catch(function (error) {
          winUnsaved = "This win's time couldn't be saved: " + error.message + ".";
          $("won-best").textContent = winUnsaved;
        })
        .then(fitWon);
    }
    $("won-back").textContent = playing.back;
    $("won-again").hidden = !playing.again;
    show("won");
    fitWon();
  });

  // The win screen's rows inside the window, below the band it keeps free:
  // one column, else one packed closer, else its two parts side by side,
  // else the choices side by side too.
  function fitWon() {
    const screen = $("won");
    if (screen.hidden) return;
    const fits = function () {
      const top = screen.getBoundingClientRect().top + parseFloat(getComputedStyle(screen).paddingTop);
      return Array.from(screen.children).every(function (part) {
        const b = part.getBoundingClientRect();
        return b.top >= top - 0.5 && b.bottom <= window.innerHeight + 0.5 && b.left >= -0.5 && b.right <= window.innerWidth + 0.5;
      });
    };
    const steps = ["close", "two", "tight"];
    screen.classList.remove.apply(screen.classList, steps);
    for (let i = 0; i < steps.length && !fits(); i += 1) screen.classList.add(steps[i]);
  }
  window.addEventListener("resize", fitWon);

  // Out of a level: the page that started it may take the player back,
  // else the title. A resume save the game could not write (the reply of
  // "quit" says why) is told there: under the title's heading, or in a
  // toast over the page that took the player back.
  function leave(reply) {
    playing = kNoPlay;
    const unsaved = [winUnsaved, reply && typeof reply.unsaved === "string" ? reply.unsaved : ""]
      .filter(Boolean)
      .join(" ");
    winUnsaved = "";
    if (window.qvxMenu.onLeft && window.qvxMenu.onLeft()) {
      if (unsaved) window.qvxToast(unsaved);
      return;
    }
    toTitle();
    if (unsaved) status(unsaved);
  }
  qvxOn("left", leave);
  qvxOn("notice", function (event) {
    if (typeof event.text !== "string") return;
    notice = window.qvxTold(event.text);
    showStatus();
  });
  qvxOn("status", function (event) {
    if (typeof event.text === "string") status(event.text);
  });
  qvxOn("pad", function (event) {
    const map = { up: "ArrowUp", down: "ArrowDown", left: "ArrowLeft", right: "ArrowRight", confirm: "Enter", back: "Escape" };
    key(map[event.button], true);
  });

  // ---- focus ----
  // The controls of the screen shown that the arrows may reach.
  function visibleButtons() {
    if (current === "playing") return [];
    return Array.from($(current).querySelectorAll("button, input, select, textarea, canvas[tabindex]")).filter(function (element) {
      return !element.disabled && element.offsetParent !== null;
    });
  }

  // The boxes around an element that scroll their content, innermost first.
  function scrollers(element) {
    const boxes = [];
    for (let box = element.parentElement; box && box !== document.body; box = box.parentElement) {
      const style = getComputedStyle(box);
      if (style.overflowX !== "visible" || style.overflowY !== "visible") boxes.push(box);
    }
    return boxes;
  }
  // Where a box shows its content: inside its edges and scroll bars.
  function viewOf(box) {
    const r = box.getBoundingClientRect();
    const left = r.left + box.clientLeft;
    const top = r.top + box.clientTop;
    return { left: left, top: top, right: left + box.clientWidth, bottom: top + box.clientHeight };
  }
  function outside(r, v) {
    return r.bottom <= v.top || r.top >= v.bottom || r.right <= v.left || r.left >= v.right;
  }

  // The scrolling box that keeps a control wholly out of view, or null.
  function scrolledAway(element) {
    const r = element.getBoundingClientRect();
    return (
      scrollers(element).find(function (box) {
        return outside(r, viewOf(box));
      }) || null
    );
  }

  // Whether a box that scrolls a control shows only part of it, where the
  // control would fit in its view.
  function partlyShown(element) {
    const r = element.getBoundingClientRect();
    return scrollers(element).some(function (box) {
      const v = viewOf(box);
      const fits = r.width <= v.right - v.left && r.height <= v.bottom - v.top;
      return fits && (r.top < v.top || r.bottom > v.bottom || r.left < v.left || r.right > v.right);
    });
  }

  // Where a control shows: its rectangle cut to the views of the boxes that
  // scroll it (of a grid larger than its view, the view's part). One
  // scrolled wholly out of view keeps its whole rectangle, its place in its
  // list.
  function shownRect(element) {
    const r = element.getBoundingClientRect();
    let shown = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    for (const box of scrollers(element)) {
      const v = viewOf(box);
      if (outside(shown, v)) return r;
      shown = { left: Math.max(shown.left, v.left), top: Math.max(shown.top, v.top), right: Math.min(shown.right, v.right), bottom: Math.min(shown.bottom, v.bottom) };
    }
    return shown;
  }

  // The lists around a control that an arrow scrolls: boxes whose content
  // goes on past their view along the arrow.
  function listsAround(element, vertical) {
    return scrollers(element).filter(function (box) {
      return vertical ? box.scrollHeight > box.clientHeight + 1 : box.scrollWidth > box.clientWidth + 1;
    });
  }

  // Whether key x ranks before key y; parts within half a pixel are equal.
  function ahead(x, y) {
    for (let i = 0; i < x.length; i += 1) if (Math.abs(x[i] - y[i]) > 0.5) return x[i] < y[i];
    return false;
  }

  // Where an arrow goes from a control: to the nearest control wholly past
  // its edge in that direction. In a list that scrolls, the list's own
  // controls that way come first, those scrolled out of view too, so that
  // the list scrolls before the arrow leaves it; a control scrolled out of
  // its list is reached from inside the list only. Then those in line with
  // it: across the arrow they share at least half the smaller one's
  // extent, as a row of buttons under a column of levels does. Equals go by
  // how near their leading edges are (left for up and down, top for left
  // and right), so that down from a wide row lands on the control under its
  // start, then by their order on the page. Controls count where they show.
  function target(from, direction, controls) {
    const vertical = direction === "ArrowUp" || direction === "ArrowDown";
    const sign = direction === "ArrowDown" || direction === "ArrowRight" ? 1 : -1;
    // Positions along the arrow grow in its direction; across is the other axis.
    const box = function (element) {
      const r = shownRect(element);
      const along = vertical ? [r.top, r.bottom] : [r.left, r.right];
      return {
        near: sign > 0 ? along[0] : -along[1],
        far: sign > 0 ? along[1] : -along[0],
        lo: vertical ? r.left : r.top,
        hi: vertical ? r.right : r.bottom,
      };
    };
    const a = box(from);
    const at = controls.indexOf(from);
    const lists = listsAround(from, vertical);
    let best = null;
    let bestKey = null;
    controls.forEach(function (control, index) {
      if (control === from) return;
      const away = scrolledAway(control);
      if (away && !away.contains(from)) return;
      const b = box(control);
      const gap = b.near - a.far;
      if (gap < -1) return;
      // The lists around the framed control that the arrow would leave.
      const leaves = lists.filter(function (list) {
        return !list.contains(control);
      }).length;
      const shared = Math.min(a.hi, b.hi) - Math.max(a.lo, b.lo);
      const inLine = shared > 0 && shared >= Math.min(a.hi - a.lo, b.hi - b.lo) / 2;
      const apart = Math.max(0, -shared);
      const key = [leaves, inLine ? 0 : 1, Math.max(0, gap) + 2 * apart, Math.abs(b.lo - a.lo), Math.abs(index - at)];
      if (!bestKey || ahead(key, bestKey)) {
        best = control;
        bestKey = key;
      }
    });
    return best;
  }

  // The control nearest a rectangle: the least gap, then one in its row or
  // column, then the nearest centre.
  function nearest(was, controls) {
    let best = null;
    let bestKey = null;
    controls.forEach(function (control) {
      const r = shownRect(control);
      const across = Math.max(0, r.left - was.right, was.left - r.right);
      const along = Math.max(0, r.top - was.bottom, was.top - r.bottom);
      // In line: sharing at least half the smaller one's height, or width.
      const shares = function (lo, hi, wasLo, wasHi) {
        return Math.min(hi, wasHi) - Math.max(lo, wasLo) >= Math.min(hi - lo, wasHi - wasLo) / 2;
      };
      const inLine = shares(r.top, r.bottom, was.top, was.bottom) || shares(r.left, r.right, was.left, was.right);
      const key = [Math.hypot(across, along), inLine ? 0 : 1, Math.hypot((r.left + r.right - was.left - was.right) / 2, (r.top + r.bottom - was.top - was.bottom) / 2)];
      if (!bestKey || ahead(key, bestKey)) {
        best = control;
        bestKey = key;
      }
    });
    return best;
  }

  function move(direction) {
    const buttons = visibleButtons();
    if (!buttons.length) return;
    const from = document.activeElement && buttons.includes(document.activeElement) ? document.activeElement : null;
    if (!from) {
      buttons[0].focus();
      return;
    }
    // The focus scrolls a control into view only later: the arrow goes
    // from where the framed control shows, and the next one finds the
    // control it chose in view.
    if (scrolledAway(from)) from.scrollIntoView({ block: "nearest", inline: "nearest" });
    let best = target(from, direction, buttons);
    // A grid keeps the arrows for its cells: at its edge, with no control
    // that way, the arrow goes to the control nearest its cell.
    if (!best && from.qvxCellRect)
      best = nearest(
        from.qvxCellRect(),
        buttons.filter(function (control) {
          return control !== from;
        })
      );
    if (best) {
      if (partlyShown(best) || scrolledAway(best)) best.scrollIntoView({ block: "nearest", inline: "nearest" });
      best.focus();
      sound("click");
    }
  }

  // The frame stays on a control that can act: when a change of the page
  // takes the focus from the screen's controls (a button turned off, the
  // controls built anew, a copy that borrowed the focus), the control framed
  // last takes it back when it can still act, else the control nearest to
  // where that one is now (or was, when it is gone).
  let framedAt = null;
  document.addEventListener("focusin", function (event) {
    if (current !== "playing" && $(current) && $(current).contains(event.target) && visibleButtons().includes(event.target))
      framedAt = { screen: current, element: event.target, rect: event.target.getBoundingClientRect() };
  });
  function keepFrame() {
    if (window.qvxStart.still || !framedAt || framedAt.screen !== current) return;
    const controls = visibleButtons();
    if (!controls.length || controls.includes(document.activeElement)) return;
    const element = framedAt.element;
    if (controls.includes(element)) {
      element.focus();
      return;
    }
    const there = element.isConnected && element.getClientRects().length > 0;
    nearest(there ? element.getBoundingClientRect() : framedAt.rect, controls).focus();
  }
  let frameCheck = false;
  new MutationObserver(function () {
    if (frameCheck) return;
    frameCheck = true;
    setTimeout(function () {
      frameCheck = false;
      if (!frameReturn()) keepFrame();
    }, 0);
  }).observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ["disabled", "hidden"] });

  // A press of the mouse where no control takes the focus (an empty part of
  // the page, a text, a button that can't act) leaves the frame where it
  // was; a press in the report's log still selects its text.
  document.addEventListener(
    "mousedown",
    function () {
      const was = document.activeElement;
      if (current === "playing" || !visibleButtons().includes(was)) return;
      setTimeout(function () {
        const now = document.activeElement;
        if ((!now || now === document.body) && visibleButtons().includes(was)) was.focus({ preventScroll: true });
      }, 0);
    },
    true
  );

  // The title's way out: Escape, back or its Quit asks first; staying
  // frames what was framed.
  function askQuit() {
    show("quit");
  }

  function back() {
    if (current === "pause") $("pause-resume").click();
    else if (current === "title") askQuit();
    else if (current === "quit") $("quit-no").click();
    else if (current === "ask" || current === "confirm") $(current === "ask" ? "ask-back" : "confirm-no").click();
    else if (current === "won") $("won-levels").click();
    else if ($(current)) {
      const button = $(current).querySelector("button.back");
      if (button) button.click();
    }
  }

  // Whether a text field keeps an arrow for its caret: while the caret can
  // move that way (left and right within the text, up and down between a
  // box's lines). At the text's edge the arrow moves the focus on, as at
  // the grid's edge.
  function caretTakes(field, name) {
    const start = field.selectionStart;
    const end = field.selectionEnd;
    const text = field.value;
    if (start === null || end === null) return false;
    if (name === "ArrowLeft") return start > 0 || start !== end;
    if (name === "ArrowRight") return end < text.length || start !== end;
    if (field.tagName !== "TEXTAREA") return false;
    if (name === "ArrowUp") return start > 0 && text.lastIndexOf("\n", start - 1) >= 0;
    if (name === "ArrowDown") return text.indexOf("\n", end) >= 0;
    return false;
  }

  // A slider takes left and right; a text field the arrows its caret can
  // follow. The pad moves no caret: its arrows always move the focus.
  function key(name, fromPad) {
    const active = document.activeElement;
    if (active && active.id === "ed-canvas" && name !== "Escape" && window.qvxEditorKey) {
      // At the grid's edge an arrow moves the focus on.
      if (window.qvxEditorKey(name)) return true;
    }
    if (active && active.type === "range" && (name === "ArrowLeft" || name === "ArrowRight")) {
      if (name === "ArrowLeft") active.stepDown();
      else active.stepUp();
      active.dispatchEvent(new Event("input"));
      active.dispatchEvent(new Event("change"));
      return true;
    }
    // A drop-down's list takes the keys while open; closed, it steps through
    // its choices with left and right.
    if (window.qvxDrop && window.qvxDrop.key(name)) return true;
    if (active && (active.type === "text" || active.type === "password" || active.tagName === "TEXTAREA")) {
      if (!fromPad && caretTakes(active, name)) return false;
      if (name === "Enter") {
        if (active.tagName === "TEXTAREA") return false;
        // The field's own action (signing in, the question's OK), else the
        // screen's primary choice.
        const target = (active.dataset.enter && $(active.dataset.enter)) || $(current).querySelector("button.primary");
        if (target && !target.hidden && !target.disabled) target.click();
        return true;
      }
    }
    if (["Home", "End", "PageUp", "PageDown"].includes(name)) return page(name);
    if (name === "ArrowUp" || name === "ArrowDown" || name === "ArrowLeft" || name === "ArrowRight") move(name);
    else if (name === "Enter" && document.activeElement && document.activeElement.tagName === "BUTTON")
      document.activeElement.click();
    else if (name === "Escape") back();
    return true;
  }

  // The row of rows (the list's controls on the page) that Home, End, Page
  // Up or Page Down goes to from a row at r.
  function pageRow(name, list, rows, r) {
    if (name === "Home") return rows[0];
    if (name === "End") return rows[rows.length - 1];
    const view = viewOf(list);
    const step = view.bottom - view.top - r.height;
    const down = name === "PageDown";
    // The controls of its column that way, nearest first.
    const column = rows
      .filter(function (control) {
        const c = control.getBoundingClientRect();
        return Math.abs(c.left - r.left) < 1 && (down ? c.top > r.top + 0.5 : c.top < r.top - 0.5);
      })
      .sort(function (a, b) {
        return Math.abs(a.getBoundingClientRect().top - r.top) - Math.abs(b.getBoundingClientRect().top - r.top);
      });
    // The farthest within a view's height, at least the next one.
    let to = null;
    column.forEach(function (control) {
      if (!to || Math.abs(control.getBoundingClientRect().top - r.top) <= Math.max(step, 1)) to = control;
    });
    return to;
  }

  // Home and End frame the first and the last control of the list that
  // scrolls the framed one, Page Up and Page Down the control a view's
  // height before or after it in its column; the view follows the frame.
  // Elsewhere they do nothing (a text field keeps them for its caret).
  function page(name) {
    const from = document.activeElement;
    const controls = visibleButtons();
    if (!from || from.tagName !== "BUTTON" || !controls.includes(from)) return false;
    const list = listsAround(from, true)[0];
    if (!list) return false;
    const rows = controls.filter(function (control) {
      return list.contains(control);
    });
    // A list that keeps only the rows near its view finds its own row.
    let to = list.qvxPageTo ? list.qvxPageTo(name, from) : undefined;
    if (to === undefined) to = pageRow(name, list, rows, from.getBoundingClientRect());
    if (to && to !== from) {
      to.scrollIntoView({ block: "nearest", inline: "nearest" });
      to.focus();
      sound("click");
    }
    return true;
  }

  // Whether a control holds text the player may select: a field typed in.
  function holdsText(element) {
    if (!element) return false;
    if (element.tagName === "TEXTAREA") return true;
    return element.tagName === "INPUT" && !["range", "checkbox", "radio", "button", "submit"].includes(element.type);
  }

  document.addEventListener("keydown", function (event) {
    if (["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Enter", "Escape", "Home", "End", "PageUp", "PageDown"].includes(event.key)) {
      if (key(event.key)) event.preventDefault();
    }
    // Select all selects the text of the field typed in, and nothing with
    // a button framed: the page's own texts and the other fields stay as
    // they are.
    const all = (event.ctrlKey || event.metaKey) && !event.altKey && ((event.key || "").toLowerCase() === "a" || event.code === "KeyA");
    if (all && !holdsText(document.activeElement)) event.preventDefault();
  });

  // Every activation, by key, pad, mouse or touch, plays the select sound.
  document.addEventListener(
    "click",
    function (event) {
      if (event.target.closest && event.target.closest("button")) sound("select");
    },
    true
  );

  window.qvxMenu = {
    show: show,
    toTitle: toTitle,
    breakable: breakable,
    status: status,
    clock: clock,
    key: key,
    // The controls the arrows may reach on the screen shown.
    controls: visibleButtons,
    // The part of a control in view, or null when it is scrolled out of it.
    seenRect: function (element) {
      return scrolledAway(element) ? null : shownRect(element);
    },
    current: function () {
      return current;
    },
    // Whether the way back waits to frame a row the page is still making.
    returning: function () {
      return returning !== null && returning.screen === current;
    },
    // A message that says where a file of the player's went: told again
    // under the title until a level starts after the title showed it.
    keepFileNote: function (text) {
      keptFiles = keptFiles.filter(function (f) {
        return f !== text;
      });
      keptFiles.push(text);
      if (keptFiles.length > 3) keptFiles.shift();
      showStatus();
    },
    // The line under the title of the community runs of this session.
    setRuns: function (text) {
      if (text === runs) return;
      runs = text;
      showStatus();
    },
    started: started,
    away: away,
    askResume: askResume,
    askSays: askSays,
    // Keeps a band of this many pixels free at the bottom of the title, for
    // a toast that finds no free place (0: none).
    keepRoom: function (pixels) {
      if (pixels === room) return;
      room = pixels;
      fitTitle();
    },
    onLeft: null,
  };

  document.addEventListener("DOMContentLoaded", function () {
    $("ask-continue").addEventListener("click", function () {
      asking.resume();
    });
    $("ask-over").addEventListener("click", function () {
      asking.over();
    });
    $("ask-kept").addEventListener("click", function () {
      if (asking.kept) asking.kept();
    });
    $("ask-back").addEventListener("click", function () {
      asking.back();
    });
    $("quit-yes").addEventListener("click", function () {
      qvxCall("app.quit");
    });
    $("quit-no").addEventListener("click", backToTitle);
    $("go-quit").addEventListener("click", askQuit);
    $("pause-resume").addEventListener("click", function () {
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
    // A click of the pointer, not of Enter or Space: the map's hints say so.
    $("pause-map").addEventListener("click", function (event) {
      qvxCall("map", { pointer: event.detail > 0 });
    });
    $("pause-quit").addEventListener("click", function () {
      qvxCall("quit").then(function (reply) {
        qvxSend("music", { name: "title" });
        leave(reply);
      });
    });
    $("won-levels").addEventListener("click", function () {
      qvxCall("quit").then(leave);
    });
    $("won-again").addEventListener("click", function () {
      const again = playing.again;
      qvxCall("quit").then(function () {
        if (again) again();
      });
    });
    if (window.qvxStart.still) document.documentElement.classList.add("still");
    // The state decides the screen, also after a reload.
    qvxCall("state")
      .then(function (state) {
        // 0 the title; 3 paused and 4 won keep their screens (their numbers
        // come with the next event); the others run with the view hidden.
        if (state.state === 0) toTitle();
        else if (state.state === 5) current = "playing";
        else if (state.state === 3) {
          qvxCall("settings.get").then(function (settings) {
            restartConfirm = settings.restartConfirm;
          });
          show("pause");
        } else if (state.state === 4) {
          show("won");
          fitWon();
        } else current = "playing";
        qvxSend("log", { text: "ready" });
        document.dispatchEvent(new Event("qvx-ready"));
      })
      .catch(function (error) {
        status(error.message);
      });
  });
})();
