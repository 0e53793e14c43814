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
