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
    return "This level's file can't be read whole (it is cut short or damaged), so it can't be played or edited.";
  }

  window.qvxLevelFileText = fileText;

  function row(info) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.className = "item level-row";
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = info.name;
    const meta = document.createElement("span");
    meta.className = "meta" + (info.tested && whole(info) ? " tested" : "");
    meta.textContent = metaText(info);
    button.append(name, meta);
    button.addEventListener("click", function () {
      openLevel(info.name).then(function (now) {
        // A level gone since the list was made: its row says so, and the
        // list stays.
        if (now && now.fileState === "gone") {
          meta.className = "meta";
          meta.textContent = metaText(now);
        }
      });
    });
    item.append(button);
    return item;
  }

  // The rows a list shows at once, and more: the others follow once the
  // list is on the screen, all in one change of the page.
  const kFirstRows = 60;
  let filling = 0;
  function fillList() {
    const fill = (filling += 1);
    // The rows come as JSON text.
    return qvxCall("mine.list", { rows: true }).then(function (text) {
      const rows = JSON.parse(text);
      const list = $("mine-list");
      list.textContent = "";
      if (!Array.isArray(rows) || !rows.length) {
        const empty = document.createElement("li");
        empty.className = "empty";
        empty.textContent = "No levels yet: make a new one.";
        list.append(empty);
        return;
      }
      const append = function (from, to) {
        const piece = document.createDocumentFragment();
        rows.slice(from, to).forEach(function (info) {
          piece.append(row(info));
        });
        list.append(piece);
      };
      append(0, kFirstRows);
      if (rows.length <= kFirstRows) return;
      requestAnimationFrame(function () {
        setTimeout(function () {
          if (fill === filling) append(kFirstRows, rows.length);
        }, 0);
      });
    });
  }

  function showList() {
    note("mine-note", "");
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
