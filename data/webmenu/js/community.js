// The community levels: listings filtered by the tag filter, a level's page
// with its best times and runs, Play (the downloaded file through "play"),
// Watch (the run through "watch") and the runs that wait to be sent.
"use strict";

(function () {
  const menu = window.qvxMenu;
  let page = 0;
  let tags = "";
  let chosen = null;
  let watching = false;
  // A level started from its page, until it is left.
  let playedHere = false;

  function $(id) {
    return document.getElementById(id);
  }
  function note(id, text, good) {
    window.qvxNote(id, text, good);
  }
  function api() {
    return window.qvxApi;
  }
  // Try again stands beside the note that told the failure, and goes once
  // that note gives way to another.
  const retries = {};
  function offerRetry(noteId, buttonId, text) {
    note(noteId, text);
    retries[buttonId] = { note: noteId, text: $(noteId).textContent };
    $(buttonId).hidden = false;
  }
  const retryWatch = new MutationObserver(function () {
    Object.keys(retries).forEach(function (id) {
      if ($(retries[id].note).textContent === retries[id].text) return;
      $(id).hidden = true;
      delete retries[id];
    });
  });

  function tagRow(box, names) {
    box.textContent = "";
    names.forEach(function (name) {
      const tag = document.createElement("span");
      tag.className = "tag";
      tag.textContent = name;
      box.append(tag);
    });
  }

  // A row's place in its list, inside the list's panel.
  function rank(index) {
    const place = document.createElement("span");
    place.className = "rank";
    place.textContent = index + 1 + ".";
    return place;
  }

  // The rows of a list that were left out, in one line; "" for none.
  function leftOut(count, what, why) {
    if (!count) return "";
    return (count === 1 ? "One of the " + what + " was" : count + " of the " + what + " were") + " left out: " + why[count === 1 ? 0 : 1];
  }
  const kNoPlay = ["no play can be like it.", "no play can be like them."];

  function fillList() {
    const list = $("com-list");
    // The row framed (the level whose page the player came back from)
    // stays framed in the rows made anew.
    const active = document.activeElement;
    const framedRow = list.contains(active) && active.dataset.key ? active.dataset.key : null;
    list.textContent = "";
    $("com-filter").textContent = tags ? "Tags: " + tags.split(",").join(", ") : "All tags";
    $("com-prev").disabled = page === 0;
    $("com-next").disabled = true;
    $("com-retry").hidden = true;
    if (!api().configured()) {
      note("com-note", "No level-sharing service is set up for this game, so there are no community levels to show. Your own levels and the built-in ones play as ever.");
      return Promise.resolve();
    }
    note("com-note", "Loading...");
    return api()
      .listLevels(tags, page)
      .then(function (answer) {
        const refused = [
          leftOut(answer.far, "levels", ["the service gave it an id the game can't keep.", "the service gave them ids the game can't keep."]),
          leftOut(answer.noId, "levels", ["the service sent it without an id.", "the service sent them without an id."]),
        ]
          .filter(Boolean)
          .join(" ");
        note("com-note", answer.levels.length ? refused : (noLevels() + " " + refused).trim());
        $("com-next").disabled = !answer.more;
        answer.levels.forEach(function (entry) {
          const item = document.createElement("li");
          const button = document.createElement("button");
          button.className = "item level-row";
          button.dataset.key = "level " + entry.id;
          const name = document.createElement("span");
          name.className = "name";
          name.textContent = entry.name;
          const by = document.createElement("span");
          by.className = "by";
          by.textContent = entry.author;
          button.append(name, by);
          button.addEventListener("click", function () {
            openLevel(entry);
          });
          item.append(button);
          list.append(item);
        });
        const again = Array.from(list.querySelectorAll("button")).find(function (row) {
          return row.dataset.key === framedRow;
        });
        const first = again || list.querySelector("button");
        if (first && !window.qvxStart.still && !menu.returning()) first.focus();
        window.qvxCommunityShown = answer.levels;
      })
      .catch(function (error) {
        // The player may ask again.
        offerRetry("com-note", "com-retry", error.message);
        if (!window.qvxStart.still) $("com-retry").focus();
      });
  }

  // An empty listing: under a tag filter, the tags hide the others.
  function noLevels() {
    if (!tags) return "No levels here.";
    const names = tags.split(",");
    const named = names.length === 1 ? "the tag " + names[0] : "the tags " + names.slice(0, -1).join(", ") + " or " + names[names.length - 1];
    return "No levels here with " + named + ". The tags chosen under Settings hide the levels without them.";
  }

  function showList() {
    menu.show("community");
    return window.qvxTagFilter().then(function (filter) {
      tags = filter;
      return fillList();
    });
  }
  window.qvxShowCommunity = showList;

  function openLevel(entry) {
    chosen = entry;
    $("cl-run").textContent = "";
    $("cl-name").textContent = entry.name;
    $("cl-author").textContent = entry.author;
    tagRow($("cl-tags"), entry.tags);
    $("cl-times").textContent = "";
    $("cl-runs").textContent = "";
    $("cl-retry").hidden = true;
    note("cl-note", "");
    menu.show("community-level");
    return Promise.all([
      api().highscores(entry.id).then(function (answer) {
        answer.times.forEach(function (row, index) {
          const item = document.createElement("li");
          const time = document.createElement("b");
          time.textContent = menu.clock(row.ticks);
          item.append(rank(index), time, " " + row.player + (row.deaths ? " (" + row.deaths + " deaths)" : ""));
          $("cl-times").append(item);
        });
        return leftOut(answer.refused, "best times", kNoPlay);
      }),
      api().runs(entry.id).then(function (answer) {
        answer.runs.forEach(function (row, index) {
          const item = document.createElement("li");
          const watch = document.createElement("button");
          watch.className = "item";
          watch.textContent = "Watch";
          watch.dataset.key = "run " + row.id;
          watch.addEventListener("click", function () {
            watchRun(row.id);
          });
          const what = document.createElement("span");
          what.textContent = row.player + " " + menu.clock(row.ticks);
          item.append(rank(index), watch, what);
          $("cl-runs").append(item);
        });
        return leftOut(answer.refused, "runs", kNoPlay);
      }),
    ])
      .then(function (refused) {
        note("cl-note", refused.filter(Boolean).join(" "));
      })
      .catch(function (error) {
        offerRetry("cl-note", "cl-retry", error.message);
      });
  }
  window.qvxOpenCommunity = openLevel;

  // The level downloaded as bytes, played from its save (fromSave) or
  // afresh; its win page and its pause's Quit come back to its page. A
  // level the game can't start is told there.
  function startLevel(entry, bytes, fromSave) {
    playedHere = true;
    menu.started("Level page", function () {
      startLevel(entry, bytes, false);
    });
    return qvxCall("play", {
      kind: "community",
      id: entry.id,
      name: entry.name,
      author: entry.author,
      plazaroID: entry.plazaroID,
      oneUp: entry.oneUp,
      file: window.qvxBase64(bytes),
      resume: fromSave,
    }).catch(function (error) {
      playedHere = false;
      menu.started("Levels", null);
      if (menu.current() !== "community-level") menu.show("community-level");
      note("cl-note", error.message);
    });
  }

  // Play downloads the level; one with a save asks, as the title's levels
  // do, whether to continue or start over.
  function play() {
    const entry = chosen;
    note("cl-note", "Downloading...");
    return api()
      .levelFile(entry.id)
      .then(function (bytes) {
        // The save resumes only the content downloaded now (a save of other
        // content is dropped, and told).
        return qvxCall("resume.exists", { id: entry.id, name: entry.name, file: window.qvxBase64(bytes) }).then(function (resume) {
          // Its save was of other content, and is gone: said first, and the
          // next Play plays it from its start.
          if (typeof resume === "string") return note("cl-note", resume);
          note("cl-note", "");
          // This computer's play kept beside a save another computer's play
          // replaced is offered too.
          return qvxCall("resume.kept", { id: entry.id }).then(function (kept) {
            if (resume !== true && kept !== true) return startLevel(entry, bytes, false);
            menu.askResume(entry.name, {
              resume: function () {
                startLevel(entry, bytes, true);
              },
              over: function () {
                startLevel(entry, bytes, false);
              },
              kept:
                kept === true
                  ? function () {
                      startLevel(entry, bytes, "kept");
                    }
                  : null,
              noResume: resume !== true,
              back: function () {
                menu.show("community-level");
              },
            });
          });
        });
      })
      .catch(function (error) {
        note("cl-note", error.message);
      });
  }
  window.qvxPlayCommunity = play;

  // A size as the notes give it.
  function bytesText(n) {
    return window.qvxBytesText(n);
  }

  // The level as a new level of the player's, under its name or, when
  // that is taken, the first free one ("Seven 2"); the note says which.
  function keep() {
    const entry = chosen;
    note("cl-note", "Downloading...");
    return api()
      .levelFile(entry.id, function (got, length) {
        note("cl-note", "Downloading: " + bytesText(got) + (length ? " of " + bytesText(length) : "") + ".");
      })
      .then(function (bytes) {
        return qvxCall("mine.import", { name: entry.name, file: window.qvxBase64(bytes), id: entry.id, reset: true });
      })
      .then(function (info) {
        const name = info && typeof info.name === "string" ? info.name : entry.name;
        note("cl-note", "Copied to My levels as \u201c" + name + "\u201d.", true);
        return name;
      })
      .catch(function (error) {
        note("cl-note", window.qvxSentence(error.message));
      });
  }
  window.qvxKeepCommunity = keep;

  function watchRun(run) {
    return qvxCall("watch", { run: run }).then(function (started) {
      watching = started === true;
      // The viewer takes the window: the way back frames Watch again.
      if (watching) menu.away();
      else note("cl-note", "The run cannot be watched now.");
      return watching;
    });
  }
  window.qvxWatchRun = watchRun;

  function waitingRuns() {
    Promise.all([qvxCall("runs.waiting"), qvxCall("runs.list")]).then(function (answers) {
      const count = answers[0];
      if (!count) return window.qvxToast("No runs wait to be sent.");
      // What each waits for, or why it is set aside.
      const told = (Array.isArray(answers[1]) ? answers[1] : [])
        .filter(function (run) {
          return (kOnItsWay.includes(run.state) && run.state !== "sending") || run.state === "aside";
        })
        .map(function (run) {
          return runText(run, true);
        });
      const text =
        (count === 1 ? "One won run waits" : count + " won runs wait") + " to be sent." +
        (told.length ? " " + (told.length > 5 ? told.slice(0, 5).join(" ") + " And " + (told.length - 5) + " more." : told.join(" ")) : "") +
        " Give " + (count === 1 ? "it" : "them") + " up?";
      // Giving them up can't be undone: Cancel is framed.
      window.qvxAskText("Waiting runs", text, null, function () {
        qvxCall("runs.drop").then(function () {
          window.qvxToast("The waiting runs were dropped.");
          showList();
        });
      }, { cancel: true, ok: count === 1 ? "Give it up" : "Give them up" });
    });
  }

  // ---- the community runs the game holds ----
  // Each won run of a community level this session, and those that wait
  // from an earlier one, told on the title and on its level's page: which,
  // and what it waits for. Asked again while one is on its way.
  function runName(run) {
    const listed = (window.qvxCommunityShown || []).find(function (entry) {
      return entry.id === run.id;
    });
    return run.name || (listed && listed.name) || "level " + run.id;
  }
  function runText(run, named) {
    const what = (named ? "Your run of " + runName(run) : "Your run") + " (" + menu.clock(run.ticks) + ")";
    switch (run.state) {
      case "waiting":
        return what + (api().signedIn() ? " waits to be sent." : " waits to be sent: sign in under Account on the title.");
      case "checking":
        return what + " is being checked, then it is sent.";
      case "later":
        return what + " waits to be sent: " + (run.why ? run.why.replace(/[.!]+$/, "") : "the service didn't take it yet") + "; it is tried again in a minute.";
      case "aside":
        return what + " is set aside and not sent: " + run.why.replace(/[.!]+$/, "") + ".";
      case "held":
        return what + " waits to be sent: the service's address is not https, and your account goes only to a safe one.";
      case "sending":
        return what + " is being sent.";
      case "sent":
        return what + " was sent.";
      case "refused":
        return what + " was refused by the service" + (run.why ? ": " + run.why.replace(/[.!]+$/, "") : "") + ".";
      default:
        return what + " was not sent.";
    }
  }
  const kOnItsWay = ["waiting", "checking", "later", "sending"];
  let runsTimer = 0;
  function showRuns() {
    clearTimeout(runsTimer);
    const where = menu.current();
    if (where !== "title" && where !== "community-level") return Promise.resolve();
    return qvxCall("runs.list").then(function (runs) {
      const heldRuns = Array.isArray(runs) ? runs : [];
      const told = heldRuns.map(function (run) {
        return runText(run, true);
      });
      menu.setRuns(told.length > 3 ? told.slice(0, 3).join(" ") + " And " + (told.length - 3) + " more." : told.join(" "));
      const own = chosen && heldRuns.find(function (run) {
        return run.id === chosen.id;
      });
      $("cl-run").textContent = own ? runText(own, false) : "";
      if (heldRuns.some(function (run) { return kOnItsWay.includes(run.state); }))
        runsTimer = setTimeout(showRuns, 2000);
    }, function () {});
  }
  window.qvxShowRuns = showRuns;
  document.addEventListener("qvx-screen", function (event) {
    if (event.detail === "title" || event.detail === "community-level") showRuns();
  });

  // The game has no connection when no service is set up at all: said as
  // the other pages say it.
  const kNoService = "THE GAME HAS NO CONNECTION TO THE COMMUNITY LEVELS.";
  qvxOn("watchFailed", function (event) {
    let why = typeof event.text === "string" && event.text ? "The run could not be shown. " + window.qvxSentence(event.text) : "The run could not be shown.";
    if (event.text === kNoService) why = "No level-sharing service is set up for this game, so the run can't be shown.";
    if (!watching) {
      // A run given at start: the title tells it.
      if (menu.current() !== "title") menu.toTitle();
      menu.status(why);
      return;
    }
    watching = false;
    menu.show(chosen ? "community-level" : "community");
    note(chosen ? "cl-note" : "com-note", why);
  });
  // Back from a level played from its page (its win page's way back, its
  // pause's Quit): the level's page again. Back from a run watched from
  // here or given at start (no screen shows while one plays): the page it
  // was watched from, or the community levels.
  const previous = menu.onLeft;
  menu.onLeft = function () {
    if (previous && previous()) return true;
    if (playedHere && chosen) {
      playedHere = false;
      menu.show("community-level");
      return true;
    }
    playedHere = false;
    if (!watching && !chosen && menu.current() === "playing") {
      showList();
      return true;
    }
    if (watching) {
      watching = false;
      menu.show(chosen ? "community-level" : "community");
      return true;
    }
    return false;
  };
  qvxOn("won", function (event) {
    if (chosen && typeof event.highscore === "string" && event.highscore) window.qvxToast(event.highscore);
  });

  document.addEventListener("DOMContentLoaded", function () {
    ["com-note", "cl-note"].forEach(function (id) {
      retryWatch.observe($(id), { childList: true, characterData: true, subtree: true });
    });
    $("go-community").addEventListener("click", showList);
    $("com-back").addEventListener("click", function () {
      chosen = null;
      menu.toTitle();
    });
    $("com-prev").addEventListener("click", function () {
      if (page > 0) page -= 1;
      fillList();
    });
    $("com-next").addEventListener("click", function () {
      page += 1;
      fillList();
    });
    $("com-runs").addEventListener("click", waitingRuns);
    $("cl-back").addEventListener("click", function () {
      chosen = null;
      showList();
    });
    $("cl-play").addEventListener("click", play);
    $("cl-keep").addEventListener("click", keep);
    $("com-retry").addEventListener("click", fillList);
    $("cl-retry").addEventListener("click", function () {
      if (chosen) openLevel(chosen);
    });
  });
})();
