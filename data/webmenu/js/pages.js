// The title's further pages: settings, account, the issue report, the
// import dialog for level files opened from outside, a text question and the
// toasts of "tell". Every text from outside is set as text, never as markup.
"use strict";

(function () {
  const menu = window.qvxMenu;
  const kTags = ["kids", "easy", "hard", "insane", "tricky", "silly", "arcade", "prank", "unfair", "evil", "rpg", "tiny", "huge", "glitchy"];
  window.qvxTags = kTags;

  function $(id) {
    return document.getElementById(id);
  }
  // The game's reasons are written for its own message boxes, in capitals,
  // or as the protocol's errors, in lower case: they read as a sentence
  // here, a name the player typed in its letters.
  function sentence(text, name) {
    if (/^[a-z]/.test(text)) return text.charAt(0).toUpperCase() + text.slice(1) + (/[.!?]$/.test(text) ? "" : ".");
    if (text !== text.toUpperCase()) return text;
    const lower = text.replace(/[A-Z]/g, function (c) {
      return c.toLowerCase();
    });
    let out = lower.charAt(0).toUpperCase() + lower.slice(1);
    const upper = String(name || "").replace(/[a-z]/g, function (c) {
      return c.toUpperCase();
    });
    const at = upper ? text.indexOf(upper) : -1;
    if (at >= 0) out = out.slice(0, at) + name + out.slice(at + upper.length);
    return out;
  }
  window.qvxSentence = sentence;

  // Every note, toast and line of the title's status in one style: a
  // sentence, its first letter capital, ending with a full stop (or a
  // question, an exclamation or the dots of a wait).
  function told(text) {
    const out = sentence(String(text || "").trim());
    return !out || /[.!?…]$/.test(out) ? out : out + ".";
  }
  window.qvxTold = told;

  function note(id, text, good) {
    $(id).textContent = told(text);
    $(id).classList.toggle("good", !!good);
  }
  window.qvxNote = note;

  // ---- toasts: one at a time, each for a few seconds; those told while the
  // view is hidden wait until it shows again ----
  const toasts = [];
  let toastShowing = false;
  // What a toast must leave readable on the screen shown: its controls in
  // view (one scrolled out of its list is not covered), its headings, the
  // texts that tell the player something (notes, the title's tagline and
  // status) and its panels (the editor's tools, a level's facts).
  function uncovered() {
    const screen = $(menu.current());
    const controls = Array.from(screen.querySelectorAll("button, input, select, textarea, canvas"))
      .filter(function (c) {
        return c.offsetParent !== null;
      })
      .map(menu.seenRect)
      .filter(function (r) {
        return r !== null;
      });
    const texts = Array.from(screen.querySelectorAll(".note, .status p, h1, h2, .tagline"))
      .filter(function (t) {
        return t.offsetParent !== null && t.textContent !== "";
      })
      .map(function (t) {
        return t.getBoundingClientRect();
      });
    // A panel of tools or facts is read whole, its labels with its controls.
    const panels = Array.from(screen.querySelectorAll(".panel"))
      .filter(function (p) {
        return p.offsetParent !== null;
      })
      .map(function (p) {
        return p.getBoundingClientRect();
      });
    return controls.concat(texts, panels);
  }
  // The toast covers nothing of the screen shown: it stays at the bottom
  // when that is free, else goes to the top, else to the free band nearest
  // the bottom. On the title it stays at the bottom, the title keeping a band
  // free there, unless even that leaves something covered; then, as on
  // other screens, the toast goes where it covers least. It finds its place
  // again whenever the title is laid out anew.
  let placing = false;
  // While a toast shows, a change of the screen under it (a frame moved on,
  // a text came) has it find its place again at the next frame.
  const toastWatch = new MutationObserver(function (changes) {
    const box = $("toasts");
    if (changes.some(function (c) { return !box.contains(c.target); })) placeSoon();
  });
  function setToastShowing(on) {
    toastShowing = on;
    if (on) toastWatch.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    else toastWatch.disconnect();
  }
  function placeToasts() {
    if (placing) return;
    placing = true;
    try {
      placeToast();
    } finally {
      placing = false;
      // What the placing itself changed (the title's free band) moves nothing.
      toastWatch.takeRecords();
    }
  }
  function placeToast() {
    const box = $("toasts");
    const toast = box.firstChild;
    box.classList.remove("top");
    box.style.top = "";
    box.style.bottom = "";
    if (toast) toast.style.transform = "";
    if (!toast || menu.current() === "playing" || !$(menu.current())) {
      menu.keepRoom(0);
      return;
    }
    if (menu.current() === "title") menu.keepRoom(0);
    const t = toast.getBoundingClientRect();
    let shown = uncovered();
    // What the toast would cover with its top at top, moved dx across.
    const covered = function (top, dx) {
      return shown.filter(function (r) {
        return Math.min(r.right, t.right + dx) > Math.max(r.left, t.left + dx) && Math.min(r.bottom, top + t.height) > Math.max(r.top, top);
      }).length;
    };
    const boxTop = box.getBoundingClientRect().top;
    const below = t.top;
    // On the title: the bottom, or the band the title keeps free there (from
    // a little above the toast down); only where even that leaves something
    // covered (the smallest window, a long status), the places below.
    if (menu.current() === "title" && covered(below, 0) > 0) {
      menu.keepRoom(Math.ceil(window.innerHeight - below + t.height / 4));
      shown = uncovered();
      if (covered(below, 0) === 0) return;
      menu.keepRoom(0);
      shown = uncovered();
    }
    box.classList.add("top");
    const above = toast.getBoundingClientRect().top;
    box.classList.remove("top");
    // Bottom and top first, then every other place from the bottom up; the
    // middle of the window first, then, where every place there covers
    // something, places to either side, nearest the middle first (the free
    // half of a screen beside a column of tools).
    const places = [below, above];
    for (let y = below - 2; y > above; y -= 2) places.push(y);
    const margin = parseFloat(getComputedStyle(toast).borderLeftWidth) || 8;
    const shifts = [0];
    for (let d = 8; d <= Math.max(t.left - margin, window.innerWidth - margin - t.right); d += 8) {
      if (t.right + d <= window.innerWidth - margin) shifts.push(d);
      if (t.left - d >= margin) shifts.push(-d);
    }
    let best = below;
    let bestShift = 0;
    let fewest = Infinity;
    for (let pass = 0; pass < 2 && fewest > 0; pass += 1) {
      const tried = pass === 0 ? [0] : shifts.slice(1);
      for (let i = 0; i < places.length && fewest > 0; i += 1) {
        for (let j = 0; j < tried.length && fewest > 0; j += 1) {
          const n = covered(places[i], tried[j]);
          if (n < fewest) {
            fewest = n;
            best = places[i];
            bestShift = tried[j];
          }
        }
      }
    }
    if (bestShift) toast.style.transform = "translateX(" + bestShift + "px)";
    if (best === below) return;
    if (best === above) {
      box.classList.add("top");
      return;
    }
    box.style.bottom = "auto";
    box.style.top = best - (t.top - boxTop) + "px";
  }
  let toastTimer = 0;
  // A page check holds the toast shown while it looks at it: its short
  // time may pass on a busy machine before the check has had a frame.
  let toastsHeld = false;
  let toastEndHeld = null;
  function pumpToasts() {
    if (toastShowing || !toasts.length || menu.current() === "playing") return;
    setToastShowing(true);
    const box = document.createElement("div");
    box.className = "toast";
    const text = toasts.shift();
    // A path breaks after its slashes; one that tells where a file of the
    // player's went is told again under the title.
    menu.breakable(box, text);
    if (namesPath(text)) menu.keepFileNote(text);
    $("toasts").append(box);
    placeToasts();
    toastTimer = setTimeout(function end() {
      if (toastsHeld) {
        toastEndHeld = end;
        return;
      }
      box.remove();
      setToastShowing(false);
      placeToasts();
      pumpToasts();
    }, window.qvxStart.check ? 600 : readingTime(text));
  }
  // Long enough to be read: 3.5 s, or 60 ms a character, at most 15 s.
  function readingTime(text) {
    return Math.min(15000, Math.max(3500, text.length * 60));
  }
  // Whether a text names a path of a file (a folder's name after a blank or
  // a bracket, starting with "/").
  function namesPath(text) {
    return /(^|[\s(])\/[^\s\/]+\//.test(text);
  }
  if (window.qvxStart.check)
    window.qvxHoldToasts = function (on) {
      toastsHeld = on;
      const end = toastEndHeld;
      toastEndHeld = null;
      if (!on && end) end();
    };
  // A level that starts while a toast shows hides the page: the toast
  // waits, whole, until the page shows again.
  qvxOn("playing", function () {
    const box = $("toasts").firstChild;
    if (!toastShowing || !box) return;
    clearTimeout(toastTimer);
    toastEndHeld = null;
    toasts.unshift(box.textContent);
    box.remove();
    setToastShowing(false);
  });
  window.qvxToast = function (text) {
    toasts.push(told(String(text).slice(0, 300)));
    pumpToasts();
  };
  window.qvxToastsWaiting = function () {
    return toasts.length + (toastShowing ? 1 : 0);
  };
  qvxOn("tell", function (event) {
    if (typeof event.text === "string") window.qvxToast(event.text);
  });
  document.addEventListener("qvx-screen", function () {
    pumpToasts();
    placeToasts();
  });
  window.addEventListener("resize", placeToasts);
  // The title laid out anew (its rows came, its status changed).
  document.addEventListener("qvx-title-laid", function () {
    if (toastShowing) placeToasts();
  });
  document.addEventListener("click", function () {
    setTimeout(placeToasts, 0);
  });
  // The screen under a toast changed or scrolled: the toast finds its place
  // again at the next frame.
  let placeDue = false;
  function placeSoon() {
    if (!toastShowing || placeDue) return;
    placeDue = true;
    requestAnimationFrame(function () {
      placeDue = false;
      if (toastShowing) placeToasts();
    });
  }
  document.addEventListener("scroll", placeSoon, true);

  // ---- requests that keep the player waiting ----
  // Once a request of the service has kept the player waiting the patience,
  // the note of the screen it was made from says so, with the bytes so far,
  // and the screen offers Stop waiting, which ends its requests (the page
  // then tells "You stopped waiting..."). The note the page had comes back
  // when they end, for the page to tell how they ended.
  function bytesText(n) {
    return n < 1024 ? n + (n === 1 ? " byte" : " bytes") : n < 1048576 ? Math.floor(n / 1024) + " KB" : (n / 1048576).toFixed(1) + " MB";
  }
  window.qvxBytesText = bytesText;
  const waited = {};
  function waitText(requests) {
    if (!requests.some(function (r) { return r.answered; })) return "The level-sharing service hasn't answered yet.";
    const bytes = requests.reduce(function (sum, r) { return sum + r.bytes; }, 0);
    const one = requests.length === 1 && requests[0].length > 0 ? " of " + bytesText(requests[0].length) : "";
    return "The level-sharing service is slow: " + bytesText(bytes) + one + " so far.";
  }
  function stopButton(screen) {
    const id = screen + "-stop";
    let button = $(id);
    if (button) return button;
    const row = $(screen).querySelector("nav");
    if (!row) return null;
    button = document.createElement("button");
    button.className = "item";
    button.id = id;
    const icon = document.createElement("span");
    icon.className = "icon icon-quit";
    button.append(icon, "Stop waiting");
    button.hidden = true;
    button.addEventListener("click", function () {
      (waited[screen] ? waited[screen].requests : []).forEach(function (request) {
        request.stop();
      });
    });
    row.insertBefore(button, row.querySelector(".back"));
    return button;
  }
  function showWaits(requests) {
    const screens = new Set(Object.keys(waited));
    requests.forEach(function (r) {
      if (r.screen && $(r.screen)) screens.add(r.screen);
    });
    screens.forEach(function (screen) {
      const slow = requests.filter(function (r) {
        return r.screen === screen && r.slow;
      });
      const noteBox = $(screen).querySelector(".note");
      const button = stopButton(screen);
      const was = waited[screen];
      if (!slow.length) {
        if (!was) return;
        delete waited[screen];
        if (noteBox && noteBox.textContent === was.text) {
          noteBox.textContent = was.before;
          noteBox.classList.toggle("good", was.good);
        }
        if (button) button.hidden = true;
        return;
      }
      const text = waitText(slow);
      if (!was && noteBox) waited[screen] = { before: noteBox.textContent, good: noteBox.classList.contains("good") };
      const entry = waited[screen] || { before: "", good: false };
      entry.text = text;
      entry.requests = slow;
      waited[screen] = entry;
      if (noteBox) note(noteBox.id, text);
      if (button) button.hidden = false;
    });
  }
  // A heading around a level's name, [before, name, after]: the name alone
  // gives way to an ellipsis when the line is too short.
  function named(element, title) {
    element.textContent = "";
    element.classList.toggle("named", Array.isArray(title));
    if (!Array.isArray(title)) {
      element.textContent = title;
      return;
    }
    title.forEach(function (text, i) {
      const part = document.createElement("span");
      part.textContent = text;
      if (i === 1) part.className = "cut";
      element.append(part);
    });
  }

  window.qvxNamed = named;

  // ---- a question with a text answer ----
  let askDone = null;
  let askFrom = "title";
  let askCheck = null;
  let checking = 0;
  // An answer offered selected (options.selected), so that typing replaces
  // it, stays selected until the player acts on the field: the page engine,
  // when busy, may put the caret at the end some time after the focus.
  let holdSelected = false;
  function letGoSelected() {
    holdSelected = false;
  }
  document.addEventListener("selectionchange", function () {
    if (!holdSelected) return;
    const field = $("at-input");
    if (menu.current() !== "ask-text" || document.activeElement !== field) {
      holdSelected = false;
      return;
    }
    if (field.selectionStart !== 0 || field.selectionEnd !== field.value.length) field.select();
  });
  // title: a text, or [before, level name, after]. options.cancel: Cancel
  // is the primary choice and takes the focus, so Enter does nothing rash
  // and OK wears no primary fill. options.check(answer): a
  // promise of what the game says of the answer ("" when it may be used);
  // once a note shows, it follows every edit of the answer.
  // options.selected: the answer offered is selected. options.ok: the
  // answer's button says what it does ("Trash", "Replace"), else "OK".
  window.qvxAskText = function (title, text, value, done, options) {
    askFrom = menu.current();
    askDone = done;
    askCheck = (options && options.check) || null;
    checking += 1;
    named($("at-title"), title);
    $("at-text").textContent = text;
    $("at-input").value = value || "";
    $("at-input").hidden = value === null;
    note("at-note", "");
    $("at-ok-label").textContent = (options && options.ok) || "OK";
    const careful = !!(options && options.cancel);
    $("at-ok").classList.toggle("primary", !careful);
    $("at-cancel").classList.toggle("primary", careful);
    menu.show("ask-text");
    holdSelected = false;
    if (value !== null) $("at-input").focus();
    if (value !== null && options && options.selected) {
      holdSelected = true;
      $("at-input").select();
    }
  };
  function askBack() {
    menu.show(askFrom);
  }
  // The note says what is true of the answer as it is now.
  function recheck() {
    if (!askCheck || !$("at-note").textContent) return;
    const asked = (checking += 1);
    askCheck($("at-input").value).then(
      function (refusal) {
        if (asked !== checking) return;
        if (typeof refusal === "string" && refusal) note("at-note", refusal);
        else note("at-note", "This name can be used.", true);
      },
      function () {}
    );
  }
  window.qvxAskBack = askBack;

  // ---- settings ----
  let filter = [];
  let lastSample = 0;
  // The settings page shows s: the volumes, the switches and the tags (the
  // tag buttons are made once and keep the focus when shown again).
  function showSettings(s) {
    $("set-sound").value = s.sound;
    $("set-music").value = s.music;
    $("set-sound-value").textContent = Math.round(s.sound * 100) + "%";
    $("set-music-value").textContent = Math.round(s.music * 100) + "%";
    $("set-flashes").setAttribute("aria-pressed", String(!!s.noFlashes));
    $("set-restart").setAttribute("aria-pressed", String(!!s.restartConfirm));
    $("set-fullscreen").setAttribute("aria-pressed", String(!!s.fullscreen));
    filter = String(s.tagFilter || "")
      .split(",")
      .filter(function (t) { return kTags.includes(t); });
    const box = $("set-tags");
    if (box.children.length !== kTags.length) {
      box.textContent = "";
      kTags.forEach(function (tag) {
        const button = document.createElement("button");
        button.className = "tag";
        button.textContent = tag;
        button.dataset.tag = tag;
        button.addEventListener("click", function () {
          const on = !filter.includes(tag);
          filter = kTags.filter(function (t) { return t === tag ? on : filter.includes(t); });
          button.setAttribute("aria-pressed", String(on));
          qvxCall("settings.set", { tagFilter: filter.join(",") });
        });
        box.append(button);
      });
    }
    Array.from(box.children).forEach(function (button) {
      button.setAttribute("aria-pressed", String(filter.includes(button.dataset.tag)));
    });
  }
  function fillSettings() {
    return qvxCall("settings.get").then(showSettings);
  }
  // The game's own settings screens ("Keys and pad") hand the page back with
  // the settings as they are now.
  qvxOn("settings", function (event) {
    if (event.settings) showSettings(event.settings);
  });
  window.qvxTagFilter = function () {
    return qvxCall("settings.get").then(function (s) {
      return String(s.tagFilter || "");
    });
  };
  function slider(id, member) {
    $(id).addEventListener("input", function () {
      const value = Number($(id).value);
      $(id + "-value").textContent = Math.round(value * 100) + "%";
      const args = {};
      args[member] = value.toFixed(2);
      qvxCall("settings.set", args);
      const now = Date.now();
      if (member === "sound" && now - lastSample > 150) {
        lastSample = now;
        qvxSend("sound", { name: "click" });
      }
    });
  }
  function toggle(id, member) {
    $(id).addEventListener("click", function () {
      const on = $(id).getAttribute("aria-pressed") !== "true";
      $(id).setAttribute("aria-pressed", String(on));
      const args = {};
      args[member] = on;
      qvxCall("settings.set", args);
    });
  }

  // ---- account ----
  function fillAccount() {
    note("acc-note", "");
    $("acc-password").value = "";
    const api = window.qvxApi;
    const on = api.signedIn();
    $("acc-form").hidden = on || !api.configured();
    $("acc-in").hidden = on || !api.configured();
    $("acc-out").hidden = !on;
    if (!api.configured()) $("acc-state").textContent = "No level-sharing service is set up for this game, so there is no account to sign in to. Your progress is kept on this computer.";
    else $("acc-state").textContent = on ? "Signed in as " + api.user() + "." : "Sign in to publish levels and send runs.";
  }

  // ---- issue report ----
  // The last whole lines of a log, at most limit characters (the last line
  // whole even when longer), without the closing newline.
  function logExcerpt(text, limit) {
    const lines = text.replace(/\n+$/, "").split("\n");
    let excerpt = lines.pop();
    while (lines.length && excerpt.length + 1 + lines[lines.length - 1].length <= limit) excerpt = lines.pop() + "\n" + excerpt;
    return excerpt;
  }
  window.qvxLogExcerpt = logExcerpt;
  let report = null;
  // The picture attached is the game's own last frame (the level shot taken
  // when a level paused or was won), never the page.
  // A report's key: the service keeps one report for it, however often a
  // lost answer makes the player send it again.
  function reportKey() {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, function (b) {
      return (b < 16 ? "0" : "") + b.toString(16);
    }).join("");
  }
  function fillIssue() {
    report = { text: "", info: null, log: "", screen: "", key: reportKey(), sending: false, sent: null };
    note("is-note", api().configured() ? "" : "No level-sharing service is set up to send the report to: copy it instead.");
    $("is-send").hidden = !api().configured();
    $("is-text").value = "";
    $("is-log").textContent = "";
    $("issue").removeAttribute("data-ready");
    // The game's frame shows only once there is one.
    const canvas = $("is-level");
    canvas.getContext("2d").clearRect(0, 0, canvas.width, canvas.height);
    $("is-figure").hidden = true;
    const steps = [
      qvxCall("info").then(function (info) {
        report.info = info;
        $("is-info").textContent = "Linux " + info.version + ", game " + info.release;
      }),
      qvxCall("issue.level").then(function (shot) {
        if (!shot || typeof shot.pixels !== "string") return;
        const bytes = window.qvxUnbase64(shot.pixels);
        if (bytes.length !== shot.width * shot.height * 4) return;
        canvas.width = shot.width;
        canvas.height = shot.height;
        canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer), shot.width, shot.height), 0, 0);
        $("is-figure").hidden = false;
        return new Promise(function (done) {
          canvas.toBlob(done, "image/png");
        }).then(function (blob) {
          return blob ? blob.arrayBuffer() : null;
        }).then(function (png) {
          if (png) report.screen = window.qvxBase64(new Uint8Array(png));
        });
      }),
      qvxCall("issue.log").then(function (log) {
        if (typeof log !== "string") return;
        const text = new TextDecoder().decode(window.qvxUnbase64(log));
        report.log = text;
        const shown = $("is-log");
        shown.textContent = logExcerpt(text, 1200);
        shown.scrollTop = shown.scrollHeight;
      }),
    ];
    return Promise.all(steps)
      .catch(function (error) {
        note("is-note", error.message);
      })
      .then(function () {
        $("is-log").scrollTop = $("is-log").scrollHeight;
        $("issue").setAttribute("data-ready", "true");
      });
  }
  function reportText() {
    const info = report.info || {};
    return "Report: " + $("is-text").value + "\nSystem: " + info.platform + " " + info.version + "\nGame: " + info.release + "\n\n" + report.log;
  }
  window.qvxIssueReport = function () {
    return report;
  };

  function api() {
    return window.qvxApi;
  }

  // ---- the import dialog ----
  const kCheck = {
    1: "The file's name cannot be a level's name: rename the file, then open it again.",
    2: "This is not a level file the game can read.",
    3: "This level comes from another version of the game and cannot be imported.",
    4: "This level is open in the editor: close the editor first.",
    6: "There is no such file: it may have been moved or deleted.",
    7: "The level it replaces changed since you were asked: you are asked again.",
    8: "Another level of that name stands where it would go: nothing was imported.",
  };
  let opening = false;
  // Why the file can't be imported: a name refused says why and what to do.
  let openedWhy = "";
  function checkText(code) {
    if (code === 1 && openedWhy) return "The file's name cannot be a level's name: " + openedWhy + ". Rename the file, then open it again.";
    return kCheck[code] || "";
  }
  function nudgeOpened() {
    if (opening) return;
    qvxCall("opened.next").then(function (next) {
      if (!next) return;
      opening = true;
      showOpened(next);
    });
  }
  function showOpened(next) {
    {
      $("op-file").textContent = next.file;
      $("op-name").textContent = next.name;
      $("op-existing").textContent = next.existing ? "It replaces your level " + next.existing + "." : "";
      $("op-title").textContent = next.check === 0 ? "Import a level?" : "This file can't be imported";
      openedWhy = typeof next.why === "string" ? next.why : "";
      $("op-check").textContent = checkText(next.check);
      $("op-take").hidden = next.check !== 0;
      // An import that replaces a level of the player's can't be undone:
      // Cancel is framed.
      $("op-take").classList.toggle("primary", !next.existing);
      $("op-cancel").classList.toggle("primary", !!next.existing);
      // A file that can't be imported leaves nothing to cancel.
      $("op-cancel-label").textContent = next.check === 0 ? "Cancel" : "OK";
      menu.show("opened");
    }
  }
  window.qvxShowOpened = showOpened;
  // An import the game refuses, by its code or its error, is told as not
  // imported.
  function takeOpened(add) {
    const name = $("op-name").textContent;
    qvxCall("opened.take", { add: add }).then(
      function (code) {
        opening = false;
        if (add && code === 0) window.qvxToast("Imported " + name + " into My levels.");
        else if (add) window.qvxToast("The level was not imported: " + (checkText(code) || "the game could not take it."));
        menu.toTitle();
        nudgeOpened();
      },
      function (error) {
        opening = false;
        window.qvxToast("The level was not imported: " + error.message + ".");
        menu.toTitle();
        nudgeOpened();
      }
    );
  }
  qvxOn("opened", nudgeOpened);
  window.qvxNudgeOpened = nudgeOpened;

  document.addEventListener("DOMContentLoaded", function () {
    $("go-settings").addEventListener("click", function () {
      fillSettings().then(function () {
        menu.show("settings");
      });
    });
    $("go-account").addEventListener("click", function () {
      fillAccount();
      menu.show("account");
    });
    // Shown once its buttons are set, so that the focus lands on one that
    // stays.
    $("go-issue").addEventListener("click", function () {
      fillIssue();
      menu.show("issue");
    });
    ["set-back", "acc-back", "is-back"].forEach(function (id) {
      $(id).addEventListener("click", menu.toTitle);
    });
    slider("set-sound", "sound");
    slider("set-music", "music");
    toggle("set-flashes", "noFlashes");
    toggle("set-restart", "restartConfirm");
    toggle("set-fullscreen", "fullscreen");
    $("set-controls").addEventListener("click", function () {
      qvxCall("controls");
    });
    $("acc-in").addEventListener("click", function () {
      const name = $("acc-name").value.trim();
      const password = $("acc-password").value;
      if (!name || !password) return note("acc-note", "Enter your name and password.");
      note("acc-note", "Signing in...");
      api()
        .signIn(name, password)
        .then(function () {
          fillAccount();
          note("acc-note", "Signed in.", true);
          // What comes next is back to the title, to play or publish.
          if (menu.current() === "account" && !window.qvxStart.still) $("acc-back").focus();
        })
        .catch(function (error) {
          note("acc-note", error.message);
        });
      $("acc-password").value = "";
    });
    $("acc-out").addEventListener("click", function () {
      api().signOut().then(function () {
        fillAccount();
        note("acc-note", "Signed out.", true);
        // The name to sign in again.
        if (menu.current() === "account" && !window.qvxStart.still && !$("acc-form").hidden) $("acc-name").focus();
      });
    });
    // Send sends a report once: not again while it is on its way, nor once
    // the service took it, unless its words changed (a new report).
    $("is-send").addEventListener("click", function () {
      const text = $("is-text").value.slice(0, 4000);
      if (report.sending) return;
      if (report.sent !== null && report.sent === text) return note("is-note", "This report was sent already.", true);
      if (report.sent !== null) report.key = reportKey();
      report.sending = true;
      note("is-note", "Sending...");
      api()
        .report({ text: text, info: report.info, log: report.log, screen: report.screen, key: report.key })
        .then(function () {
          report.sent = text;
          note("is-note", "Thank you: the report was sent.", true);
        })
        .catch(function (error) {
          note("is-note", error.message);
        })
        .finally(function () {
          report.sending = false;
        });
    });
    $("is-copy").addEventListener("click", function () {
      const area = document.createElement("textarea");
      area.value = reportText();
      document.body.append(area);
      area.select();
      const copied = document.execCommand("copy");
      area.remove();
      note("is-note", copied ? "The report is on the clipboard." : "The report could not be copied.", copied);
    });
    $("at-cancel").addEventListener("click", askBack);
    $("at-input").addEventListener("input", recheck);
    ["keydown", "pointerdown", "mousedown", "input", "compositionstart", "blur"].forEach(function (kind) {
      $("at-input").addEventListener(kind, letGoSelected);
    });
    $("at-ok").addEventListener("click", function () {
      if (askDone) askDone($("at-input").value);
    });
    $("op-take").addEventListener("click", function () {
      takeOpened(true);
    });
    $("op-cancel").addEventListener("click", function () {
      takeOpened(false);
    });
    qvxCall("session.get").then(function (session) {
      api().restore(session);
    });
    api().onWait(showWaits);
  });
  document.addEventListener("qvx-ready", nudgeOpened);
})();
