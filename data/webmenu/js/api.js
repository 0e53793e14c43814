// The level-sharing service as the pages use it: every request of the pages
// is made here. The base address is the "api" start argument; the token
// lives in page memory and the account command only, and goes out only in
// the Authorization header to that base. Answers are checked for type and
// size before use. A request that keeps the player waiting the patience is
// told to the pages (onWait), with the bytes so far, and the player may stop
// it. Redirects are never followed: a 3xx is the service's failure, its
// status told by the view's host (qvxRedirected).
"use strict";

(function () {
  const base = (window.qvxStart.api || "").replace(/\/+$/, "");
  const kMaxAnswer = 4 * 1024 * 1024;
  const kMaxLevel = 16777216;
  // A request ends when the service keeps it waiting three times the
  // patience (seconds; the game's, 10 unless a test sets it) without a
  // byte: before its answer begins, or in the middle of it.
  const kPatience = Math.min(60, Math.max(1, Math.floor(Number(window.qvxStart.patience)) || 10));
  const kNoAnswer = "The level-sharing service doesn't answer.";
  const kStopped = "The level-sharing service stopped answering in the middle of the download.";
  const kCut = "The download from the level-sharing service was cut off.";
  const kTooLarge = "The level-sharing service sent more than the game takes.";
  const kPlayerStopped = "You stopped waiting for the level-sharing service.";
  // The most a play can be: the game counts ticks and deaths in 32 bits,
  // each death 1000 ticks; names as the game cuts the player's own.
  const kMaxTicks = 2147483647;
  const kMaxDeaths = 2147483;
  const kNameLength = 64;
  // The ids the game keeps for a community level.
  const kMaxId = 2147483647;
  let token = "";
  let user = "";

  // The requests under way, each with the screen shown when it began, the
  // bytes of its answer so far and the length announced (0: none), whether
  // its answer began, and whether it has kept the player waiting the
  // patience. The pages hear of every change of a request that kept them
  // waiting (onWait, with the list).
  const underway = new Set();
  let onWait = null;
  function waitsChanged() {
    if (onWait) onWait(Array.from(underway));
  }

  // The statuses of the redirects the view's host saw, by address: the page
  // sees a redirect it does not follow as one without a status. The latest
  // few are kept.
  const redirects = new Map();
  function href(url) {
    try {
      return new URL(url).href;
    } catch (error) {
      return url;
    }
  }
  window.qvxRedirected = function (answer) {
    if (!answer || typeof answer.url !== "string" || typeof answer.status !== "number") return;
    const url = href(answer.url);
    redirects.delete(url);
    redirects.set(url, answer.status);
    while (redirects.size > 32) redirects.delete(redirects.keys().next().value);
  };
  // A redirect's status, once the host has told it (at most a second).
  function redirectStatus(address) {
    const url = href(address);
    const end = Date.now() + 1000;
    return new Promise(function (resolve) {
      (function look() {
        if (redirects.has(url) || Date.now() > end) return resolve(redirects.get(url));
        setTimeout(look, 20);
      })();
    });
  }

  function configured() {
    return /^https?:\/\/[^/?#]+/.test(base);
  }

  // The password goes only to an https address or to this machine.
  function passwordSafe() {
    const match = /^(https?):\/\/([^/?#:]+|\[[^\]]+\])/.exec(base);
    if (!match) return false;
    if (match[1] === "https") return true;
    return match[2] === "127.0.0.1" || match[2] === "localhost" || match[2] === "[::1]";
  }

  function failure(text) {
    return Promise.reject(new Error(text));
  }

  // Reads a body no longer than limit bytes, piece by piece: each piece
  // tells moved(bytes so far, the announced length or 0). A body that
  // breaks off is told in the game's words, not the web engine's.
  function readBody(answer, limit, watch, moved) {
    const length = Number(answer.headers.get("Content-Length")) || 0;
    if (length > limit) return failure(kTooLarge);
    const reader = answer.body && answer.body.getReader ? answer.body.getReader() : null;
    if (!reader) {
      return answer.arrayBuffer().then(
        function (buffer) {
          if (buffer.byteLength > limit) throw new Error(kTooLarge);
          return new Uint8Array(buffer);
        },
        function () {
          throw new Error(watch.why() || kCut);
        }
      );
    }
    const pieces = [];
    let size = 0;
    function next() {
      return reader.read().then(
        function (piece) {
          if (piece.done) {
            if (length && size < length) throw new Error(kCut);
            const bytes = new Uint8Array(size);
            let at = 0;
            pieces.forEach(function (p) {
              bytes.set(p, at);
              at += p.byteLength;
            });
            return bytes;
          }
          size += piece.value.byteLength;
          if (size > limit) {
            reader.cancel();
            throw new Error(kTooLarge);
          }
          pieces.push(piece.value);
          // The page's own count first: once the request keeps the player
          // waiting, what it says of the wait is the last word.
          if (moved) moved(size, length);
          watch.moved(size, length);
          return next();
        },
        function () {
          throw new Error(watch.why() || kCut);
        }
      );
    }
    return next();
  }

  // The time limits of one request: after the patience it is told to the
  // pages as one that keeps the player waiting, until it ends; it is aborted
  // when nothing moved for three times the patience, or when the player
  // stops it. why(): the text of an abort ("" when none).
  function watcher(controller) {
    let timer = null;
    let why = "";
    const request = {
      screen: window.qvxMenu ? window.qvxMenu.current() : "",
      bytes: 0,
      length: 0,
      answered: false,
      slow: false,
      stop: function () {
        if (why) return;
        why = kPlayerStopped;
        controller.abort();
      },
    };
    underway.add(request);
    const slowTimer = setTimeout(function () {
      request.slow = true;
      waitsChanged();
    }, kPatience * 1000);
    const watch = {
      // An answer began (no bytes), or bytes of it came.
      moved: function (bytes, length) {
        clearTimeout(timer);
        timer = setTimeout(function () {
          if (!why) why = request.answered ? kStopped : kNoAnswer;
          controller.abort();
        }, kPatience * 3000);
        if (bytes === undefined) return;
        request.answered = true;
        request.bytes = bytes;
        request.length = length || 0;
        if (request.slow) waitsChanged();
      },
      why: function () {
        return why;
      },
      done: function () {
        clearTimeout(timer);
        clearTimeout(slowTimer);
        underway.delete(request);
        if (request.slow) waitsChanged();
      },
    };
    watch.moved();
    return watch;
  }

  // The text of a refused answer: its status and the service's own error
  // text, when it gives one; error.status holds the status.
  function refusal(status, bytes) {
    let text = "";
    try {
      const value = JSON.parse(new TextDecoder().decode(bytes));
      if (value && typeof value.error === "string") text = value.error.slice(0, 200);
    } catch (error) {
      text = "";
    }
    const error = new Error("The level-sharing service answered with an error (" + status + ")" + (text ? ": " + text : "") + ".");
    error.status = status;
    return error;
  }

  function request(method, path, options) {
    if (!configured()) return failure("no level-sharing service is set up for this game");
    options = options || {};
    const headers = {};
    if (options.auth) {
      if (!token) return failure("sign in first");
      headers.Authorization = "Bearer " + token;
    }
    let body;
    if (options.json !== undefined) {
      headers["Content-Type"] = "application/json";
      body = JSON.stringify(options.json);
    } else if (options.form) {
      body = options.form;
    }
    const controller = new AbortController();
    const watch = watcher(controller);
    const url = base + path;
    // Only a redirect of this request is told for it.
    redirects.delete(href(url));
    return fetch(url, { method: method, headers: headers, body: body, credentials: "omit", cache: "no-store", redirect: "manual", signal: controller.signal })
      .catch(function () {
        throw new Error(watch.why() || "the level-sharing service cannot be reached");
      })
      .then(function (answer) {
        if (answer.type === "opaqueredirect") {
          return redirectStatus(url).then(function (status) {
            throw refusal(status || "a redirect", new Uint8Array(0));
          });
        }
        watch.moved(0, 0);
        const limit = options.binary ? kMaxLevel : kMaxAnswer;
        return readBody(answer, limit, watch, options.moved).then(function (bytes) {
          if (!answer.ok) throw refusal(answer.status, bytes);
          if (options.binary) return bytes;
          let value;
          try {
            value = JSON.parse(new TextDecoder().decode(bytes));
          } catch (error) {
            throw new Error("the service's answer is not readable");
          }
          if (!value || typeof value !== "object" || Array.isArray(value)) throw new Error("the service's answer is not readable");
          return value;
        });
      })
      .finally(watch.done);
  }

  function text(value, most) {
    return typeof value === "string" ? value.slice(0, most || 200) : "";
  }
  function whole(value) {
    return typeof value === "number" && Number.isSafeInteger(value) ? value : null;
  }

  // An id the game keeps for a community level: 1 to 2^31 - 1.
  function levelId(value) {
    const id = whole(value);
    return id !== null && id > 0 && id <= kMaxId ? id : null;
  }

  // A listed level; "far" for a row whose id is a number the game can't
  // keep, null for one that is no level (no object, no number for an id).
  // Its name as players read it: blanks at its ends are not part of it.
  function levelOf(row) {
    if (!row || typeof row !== "object" || typeof row.id !== "number") return null;
    const id = levelId(row.id);
    if (id === null) return "far";
    return {
      id: id,
      name: text(row.name, 100).trim(),
      author: text(row.author, 100),
      tags: Array.isArray(row.tags) ? row.tags.filter(function (t) { return typeof t === "string"; }).slice(0, 14).map(function (t) { return t.slice(0, 20); }) : [],
      plazaroID: text(row.plazaroID, 100),
      oneUp: row.oneUp === true,
    };
  }

  // A best time or a run as a play can be: whole ticks of 1 to 2^31 - 1,
  // whole deaths of 0 to 2147483 (none listed: 0), a name; null else.
  function playOf(row) {
    if (!row || typeof row !== "object" || typeof row.player !== "string") return null;
    const ticks = whole(row.ticks);
    if (ticks === null || ticks < 1 || ticks > kMaxTicks) return null;
    const deaths = row.deaths === undefined ? 0 : whole(row.deaths);
    if (deaths === null || deaths < 0 || deaths > kMaxDeaths) return null;
    return { player: text(row.player, kNameLength), ticks: ticks, deaths: deaths };
  }

  // The first most rows of a list that pass, and of all the rows sent, how
  // many did not: refused, by what pass gave for them (a text, or anything
  // else as "").
  function sifted(rows, most, pass) {
    const kept = [];
    const refused = {};
    (Array.isArray(rows) ? rows : []).forEach(function (row) {
      const value = pass(row);
      if (value && typeof value === "object") {
        if (kept.length < most) kept.push(value);
        return;
      }
      const why = typeof value === "string" ? value : "";
      refused[why] = (refused[why] || 0) + 1;
    });
    return { kept: kept, refused: refused[""] || 0, by: refused };
  }

  function idPath(id) {
    if (levelId(id) === null) throw new Error("no such level");
    return String(id);
  }

  window.qvxApi = {
    configured: configured,
    base: function () {
      return base;
    },
    signedIn: function () {
      return token !== "";
    },
    // Told of every change of the requests that keep the player waiting:
    // the list of requests under way (screen, bytes, length, answered, slow,
    // stop()).
    onWait: function (listener) {
      onWait = listener;
    },
    user: function () {
      return user;
    },
    // The token as the account command keeps it.
    restore: function (session) {
      token = session && typeof session.token === "string" ? session.token : "";
      user = session && typeof session.name === "string" ? session.name : "";
    },
    signIn: function (name, password) {
      if (!configured()) return failure("no level-sharing service is set up for this game");
      if (!passwordSafe()) return failure("the service's address is not https: the password is not sent");
      return request("POST", "/session", { json: { name: name, password: password } }).catch(function (error) {
        if (error.status === 401) throw new Error("Wrong name or password.");
        throw error;
      }).then(function (value) {
        if (typeof value.token !== "string" || !/^[\x21-\x7e]{1,512}$/.test(value.token)) throw new Error("the service's answer is not readable");
        token = value.token;
        user = text(value.name, 64) || name;
        return qvxCall("session.set", { token: token, name: user }).then(function () {
          return user;
        });
      });
    },
    signOut: function () {
      token = "";
      user = "";
      return qvxCall("session.set", { token: "", name: "" });
    },
    // The levels of a page; far: how many rows have an id the game can't
    // keep (not 1 to 2^31 - 1), noId: how many are no level (no id).
    listLevels: function (tags, page) {
      const query = "?page=" + Math.max(0, page | 0) + (tags ? "&tags=" + encodeURIComponent(tags) : "");
      return request("GET", "/levels" + query).then(function (value) {
        const rows = sifted(value.levels, 100, levelOf);
        return { levels: rows.kept, more: value.more === true, far: rows.by.far || 0, noId: rows.refused };
      });
    },
    // The level's file; moved, when given, hears its bytes as they come.
    levelFile: function (id, moved) {
      return request("GET", "/levels/" + idPath(id) + "/file", { binary: true, moved: moved });
    },
    // The best times that are plays; refused: how many are not.
    highscores: function (id) {
      return request("GET", "/levels/" + idPath(id) + "/highscores").then(function (value) {
        const rows = sifted(value.highscores, 50, function (row) {
          const play = playOf(row);
          if (play) play.run = text(row.run, 64);
          return play;
        });
        return { times: rows.kept, refused: rows.refused };
      });
    },
    runs: function (id) {
      return request("GET", "/levels/" + idPath(id) + "/runs").then(function (value) {
        const rows = sifted(value.runs, 50, function (row) {
          const play = row && typeof row.id === "string" ? playOf(row) : null;
          if (play) play.id = text(row.id, 64);
          return play;
        });
        return { runs: rows.kept, refused: rows.refused };
      });
    },
    // key: the game's for this upload, sent with every try, so that a try
    // again after a lost answer is the same upload to the service.
    publish: function (file, recording, name, tags, key) {
      const form = new FormData();
      form.append("level", new Blob([file]), "level.quorlet");
      form.append("recording", new Blob([recording]), "level.qvxrec");
      form.append("name", name);
      form.append("tags", tags);
      form.append("key", key);
      return request("POST", "/levels", { form: form, auth: true }).then(function (value) {
        const id = levelId(value.id);
        if (id !== null) return id;
        // A number is an id the service took the level under, though not
        // one the game can keep.
        if (typeof value.id === "number" && Number.isFinite(value.id))
          throw new Error("The level-sharing service took the level, but under an id (" + String(value.id).slice(0, 40) + ") the game can't keep: it can't follow or withdraw that copy from here.");
        throw new Error("the service's answer is not readable");
      });
    },
    withdraw: function (id) {
      return request("POST", "/levels/" + idPath(id) + "/withdraw", { json: {}, auth: true });
    },
    status: function (id) {
      return request("GET", "/levels/" + idPath(id) + "/status", { auth: true }).then(function (value) {
        const got = levelId(value.id);
        if (got === null) throw new Error("the service's answer is not readable");
        return { id: got, status: text(value.status, 40), reason: text(value.reason, 400) };
      });
    },
    report: function (report) {
      return request("POST", "/issues", { json: report }).then(function (value) {
        if (value.stored !== true) throw new Error("the service did not keep the report");
      });
    },
  };
})();
