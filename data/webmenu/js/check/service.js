// The level-sharing service: the account, the community levels, and the
// pages without a service.
"use strict";

(function (kit) {
  const { $, start, menu, events, expect, until, eventAfter, failsWith, click, shown, state, nameOf, framed } = kit;

  Object.assign(kit.suites, {
    async account() {
      click("go-account");
      await until(function () {
        return shown("account");
      }, "the account page");
      // Enter in the name or the password signs in; a wrong password says
      // so, on the page.
      kit.type("acc-name", "checker");
      $("acc-password").value = "wrong";
      menu.key("Enter");
      await until(function () {
        return $("acc-note").textContent !== "" && $("acc-note").textContent !== "Signing in...";
      }, "the answer to a wrong password");
      expect(shown("account"), "Enter in the name signs in, not back: " + menu.current());
      expect($("acc-note").textContent === "Wrong name or password.", "a wrong password: " + $("acc-note").textContent);
      kit.type("acc-password", start.checkPassword || "fixture-secret");
      menu.key("Enter");
      await until(function () {
        return $("acc-note").textContent === "Signed in.";
      }, "signed in: " + $("acc-note").textContent);
      expect($("acc-password").value === "", "the password field is emptied");
      // What comes next is Back, not Sign out.
      await until(function () {
        return document.activeElement === $("acc-back") && framed();
      }, "the frame after signing in is on Back: " + nameOf(document.activeElement));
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
      // Tags no level has: the page says the tags hide the others.
      const kept = (await qvxCall("settings.get")).tagFilter;
      await qvxCall("settings.set", { tagFilter: "glitchy,prank" });
      click("go-community");
      await until(function () {
        return shown("community") && $("com-note").textContent !== "" && $("com-note").textContent !== "Loading...";
      }, "the listing of those tags");
      expect($("com-note").textContent === "No levels here with the tags glitchy or prank. The tags chosen under Settings hide the levels without them.", "the empty listing says why: " + $("com-note").textContent);
      await qvxCall("settings.set", { tagFilter: kept });
      click("com-back");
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
      // Each row's place shows inside the panel; Watch in the rows' font.
      const panel = $("cl-times").closest(".panel").getBoundingClientRect();
      Array.from(document.querySelectorAll("#cl-times li, #cl-runs li")).forEach(function (li, i) {
        const place = li.querySelector(".rank");
        const r = place ? place.getBoundingClientRect() : null;
        expect(r && r.left >= panel.left && r.right <= panel.right && /^\d+\.$/.test(place.textContent), "row " + i + "'s place inside the panel: " + (r ? JSON.stringify(r) + " in " + JSON.stringify(panel) : "none"));
      });
      const watchButton = $("cl-runs").querySelector("button");
      expect(getComputedStyle(watchButton).fontSize === getComputedStyle($("cl-times").querySelector("li")).fontSize, "Watch in the rows' font: " + getComputedStyle(watchButton).fontSize);
      // The runs the game holds are told on their level's page and the
      // title: which, and what waits.
      const call = window.qvxCall;
      window.qvxCall = function (cmd, args) {
        if (cmd === "runs.list")
          return Promise.resolve([
            { id: 7, ticks: 2500, state: "sent", why: "", name: "Garden Run" },
            { id: 9, ticks: 3000, state: "waiting", why: "", name: "" },
            { id: 10, ticks: 3100, state: "refused", why: "not a valid run", name: "Other" },
          ]);
        return call(cmd, args);
      };
      try {
        await window.qvxShowRuns();
        expect($("cl-run").textContent === "Your run (0:50.00) was sent.", "the level's page tells its run: " + $("cl-run").textContent);
        menu.toTitle();
        await window.qvxShowRuns();
        const told = $("status-runs").textContent;
        expect(
          told === "Your run of Garden Run (0:50.00) was sent. Your run of level 9 (1:00.00) waits to be sent: sign in under Account on the title. Your run of Other (1:02.00) was refused by the service: not a valid run.",
          "the title tells the runs: " + told
        );
        await window.qvxOpenCommunity(entry);
      } finally {
        window.qvxCall = call;
      }
      await window.qvxShowRuns();
      expect($("cl-run").textContent === "", "no run of this level told when none is held: " + $("cl-run").textContent);
      // Played from its page and left from the pause: its page again.
      let mark = events.length;
      await window.qvxPlayCommunity();
      await eventAfter("playing", mark);
      await state(2);
      await kit.paused("the community level's pause");
      click("pause-quit");
      await until(function () {
        return shown("community-level") || shown("title");
      }, "a page after the level");
      expect(shown("community-level") && $("cl-name").textContent === entry.name, "the pause's Quit goes back to the level's page, not " + menu.current());
      await state(0);
      // A level that started keeps a save (a refused one keeps none).
      expect((await qvxCall("resume.exists", { id: 7 })) === true, "level 7 started and its save was kept");
      // Its save asks, as the title's levels do: Back stays on its page,
      // Start over plays it afresh.
      await window.qvxPlayCommunity();
      await until(function () {
        return shown("ask");
      }, "the question whether to continue");
      expect($("ask-title").textContent === entry.name + ": continue where you left off?" && document.activeElement === $("ask-continue"), "the question: " + $("ask-title").textContent);
      menu.key("Escape");
      expect(shown("community-level"), "Escape goes back to the level's page, not " + menu.current());
      expect((await qvxCall("state")).state === 0, "nothing started");
      await window.qvxPlayCommunity();
      await until(function () {
        return shown("ask");
      }, "the question again");
      mark = events.length;
      click("ask-over");
      await eventAfter("playing", mark);
      await state(2);
      // Won: its win page goes back to the level's page too.
      window.qvxEvent({ ev: "won", level: 7, timer: 1234, died: false, deaths: 0, apps: {}, highscore: "" });
      await until(function () {
        return shown("won");
      }, "the community level's win page");
      expect($("won-levels").textContent.trim() === "Level page", "the win page's way back: " + $("won-levels").textContent.trim());
      click("won-levels");
      await until(function () {
        return shown("community-level") || shown("title");
      }, "a page after the win");
      expect(shown("community-level"), "the win page's way back goes to the level's page, not " + menu.current());
      await state(0);
      // Watch pressed: the run shows (or is told not shown), and the level's
      // page comes back with Watch framed, where the player left.
      const watchMark = events.length;
      const watch = $("cl-runs").querySelector("button");
      watch.focus();
      watch.click();
      await until(function () {
        return (
          $("cl-note").textContent === "The run cannot be watched now." ||
          events.slice(watchMark).find(function (e) {
            return e.ev === "left" || e.ev === "watchFailed";
          })
        );
      }, "the run ends", 60);
      await until(function () {
        return shown("community-level");
      }, "the level's page comes back");
      expect(document.activeElement === watch, "back from Watch, Watch framed: " + kit.nameOf(document.activeElement));
      await qvxCall("leave");
      click("cl-back");
      await until(function () {
        return shown("community");
      }, "the listing again");
      click("com-back");
    },

    // A service that lies, breaks and sticks (the test's rule table): each
    // failure is told on the page in the game's words, within the patience,
    // with a way to try again; nothing it sent reaches the player's levels.
    // The player's own "Garden Run" is read before and after each scenario.
    async hostile() {
      const kMine = "Garden Run";
      async function mine() {
        return JSON.stringify([await qvxCall("mine.read", { name: kMine }), await qvxCall("mine.history", { name: kMine })]);
      }
      const before = await mine();
      expect(before.includes("UVZYT"), "the player's level is there");
      async function unchanged(what) {
        expect((await mine()) === before, "the player's " + kMine + " stays as it was after " + what);
      }
      function noted(id, text) {
        return until(function () {
          return $(id).textContent === text;
        }, id + " says '" + text + "' (it says '" + $(id).textContent + "')", 15);
      }

      // A listing never answered: told within three times the patience.
      const asked = Date.now();
      click("go-community");
      await noted("com-note", "The level-sharing service doesn't answer.");
      expect(Date.now() - asked < 10000, "told after " + (Date.now() - asked) + " ms");
      expect(!$("com-retry").hidden && document.activeElement === $("com-retry"), "Try again is offered and framed");
      // A 500 whose body is a plausible listing: nothing of it is listed.
      click("com-retry");
      await noted("com-note", "The level-sharing service answered with an error (500).");
      expect($("com-list").children.length === 0, "nothing of a refused answer is listed");
      await unchanged("a listing never answered and a refused one");
      // The listing: a level whose id is past 2^31 is left out in one line.
      click("com-retry");
      await until(function () {
        return $("com-list").querySelectorAll("button").length === 3;
      }, "the listing");
      expect($("com-retry").hidden, "no Try again once the listing came");
      expect($("com-note").textContent === "One of the levels was left out: the service gave it an id the game can't keep.", "the listing says: " + $("com-note").textContent);
      expect(!$("com-list").textContent.includes("Too Far"), "the level past 2^31 is not listed");
      const tooFar = "This level's id (4294967303) is beyond what the game can keep.";
      await failsWith(qvxCall("resume.exists", { id: 4294967303 }), tooFar);
      await failsWith(qvxCall("play", { kind: "community", id: 4294967303, name: "Too Far", file: "" }), tooFar);
      await state(0);

      // Forged best times: only what a play can be, the rest in one line.
      await window.qvxOpenCommunity(window.qvxCommunityShown[0]);
      // Each row without its place.
      const times = Array.from($("cl-times").children).map(function (li) {
        return li.textContent.slice(li.querySelector(".rank").textContent.length);
      });
      expect(times.length === 2 && times[0] === "0:50.00 pia" && times[1].length < 90, "the best times shown: " + JSON.stringify(times));
      expect($("cl-note").textContent === "4 of the best times were left out: no play can be like them.", "the level's page says: " + $("cl-note").textContent);
      // A cut level file, then the copy over the player's level of the same
      // name.
      expect((await window.qvxKeepCommunity()) === undefined, "nothing was copied");
      expect($("cl-note").textContent === "The download from the level-sharing service was cut off.", "a cut download: " + $("cl-note").textContent);
      await unchanged("a cut download");
      expect((await window.qvxKeepCommunity()) === kMine + " 2", "copied under a free name: " + $("cl-note").textContent);
      expect($("cl-note").textContent === "Copied to My levels as \u201c" + kMine + " 2\u201d.", "the copy says: " + $("cl-note").textContent);
      await unchanged("a copy of a level of the same name");
      function listed(id) {
        return window.qvxCommunityShown.find(function (r) {
          return r.id === id;
        });
      }
      async function backToListing() {
        click("cl-back");
        await until(function () {
          return shown("community") && $("com-list").querySelectorAll("button").length === 3;
        }, "the listing again");
      }
      // A level (an older file the game can't read) starts refused and
      // leaves nothing behind.
      await backToListing();
      await window.qvxOpenCommunity(listed(11));
      await kit.played(window.qvxPlayCommunity);
      await qvxCall("quit");
      await state(0);
      expect((await qvxCall("resume.exists", { id: 11 })) === false, "no save of a level that did not start");
      await unchanged("a level that did not start");

      // 503 and 301 with plausible bodies, and a 500 for the level's file.
      menu.show("community-level");
      await backToListing();
      await window.qvxOpenCommunity(listed(9));
      expect(/^The level-sharing service answered with an error \((503|301)\)\.$/.test($("cl-note").textContent), "the level's page says: " + $("cl-note").textContent);
      expect(!$("cl-retry").hidden, "Try again is offered");
      expect($("cl-times").children.length === 0 && $("cl-runs").children.length === 0, "nothing of a refused answer is shown");
      await window.qvxKeepCommunity();
      expect($("cl-note").textContent === "The level-sharing service answered with an error (500).", "a refused file: " + $("cl-note").textContent);
      expect($("cl-retry").hidden, "Try again goes with the note it stood beside");
      await unchanged("refused answers");
      click("cl-back");
      await until(function () {
        return shown("community");
      }, "the listing again");
      click("com-back");
    },

    // A download the game can't write (a folder stands at its name): the
    // level's page says why, nothing starts and the page stays.
    async downloadRefused() {
      click("go-community");
      await until(function () {
        return shown("community") && $("com-list").querySelectorAll("button").length >= 2;
      }, "the listing");
      const entry = window.qvxCommunityShown.find(function (r) {
        return r.id === 7;
      });
      expect(!!entry, "level 7 listed");
      await window.qvxOpenCommunity(entry);
      const mark = events.length;
      await window.qvxPlayCommunity();
      const said = $("cl-note").textContent;
      expect(said === "The level couldn't be saved to play it: a folder stands in its place.", "the level's page says: " + said);
      await kit.sleep(500);
      expect(!events.slice(mark).some(function (e) {
        return e.ev === "playing";
      }), "nothing starts");
      expect(shown("community-level"), "the level's page stays");
      click("cl-back");
      await until(function () {
        return shown("community");
      }, "the listing again");
      click("com-back");
    },
  });
})(window.qvxCheck);
