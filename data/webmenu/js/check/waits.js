// A slow service, as the test's rule table shapes it (a patience of one
// second): within the patience the page says the service is slow, or not
// answering, with the bytes so far, and the player may stop waiting;
// redirects are told by their status; what a service sent is counted as
// sent.
"use strict";

(function (kit) {
  const { $, start, menu, expect, until, failsWith, click, shown, nameOf } = kit;

  // Waits until the note's text passes the test; a failure says what the
  // note said last.
  async function noted(id, test, text, seconds) {
    try {
      return await until(
        function () {
          return test($(id).textContent);
        },
        id + " " + text,
        seconds || 15
      );
    } catch (error) {
      throw new Error(error.message + " (it says '" + $(id).textContent + "')");
    }
  }

  Object.assign(kit.suites, {
    async slow() {
      const api = window.qvxApi;
      // The listing trickled a byte a second: told slow within the
      // patience, with its bytes, and stopped by the player.
      let asked = Date.now();
      click("go-community");
      await noted("com-note", function (t) {
        return /^The level-sharing service is slow: [1-9]\d* bytes? of \d+ bytes so far\.$/.test(t);
      }, "tells the bytes so far");
      expect(Date.now() - asked < 3000, "told after " + (Date.now() - asked) + " ms");
      const stop = $("community-stop");
      expect(stop && !stop.hidden, "Stop waiting is offered");
      const before = Number(/(\d+) byte/.exec($("com-note").textContent)[1]);
      await noted("com-note", function (t) {
        const m = /(\d+) byte/.exec(t);
        return m && Number(m[1]) > before;
      }, "follows the bytes");
      stop.focus();
      menu.key("Enter");
      await noted("com-note", function (t) {
        return t === "You stopped waiting for the level-sharing service.";
      }, "tells the stop");
      expect(stop.hidden && !$("com-retry").hidden, "Stop waiting goes, Try again comes: " + nameOf(document.activeElement));
      // An answer that never begins: told within the patience, then that it
      // doesn't answer.
      asked = Date.now();
      click("com-retry");
      await noted("com-note", function (t) {
        return t === "The level-sharing service hasn't answered yet.";
      }, "tells no answer yet");
      expect(Date.now() - asked < 3000 && !$("community-stop").hidden, "told after " + (Date.now() - asked) + " ms, with Stop waiting");
      await noted("com-note", function (t) {
        return t === "The level-sharing service doesn't answer.";
      }, "gives up");
      expect($("community-stop").hidden, "no Stop waiting once it ended");
      // Redirects are never followed: each is the service's failure, told
      // with its status.
      for (const status of [301, 302, 307]) {
        click("com-retry");
        await noted("com-note", function (t) {
          return t !== "Loading..." && !t.startsWith("The level-sharing service hasn't");
        }, "answers the redirect");
        expect($("com-note").textContent === "The level-sharing service answered with an error (" + status + ").", "a " + status + ": " + $("com-note").textContent);
      }
      // Rows without an id, and with an id past what the game keeps, are
      // counted apart.
      click("com-retry");
      await until(function () {
        return $("com-list").querySelectorAll("button").length === 1;
      }, "the listing of one level");
      expect(
        $("com-note").textContent === "One of the levels was left out: the service gave it an id the game can't keep. 2 of the levels were left out: the service sent them without an id.",
        "the listing says: " + $("com-note").textContent
      );
      // Of 150 best times none a play can be: 150 left out.
      const times = await api.highscores(7);
      expect(times.times.length === 0 && times.refused === 150, "150 sent, 150 left out: " + times.refused);
      // A copy downloaded slowly is told by its bytes of the whole, and
      // stopped: nothing is copied.
      const entry = window.qvxCommunityShown[0];
      await window.qvxOpenCommunity(entry);
      const mine = JSON.stringify(await qvxCall("mine.list", { peek: true }));
      const keeping = window.qvxKeepCommunity();
      await noted("cl-note", function (t) {
        return /^The level-sharing service is slow: \d+ bytes? of [\d.]+ (bytes|KB|MB) so far\.$/.test(t);
      }, "tells the bytes of the whole");
      click("community-level-stop");
      expect((await keeping) === undefined, "nothing copied");
      expect($("cl-note").textContent === "You stopped waiting for the level-sharing service.", "the level's page: " + $("cl-note").textContent);
      expect(JSON.stringify(await qvxCall("mine.list", { peek: true })) === mine, "the player's levels as they were");
      // A publish the service took under an id the game can't keep.
      await api.signIn("checker", start.checkPassword || "fixture-secret");
      await failsWith(
        api.publish(new Uint8Array([81, 86, 88, 76]), new Uint8Array([1]), "Far Away", ""),
        "The level-sharing service took the level, but under an id (4294967303) the game can't keep: it can't follow or withdraw that copy from here."
      );
      await api.signOut();
      click("cl-back");
      await until(function () {
        return shown("community");
      }, "the listing again");
      menu.toTitle();
    },
  });
})(window.qvxCheck);
