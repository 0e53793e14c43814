// The player's own levels: the list with each level's state, and one
// level's page with test, edit, rename, upgrade, publish, withdraw, the
// publishing status, re-downloading a published level and the trash.
"use strict";

(function () {
  const menu = window.qvxMenu;
  let level = null;
  // A test play started from the level's page, until it is left.
  let testing = false;

  function $(id) {
    return document.getElementById(id);
  }
  function note(id, text, good) {
    window.qvxNote(id, text, good);
  }
  function api() {
    return window.qvxApi;
  }

  const kStates = ["Not tested yet", "Tested: ready to publish", "Sent for publishing", "Published"];
  function stateText(info) {
    let text = kStates[info.state] || "";
    // Tested is what the game's check says of the test now.
    if (info.state === 0 && info.testChecking) text = "Its test is being checked";
    else if (info.state === 0 && info.testWhy) text = "Not tested: its test doesn't count (" + info.testWhy + ")";
    if (info.state < 2 && info.uploadStatus === "pending") text = "Sent for publishing (an older version)";
    if (info.liveStatus === "withdrawn") text += "; withdrawn";
    if (info.reason) text += "; " + info.reason;
    return text;
  }

  // A level whose file is taken whole; the others are told by their
  // file's state.
  function whole(info) {
    return !info.fileState || info.fileState === "whole";
  }
  const kFileStates = { gone: "gone", large: "too large to read", damaged: "can't be read whole" };
  function metaText(info) {
    // A row of the list's second step, not come yet.
    if (info.coming) return "";
    if (info.fileState === "damaged" && info.size === 0) return "empty: it may still be arriving";
    if (!whole(info)) return kFileStates[info.fileState] || "can't be read";
    return (
      (String(info.physics) === "1" ? "old format, " : "") +
      (info.tested ? "tested" : info.testChecking ? "test being checked" : "not tested") +
      (info.state === 3 ? ", published" : "") +
      (info.other ? ", another level beside it" : "")
    );
  }
  function megabytes(size) {
    return (size / 1048576).toFixed(size < 10485760 ? 1 : 0) + " MB";
  }
  // The largest level file the game reads.
  const kLargestLevel = 16777216;
  function byteCount(size) {
    return String(size).replace(/\B(?=(\d{3})+$)/g, ",") + " bytes";
  }
  // What the level's page says of a file that is not taken; a size that
  // rounds to the limit is told in bytes, as the limit is then.
  function fileText(info) {
    if (info.fileState === "gone") return "This level is gone: its file was removed or renamed outside the game.";
    if (info.fileState === "large") {
      const close = megabytes(info.size) === megabytes(kLargestLevel);
      const size = close ? byteCount(info.size) : megabytes(info.size);
      const limit = close ? byteCount(kLargestLevel) : "16 MB";
      return "This level's file is " + size + ", larger than a level can be (" + limit + "): it is not read, so it can't be played or edited.";
    }
    if (info.size === 0)
      return "This level's file is empty: it may still be arriving (a program that keeps your files in step may be filling it), so it can't be played or edited yet.";
    return "This level's file can't be read whole (it is cut short or damaged), so it can't be played or edited.";
  }

  window.qvxLevelFileText = fileText;

  // ---- the list ----
  // A folder may hold thousands of levels: the list keeps on the page only
  // the rows in and near its view (and the framed one), with room of the
  // others' height between them, so that it shows at once and scrolls as
  // the whole list would. Rows are made as they come near the view.
  const kNear = 20;
  // The levels' rows in the list's order; each row's height once drawn
  // (0: not drawn yet) and that of the first one drawn, for the others.
  let listed = [];
  let heights = [];
  let usual = 0;
  // Where each row begins (and the list's content ends), from heights.
  let tops = null;
  // Each level's place in the list, by name.
  let places = new Map();
  // The rows on the page, by level name, and the places they are at (as
  // one text); the row to keep there whatever is in view (the level whose
  // page the player comes back from).
  const made = new Map();
  let onPage = "";
  let wanted = null;
  // Set when the rows' data or heights changed since they were put on the
  // page.
  let changedRows = false;

  function setRow(item, info) {
    item.qvxInfo = info;
    const button = item.firstChild;
    button.firstChild.textContent = info.name;
    const meta = button.lastChild;
    meta.className = "meta" + (info.tested && whole(info) ? " tested" : "");
    meta.textContent = metaText(info);
  }
  function makeRow(info) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.className = "item level-row";
    const name = document.createElement("span");
    name.className = "name";
    button.append(name, document.createElement("span"));
    item.append(button);
    setRow(item, info);
    return item;
  }
  function room(height) {
    const item = document.createElement("li");
    item.className = "room";
    item.setAttribute("aria-hidden", "true");
    item.style.height = height + "px";
    return item;
  }

  function gapOf(list) {
    return parseFloat(getComputedStyle(list).rowGap) || 0;
  }
  function rowTops(gap) {
    if (tops) return tops;
    tops = new Float64Array(listed.length + 1);
    for (let i = 0; i < listed.length; i += 1) tops[i + 1] = tops[i] + (heights[i] || usual) + gap;
    return tops;
  }
  // The row at y (from the top of the list's content), within the list.
  function rowAt(at, y) {
    let lo = 0;
    let hi = listed.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (at[mid] <= y) lo = mid;
      else hi = mid - 1;
    }
    return Math.max(0, lo);
  }
  function indexOfName(name) {
    const index = places.get(name);
    return index === undefined ? -1 : index;
  }

  // The row the view holds on to while rooms change: the framed row when
  // in view, else the first row in view; with its place in the view.
  function anchorOf(list) {
    const view = list.getBoundingClientRect();
    const inView = function (item) {
      const r = item.getBoundingClientRect();
      return r.bottom > view.top && r.top < view.bottom;
    };
    const active = document.activeElement;
    let item = active && list.contains(active) && active.parentElement.qvxInfo ? active.parentElement : null;
    if (item && !inView(item)) item = null;
    if (!item) item = Array.from(list.children).find(function (child) {
      return child.qvxInfo && inView(child);
    });
    return item ? { item: item, offset: item.getBoundingClientRect().top - view.top } : null;
  }

  // Puts on the page the rows near the view, the framed row, the wanted
  // one and extra (a name), with room for the others; measures the rows
  // drawn and, where one's height turns out other than thought, makes the
  // rooms anew with the view held where it was.
  function render(extra) {
    const list = $("mine-list");
    const count = listed.length;
    if (!count) return;
    const shown = list.offsetParent !== null;
    const gap = gapOf(list);
    const pad = parseFloat(getComputedStyle(list).paddingTop) || 0;
    for (let pass = 0; pass < 3; pass += 1) {
      const at = rowTops(gap);
      const viewTop = list.scrollTop - pad;
      const keep = new Set();
      const from = Math.max(0, rowAt(at, viewTop) - kNear);
      const to = Math.min(count, rowAt(at, viewTop + list.clientHeight) + 1 + kNear);
      for (let i = from; i < to; i += 1) keep.add(i);
      const active = document.activeElement;
      if (active && list.contains(active) && active.parentElement.qvxInfo) {
        const framed = indexOfName(active.parentElement.qvxInfo.name);
        if (framed >= 0) keep.add(framed);
      }
      for (const name of [wanted, extra]) {
        const index = name === null || name === undefined ? -1 : indexOfName(name);
        if (index >= 0) keep.add(index);
      }
      const order = Array.from(keep).sort(function (a, b) {
        return a - b;
      });
      const key = order.join(",");
      if (key === onPage && pass === 0 && made.size && !changedRows) return;
      const anchor = shown ? anchorOf(list) : null;
      // The page's children as they should be: rooms between rows. Rows
      // that stay are not moved, so that the framed one keeps the focus.
      const items = [];
      const names = new Set();
      let next = 0;
      order.forEach(function (i) {
        if (i > next) items.push(room(at[i] - at[next] - gap));
        const info = listed[i];
        names.add(info.name);
        let item = made.get(info.name);
        if (!item) {
          item = makeRow(info);
          made.set(info.name, item);
        } else if (item.qvxInfo !== info) {
          setRow(item, info);
        }
        items.push(item);
        next = i + 1;
      });
      if (next < count) items.push(room(at[count] - at[next] - gap));
      for (const [name, item] of made)
        if (!names.has(name)) {
          item.remove();
          made.delete(name);
        }
      Array.from(list.children).forEach(function (child) {
        if (!child.qvxInfo) child.remove();
      });
      let cursor = list.firstChild;
      items.forEach(function (item) {
        if (item === cursor) cursor = cursor.nextSibling;
        else list.insertBefore(item, cursor);
      });
      onPage = key;
      changedRows = false;
      if (!shown) return;
      // The rooms were made with these heights (none known: all 0).
      const thought = usual;
      let changed = false;
      order.forEach(function (i) {
        const height = made.get(listed[i].name).offsetHeight;
        if (height !== (heights[i] || thought)) changed = true;
        heights[i] = height;
      });
      if (!usual) usual = heights[order[0]];
      if (changed) tops = null;
      if (anchor && anchor.item.isConnected) {
        const moved = anchor.item.getBoundingClientRect().top - list.getBoundingClientRect().top - anchor.offset;
        if (Math.abs(moved) > 0.5) list.scrollTop += moved;
      }
      if (!changed) return;
      changedRows = true;
    }
  }
  // Home, End, Page Up and Page Down in a list not wholly on the page: the
  // row they go to, put on the page (the whole list is the menu's).
  function pageTo(name, from) {
    const list = $("mine-list");
    if (made.size >= listed.length) return undefined;
    const count = listed.length;
    const at = rowTops(gapOf(list));
    const here = from.parentElement && from.parentElement.qvxInfo ? indexOfName(from.parentElement.qvxInfo.name) : -1;
    let index = 0;
    if (name === "End") index = count - 1;
    else if (name === "PageUp" || name === "PageDown") {
      if (here < 0) return undefined;
      const down = name === "PageDown";
      const step = Math.max(list.clientHeight - from.getBoundingClientRect().height, 1);
      // The farthest within a view's height, at least the next one.
      index = Math.min(count - 1, Math.max(0, here + (down ? 1 : -1)));
      for (let i = index; i >= 0 && i < count && Math.abs(at[i] - at[here]) <= step; i += down ? 1 : -1) index = i;
    }
    render(listed[index].name);
    const item = made.get(listed[index].name);
    return item ? item.firstChild : null;
  }

  // The list in two steps, so that it shows at once however many levels
  // there are: every level's name with the rows of the first ones (those a
  // view at the list's top puts on the page), then the other rows, a few at
  // a time, those on the page first (in and near the view, the framed one),
  // so that a row scrolled or stepped to comes at once. Settles once the
  // first step is on the page.
  const kFirstRows = 2 * kNear;
  // About how long one answer of the second step's rows away from the
  // view may keep the game busy (ms): the next asks for as many rows as the
  // last answered in that time. Rows on the page are asked for alone.
  const kRowsAnswer = 200;
  let filling = 0;
  function fillList() {
    const fill = (filling += 1);
    const put = function (rows) {
      if (fill !== filling) return false;
      const list = $("mine-list");
      // The same levels again (the second step): their heights stay.
      if (rows.length !== listed.length) heights = new Array(rows.length).fill(0);
      listed = rows;
      places = new Map(
        rows.map(function (row, i) {
          return [row.name, i];
        })
      );
      tops = null;
      changedRows = true;
      if (!listed.length) {
        made.clear();
        list.textContent = "";
        const empty = document.createElement("li");
        empty.className = "empty";
        empty.textContent = "No levels yet: make a new one.";
        list.append(empty);
        return false;
      }
      render();
      return true;
    };
    // The rows come as JSON text.
    return qvxCall("mine.list", { rows: true, first: kFirstRows }).then(function (text) {
      const answer = JSON.parse(text);
      const rows = answer.names.map(function (name, i) {
        return i < answer.rows.length ? answer.rows[i] : { name: name, coming: true };
      });
      if (!put(rows) || answer.rows.length >= rows.length) return;
      let asking = 4 * kFirstRows;
      let next = answer.rows.length;
      const more = function () {
        if (fill !== filling) return;
        // The rows on the page first, alone; else the next ones away from it.
        const names = [];
        for (const item of made.values()) if (item.qvxInfo.coming) names.push(item.qvxInfo.name);
        const away = !names.length;
        for (; away && next < listed.length && names.length < asking; next += 1)
          if (listed[next].coming) names.push(listed[next].name);
        if (!names.length) return;
        const from = performance.now();
        qvxCall("mine.list", { rows: true, names: names })
          .then(function (text) {
            if (fill !== filling) return;
            const took = Math.max(performance.now() - from, 1);
            if (away) asking = Math.max(2 * kFirstRows, Math.min(5000, Math.round((names.length * kRowsAnswer) / took)));
            JSON.parse(text).forEach(function (row) {
              const at = places.get(row.name);
              if (at !== undefined && listed[at].coming) listed[at] = row;
            });
            changedRows = true;
            render();
            setTimeout(more, 0);
          })
          .catch(function () {});
      };
      // Once the list is on the screen.
      requestAnimationFrame(function () {
        setTimeout(more, 0);
      });
    });
  }

  function showList() {
    note("mine-note", "");
    // Back from a level's page: that level's row is on the page, to be
    // framed again.
    wanted = level ? level.name : null;
    return fillList().then(function () {
      menu.show("mine");
    });
  }
  window.qvxShowMine = showList;

  function fillLevel(info) {
    level = info;
    const taken = whole(info);
    $("ml-name").textContent = info.name;
    $("ml-state").textContent = stateText(info);
    if (!taken) $("ml-physics").textContent = fileText(info);
    else $("ml-physics").textContent = String(info.physics) === "2" ? "Current physics" : "Old physics: upgrade it to edit and publish it (the physics change)";
    $("ml-tags").textContent = "Tags: " + (info.tags ? info.tags.split(",").join(", ") : "none");
    $("ml-tags").hidden = !taken;
    // A level of the older format under the same name beside this one's
    // file (two machines' folders merged) is another level.
    $("ml-other").hidden = !info.other;
    $("ml-other").textContent = info.other ? "Beside this level's file is " + info.other + ", another level of the same name in the older format. Keep apart makes it a level of its own." : "";
    $("ml-separate").hidden = !info.other;
    $("ml-test").hidden = !taken;
    $("ml-rename").hidden = !taken;
    $("ml-upgrade").hidden = !taken || String(info.physics) !== "1";
    $("ml-edit").hidden = !taken || String(info.physics) !== "2";
    $("ml-publish").hidden = !taken;
    // A version sent or published already is not sent again.
    const publishable = info.tested && info.winUpdate >= info.minWin && String(info.physics) === "2" && info.state < 2;
    // Without a service Publish stays to say why it can't.
    $("ml-publish").disabled = !publishable && api().configured();
    $("ml-withdraw").hidden = !(info.uploadID > 0 || (info.liveID > 0 && info.liveStatus !== "withdrawn"));
    $("ml-poll").hidden = !(info.uploadID > 0 || info.liveID > 0) || !api().configured();
    $("ml-fetch").hidden = !(info.id > 0) || !api().configured();
  }

  // The level's page; a level gone since the list was made is told on the
  // list instead. Answers the level's information.
  function openLevel(name) {
    return qvxCall("mine.info", { name: name }).then(function (info) {
      if (info.fileState === "gone" && menu.current() === "mine") {
        note("mine-note", info.name + " is gone: its file was removed or renamed outside the game");
        return info;
      }
      note("ml-note", "");
      fillLevel(info);
      menu.show("mine-level");
      // A level that can't be read offers Trash first: the frame goes to
      // Back.
      if (!whole(info) && !window.qvxStart.still) $("ml-back").focus();
      return info;
    });
  }
  window.qvxOpenMine = openLevel;

  function refresh() {
    if (!level) return Promise.resolve();
    return qvxCall("mine.info", { name: level.name }).then(fillLevel);
  }

  function base64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  function unbase64(text) {
    return Uint8Array.from(atob(text || ""), function (c) {
      return c.charCodeAt(0);
    });
  }
  window.qvxBase64 = base64;
  window.qvxUnbase64 = unbase64;

  function fail(id) {
    return function (error) {
      note(id, error.message);
    };
  }

  // A name a new level may take: "New level", else with the first number
  // that is free.
  async function freeName() {
    for (let n = 1; n < 1000; n += 1) {
      const name = n === 1 ? "New level" : "New level " + n;
      if (!(await qvxCall("mine.exists", { name: name }))) return name;
    }
    return "";
  }

  // A new level comes with a free name, which the player may keep or type
  // over.
  function create() {
    freeName().then(function (offered) {
      window.qvxAskText("New level", "Name of the new level:", offered, function (name) {
        qvxCall("mine.create", { name: name })
          .then(function (info) {
            fillLevel(info);
            menu.show("mine-level");
            note("ml-note", "Level made.", true);
          })
          .catch(refused(name));
      }, { check: nameCheck(""), selected: true, ok: "Make" });
    });
  }

  // What the game says of a new name for the level called old ("" for a
  // new level).
  function nameCheck(old) {
    return function (name) {
      return qvxCall("mine.checkName", { name: old, newName: name }).then(function (refusal) {
        return window.qvxSentence(String(refusal || ""), name.trim());
      });
    };
  }
  // A name the game refused, told in the question's note.
  function refused(name) {
    return function (error) {
      note("at-note", window.qvxSentence(error.message, name.trim()));
    };
  }

  function rename() {
    const old = level.name;
    window.qvxAskText("Rename", "New name of " + old + ":", old, function (name) {
      qvxCall("mine.rename", { name: old, newName: name })
        .then(function (info) {
          fillLevel(info);
          menu.show("mine-level");
        })
        .catch(refused(name));
    }, { check: nameCheck(old), ok: "Rename" });
  }

  function trash() {
    const name = level.name;
    window.qvxAskText(
      ["Trash ", name, "?"],
      "The level " + name + " and its publishing records will be deleted.",
      null,
      function () {
        qvxCall("mine.trash", { name: name }).then(showList);
      },
      { cancel: true, ok: "Trash" }
    );
  }

  // The older-format level beside this one becomes a level of its own.
  function separate() {
    const other = level.other;
    qvxCall("mine.separate", { name: level.name })
      .then(function (kept) {
        return refresh().then(function () {
          menu.show("mine-level");
          note("ml-note", other + " is now the level " + kept.name + ".", true);
        });
      })
      .catch(fail("ml-note"));
  }

  // The old version, its history and its test save go: Cancel is framed.
  function upgrade() {
    const name = level.name;
    window.qvxAskText(["Upgrade ", name, "?"], "The level moves to the current physics: it may play differently, so test it again.", null, function () {
      qvxCall("mine.upgrade", { name: name })
        .then(function (info) {
          fillLevel(info);
          menu.show("mine-level");
          note("ml-note", "Upgraded.", true);
        })
        .catch(function (error) {
          menu.show("mine-level");
          note("ml-note", error.message);
        });
    }, { cancel: true, ok: "Upgrade" });
  }

  // Publishing, withdrawing and asking after a level's state are the
  // player's: the level's page says where to sign in first.
  function signedIn() {
    if (api().signedIn()) return true;
    note("ml-note", "Sign in first, under Account on the title.");
    return false;
  }

  // A publish under way: pressed again, Publish sends nothing more until
  // the service has answered.
  let publishing = false;

  // The files the game hands out once its check of the level's test on the
  // level's bytes now has passed, with the upload's key.
  function prepared(name) {
    return qvxCall("mine.publish", { name: name }).then(function (answer) {
      if (!answer || !answer.checking) return answer;
      return new Promise(function (done) {
        setTimeout(done, 200);
      }).then(function () {
        return prepared(name);
      });
    });
  }

  function publish() {
    const name = level.name;
    if (!api().configured())
      return note("ml-note", "No level-sharing service is set up for this game, so there is nowhere to publish levels to. Your levels are kept on this computer and play as ever.");
    if (!signedIn()) return;
    if (publishing) return note("ml-note", "Publishing... It is sent once.");
    publishing = true;
    note("ml-note", "Checking the level's test...");
    prepared(name)
      .then(function (files) {
        note("ml-note", "Publishing...");
        return api()
          .publish(unbase64(files.file), unbase64(files.recording), name, level.tags, files.key)
          .then(function (id) {
            return qvxCall("mine.sent", { name: name, id: id, key: files.key });
          });
      })
      .then(function (info) {
        fillLevel(info);
        note("ml-note", "Sent: the level is published once it is checked.", true);
      })
      .catch(fail("ml-note"))
      .finally(function () {
        publishing = false;
      });
  }

  // Withdraw asks first, Cancel framed; the level's page comes back with
  // its first choice framed.
  function withdraw() {
    if (!signedIn()) return;
    const name = level.name;
    const id = level.uploadID > 0 ? level.uploadID : level.liveID;
    window.qvxAskText(
      ["Withdraw ", name, "?"],
      "The level " + name + " is taken off the level-sharing service; it stays in My levels.",
      null,
      function () {
        menu.show("mine-level");
        note("ml-note", "Withdrawing...");
        api()
          .withdraw(id)
          .then(function () {
            return qvxCall("mine.withdrawn", { name: name, id: id });
          })
          .then(function (info) {
            fillLevel(info);
            note("ml-note", "Withdrawn.", true);
          })
          .catch(fail("ml-note"));
      },
      { cancel: true, ok: "Withdraw" }
    );
  }

  function poll() {
    if (!signedIn()) return;
    const name = level.name;
    const id = level.uploadID > 0 ? level.uploadID : level.liveID;
    api()
      .status(id)
      .then(function (heard) {
        return qvxCall("mine.heard", { name: name, id: heard.id, status: heard.status, reason: heard.reason });
      })
      .then(function (info) {
        fillLevel(info);
        note("ml-note", "Status: " + stateText(info), true);
      })
      .catch(fail("ml-note"));
  }

  // The published version back into this level: only the bytes the record
  // names as published; edits that were not published are kept as a copy,
  // once the player says so.
  function fetchMine() {
    const name = level.name;
    const id = level.id;
    note("ml-note", "Downloading...");
    api()
      .levelFile(id)
      .then(function (bytes) {
        const args = { name: name, file: base64(bytes), id: id, reset: false, replace: true };
        return qvxCall("mine.import", args).then(function (answer) {
          if (!answer || !answer.unpublished) return answer;
          note("ml-note", "");
          return new Promise(function (done) {
            window.qvxAskText(
              ["Replace ", name, "?"],
              "Its edits were not published: they are kept as a copy, " + name + " (edits), and your published version comes back into " + name + ".",
              null,
              function () {
                menu.show("mine-level");
                note("ml-note", "Downloading...");
                args.edits = "keep";
                done(qvxCall("mine.import", args));
              },
              { cancel: true, ok: "Replace" }
            );
          });
        });
      })
      .then(function (info) {
        if (!info) return;
        return refresh().then(function () {
          note("ml-note", "Your published version is back in this level." + (info.copy ? " Your edits are in " + info.copy + "." : ""), true);
        });
      })
      .catch(fail("ml-note"));
  }

  // A test play of the level; its win page goes back to the level's page.
  function test() {
    testing = true;
    menu.started("Level page", test);
    qvxCall("editor.test", { name: level.name }).catch(function (error) {
      testing = false;
      // The page says what is true of the level's file now.
      refresh()
        .catch(function () {})
        .then(function () {
          note("ml-note", error.message);
        });
    });
  }

  qvxOn("editorTest", function () {
    if (level) refresh();
  });
  // A test play won; "levels": the player's levels changed (an import).
  qvxOn("tested", function (event) {
    if (level) refresh();
    if (event && typeof event.failed === "string")
      window.qvxToast("Test won, but it doesn't count as tested: " + event.failed + ".");
    else window.qvxToast("Test won: the level can be published.");
  });
  qvxOn("levels", function () {
    if (level) refresh().catch(function () {});
    if (menu.current() === "mine") fillList();
  });

  document.addEventListener("DOMContentLoaded", function () {
    const list = $("mine-list");
    // One listener for every row: the level's page; a level gone since the
    // list was made says so on its row, and the list stays.
    list.addEventListener("click", function (event) {
      const button = event.target.closest ? event.target.closest("button.level-row") : null;
      const item = button && button.parentElement;
      if (!item || !item.qvxInfo) return;
      const info = item.qvxInfo;
      openLevel(info.name).then(function (now) {
        if (now && now.fileState === "gone") {
          const index = indexOfName(info.name);
          if (index >= 0) listed[index] = now;
          if (item.qvxInfo === info) setRow(item, now);
        }
      });
    });
    list.addEventListener("scroll", function () {
      render();
    });
    list.qvxPageTo = pageTo;
    window.addEventListener("resize", function () {
      heights.fill(0);
      usual = 0;
      tops = null;
      changedRows = true;
      render();
    });
    document.addEventListener("qvx-screen", function (event) {
      if (event.detail === "mine") render();
    });
    $("go-mine").addEventListener("click", showList);
    $("mine-back").addEventListener("click", menu.toTitle);
    $("mine-new").addEventListener("click", create);
    $("ml-back").addEventListener("click", showList);
    $("ml-rename").addEventListener("click", rename);
    $("ml-trash").addEventListener("click", trash);
    $("ml-separate").addEventListener("click", separate);
    $("ml-upgrade").addEventListener("click", upgrade);
    $("ml-publish").addEventListener("click", publish);
    $("ml-withdraw").addEventListener("click", withdraw);
    $("ml-poll").addEventListener("click", poll);
    $("ml-fetch").addEventListener("click", fetchMine);
    $("ml-test").addEventListener("click", test);
    $("ml-edit").addEventListener("click", function () {
      if (window.qvxEditor) window.qvxEditor.open(level.name);
      else note("ml-note", "The level editor is not part of this build yet.");
    });
  });

  // Back from a test play, whether it was quit from the pause screen or
  // left from the win screen: the level's page again.
  const previous = menu.onLeft;
  menu.onLeft = function () {
    if (previous && previous()) return true;
    if (testing && level) {
      testing = false;
      openLevel(level.name);
      return true;
    }
    return false;
  };
})();
