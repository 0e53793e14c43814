// What the game shares and keeps of the level-sharing service: each
// community level's own file and save, a level in the older format as
// served, Download mine, a test's verdict that only the game's check gives,
// and Publish and Send that send once. The test prepares the service and the
// player's files for each.
"use strict";

(function (kit) {
  const { $, menu, events, sleep, expect, until, eventAfter, failsWith, click, shown, state } = kit;

  function listed(id) {
    return window.qvxCommunityShown.find(function (r) {
      return r.id === id;
    });
  }
  async function community() {
    click("go-community");
    await until(function () {
      return shown("community") && $("com-list").querySelectorAll("button").length >= 3;
    }, "the listing");
  }
  // Plays the community level id from its page and leaves it from the
  // pause: its save stays. A save asks first: continue, when resume.
  async function playAndLeave(id, resume) {
    await window.qvxOpenCommunity(listed(id));
    const mark = events.length;
    window.qvxPlayCommunity();
    await until(function () {
      return shown("ask") || events.slice(mark).some(function (e) {
        return e.ev === "playing";
      });
    }, "level " + id + " plays or asks", 30);
    const asked = shown("ask");
    if (asked) {
      expect(resume, "level " + id + " asks to continue: " + $("ask-title").textContent);
      click("ask-continue");
    }
    await eventAfter("playing", mark);
    await state(2);
    await kit.paused("level " + id + "'s pause");
    click("pause-quit");
    await until(function () {
      return shown("community-level");
    }, "level " + id + "'s page again");
    await state(0);
    click("cl-back");
    await until(function () {
      return shown("community");
    }, "the listing again");
    return { asked: asked, told: events.slice(mark).filter(function (e) {
      return e.ev === "tell";
    }).map(function (e) {
      return e.text;
    }) };
  }

  Object.assign(kit.suites, {
    // Seven (21), then Eight (22), then Seven again: Seven's save is still
    // there. Served changed, Seven's own save goes, told. Old (23), an
    // older-format level served as it is, plays and keeps its save.
    async communitySaves() {
      await community();
      let played = await playAndLeave(21, false);
      expect(!played.asked, "Seven had no save");
      played = await playAndLeave(22, false);
      expect(!played.asked, "Eight had no save");
      played = await playAndLeave(21, true);
      expect(played.asked, "Seven's save was kept while Eight was played");
      // The service serves Seven changed now: its page says the save is
      // gone, and nothing starts; Play then plays it from its start.
      await window.qvxOpenCommunity(listed(21));
      const mark = events.length;
      await window.qvxPlayCommunity();
      expect($("cl-note").textContent === "Your save of Seven was dropped: the level changed on the level-sharing service since you played it.", "the level's page says: " + $("cl-note").textContent);
      await sleep(300);
      expect(!events.slice(mark).some(function (e) {
        return e.ev === "playing";
      }) && shown("community-level"), "nothing started");
      click("cl-back");
      await until(function () {
        return shown("community");
      }, "the listing again");
      played = await playAndLeave(21, false);
      expect(!played.asked, "Seven's save of its earlier content doesn't resume the new one");
      played = await playAndLeave(22, true);
      expect(played.asked && !played.told.length, "Eight's save stays");
      played = await playAndLeave(23, false);
      expect((await qvxCall("resume.exists", { id: 23 })) === true, "the older-format level started and kept its save");
      click("com-back");
    },

    // Download mine: the service first sends a level of other content, then
    // the published one over edits that were not published.
    async downloadMine() {
      await window.qvxOpenMine("Shared Mine");
      const before = await qvxCall("mine.read", { name: "Shared Mine" });
      expect(!$("ml-fetch").hidden, "Download mine offered");
      click("ml-fetch");
      await until(function () {
        return $("ml-note").textContent && $("ml-note").textContent !== "Downloading...";
      }, "other content refused");
      expect($("ml-note").textContent === "The service sent a file that isn't your published version: nothing was changed.", "the page says: " + $("ml-note").textContent);
      expect(JSON.stringify(await qvxCall("mine.read", { name: "Shared Mine" })) === JSON.stringify(before), "the level as it was");
      click("ml-fetch");
      await until(function () {
        return shown("ask-text");
      }, "the question over edits");
      expect($("at-title").textContent === "Replace Shared Mine?" && document.activeElement === $("at-cancel"), "asked, Cancel framed: " + $("at-title").textContent);
      expect($("at-ok").textContent.trim() === "Replace", "the answer says what it does: " + $("at-ok").textContent.trim());
      click("at-cancel");
      await until(function () {
        return shown("mine-level");
      }, "Cancel keeps the level");
      expect(JSON.stringify(await qvxCall("mine.read", { name: "Shared Mine" })) === JSON.stringify(before), "the level as it was after Cancel");
      click("ml-fetch");
      await until(function () {
        return shown("ask-text");
      }, "the question again");
      click("at-ok");
      await until(function () {
        return $("ml-note").textContent.startsWith("Your published version is back");
      }, "the published version back");
      expect($("ml-note").textContent === "Your published version is back in this level. Your edits are in Shared Mine (edits).", "the page says: " + $("ml-note").textContent);
      const copy = await qvxCall("mine.read", { name: "Shared Mine (edits)" });
      expect(copy.file && copy.file !== before.file, "the edits kept as a copy");
      expect($("ml-state").textContent === "Published", "the level is its published version: " + $("ml-state").textContent);
      click("ml-back");
      menu.toTitle();
    },

    // A hand-written record and a recording that names the level's hash:
    // the game's check decides, and Publish sends nothing.
    async forgedTest() {
      await window.qvxApi.signIn("checker", kit.start.checkPassword || "fixture-secret");
      // Its page asks the game's check, and shows its verdict once it came.
      await window.qvxOpenMine("Forged");
      const asked = Date.now();
      while ((await qvxCall("mine.info", { name: "Forged" })).testChecking) {
        expect(Date.now() - asked < 60000, "the check's verdict in a minute");
        await sleep(100);
      }
      await window.qvxOpenMine("Forged");
      expect($("ml-state").textContent.startsWith("Not tested: its test doesn't count"), "the page says: " + $("ml-state").textContent);
      expect($("ml-publish").disabled, "Publish needs the check's pass");
      // Pressed all the same, twice: checked once, sent never.
      $("ml-publish").disabled = false;
      click("ml-publish");
      click("ml-publish");
      expect($("ml-note").textContent === "Publishing... It is sent once.", "a second press: " + $("ml-note").textContent);
      await until(function () {
        return $("ml-note").textContent.startsWith("Its test doesn't count now");
      }, "Publish refused", 60);
      await failsWith(qvxCall("mine.sent", { name: "Forged", id: 1005 }), "no publish of this level waits for its answer");
      await window.qvxApi.signOut();
      click("ml-back");
      menu.toTitle();
    },

    // Send sends a report once: a second press while it goes sends nothing;
    // an answer lost on the way (the test's service keeps the report and
    // closes) is sent again as the same report; once sent, not again.
    async sendOnce() {
      click("go-issue");
      await until(function () {
        return shown("issue") && $("issue").getAttribute("data-ready");
      }, "the report page", 30);
      $("is-text").value = "sent once";
      click("is-send");
      click("is-send");
      await until(function () {
        return $("is-note").textContent && $("is-note").textContent !== "Sending...";
      }, "the lost answer");
      expect(!$("is-note").textContent.startsWith("Thank you"), "the lost answer is told: " + $("is-note").textContent);
      click("is-send");
      await until(function () {
        return $("is-note").textContent.startsWith("Thank you");
      }, "sent");
      click("is-send");
      expect($("is-note").textContent === "This report was sent already.", "a third press: " + $("is-note").textContent);
      click("is-back");
      // A publish whose answer was lost, sent again with its key: one copy.
      await window.qvxApi.signIn("checker", kit.start.checkPassword || "fixture-secret");
      const level = new Uint8Array([81, 86, 88, 76, 1]);
      const key = "00112233445566778899aabbccddeeff";
      await failsWith(window.qvxApi.publish(level, level, "Once", "", key), "the level-sharing service cannot be reached");
      const id = await window.qvxApi.publish(level, level, "Once", "", key);
      expect(id === 1000, "the same upload: " + id);
      await window.qvxApi.signOut();
      menu.toTitle();
    },
  });
})(window.qvxCheck);
