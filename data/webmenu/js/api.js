// The level-sharing service as the pages use it: every request of the pages
// is made here. The base address is the "api" start argument; the token
// lives in page memory and the account command only, and goes out only in
// the Authorization header to that base. Answers are checked for type and
// size before use.
"use strict";

(function () {
  const base = (window.qvxStart.api || "").replace(/\/+$/, "");
  const kMaxAnswer = 4 * 1024 * 1024;
  const kMaxLevel = 16777216;
  let token = "";
  let user = "";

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

  // Reads a body no longer than limit bytes.
  function readBody(answer, limit) {
    const length = Number(answer.headers.get("Content-Length"));
    if (length > limit) return failure("the answer is too large");
    return answer.arrayBuffer().then(function (buffer) {
      if (buffer.byteLength > limit) throw new Error("the answer is too large");
      return new Uint8Array(buffer);
    });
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
    return fetch(base + path, { method: method, headers: headers, body: body, credentials: "omit", cache: "no-store" })
      .catch(function () {
        throw new Error("the level-sharing service cannot be reached");
      })
      .then(function (answer) {
        const limit = options.binary ? kMaxLevel : kMaxAnswer;
        return readBody(answer, limit).then(function (bytes) {
          if (!answer.ok) {
            let text = "";
            try {
              const value = JSON.parse(new TextDecoder().decode(bytes));
              if (value && typeof value.error === "string") text = value.error.slice(0, 200);
            } catch (error) {
              text = "";
            }
            throw new Error("the service answered " + answer.status + (text ? ": " + text : ""));
          }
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
      });
  }

  function text(value, most) {
    return typeof value === "string" ? value.slice(0, most || 200) : "";
  }
  function whole(value) {
    return typeof value === "number" && Number.isSafeInteger(value) ? value : null;
  }

  function levelOf(row) {
    if (!row || typeof row !== "object") return null;
    const id = whole(row.id);
    if (id === null || id <= 0) return null;
    return {
      id: id,
      name: text(row.name, 100),
      author: text(row.author, 100),
      tags: Array.isArray(row.tags) ? row.tags.filter(function (t) { return typeof t === "string"; }).slice(0, 14).map(function (t) { return t.slice(0, 20); }) : [],
      plazaroID: text(row.plazaroID, 100),
      oneUp: row.oneUp === true,
    };
  }

  function idPath(id) {
    if (!Number.isSafeInteger(id) || id <= 0) throw new Error("no such level");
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
      return request("POST", "/session", { json: { name: name, password: password } }).then(function (value) {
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
    listLevels: function (tags, page) {
      const query = "?page=" + Math.max(0, page | 0) + (tags ? "&tags=" + encodeURIComponent(tags) : "");
      return request("GET", "/levels" + query).then(function (value) {
        const rows = Array.isArray(value.levels) ? value.levels.slice(0, 100) : [];
        return { levels: rows.map(levelOf).filter(Boolean), more: value.more === true };
      });
    },
    levelFile: function (id) {
      return request("GET", "/levels/" + idPath(id) + "/file", { binary: true });
    },
    highscores: function (id) {
      return request("GET", "/levels/" + idPath(id) + "/highscores").then(function (value) {
        const rows = Array.isArray(value.highscores) ? value.highscores.slice(0, 50) : [];
        return rows
          .filter(function (row) { return row && typeof row === "object"; })
          .map(function (row) {
            return { player: text(row.player, 64), ticks: Number(row.ticks) | 0, deaths: Number(row.deaths) | 0, run: text(row.run, 64) };
          });
      });
    },
    runs: function (id) {
      return request("GET", "/levels/" + idPath(id) + "/runs").then(function (value) {
        const rows = Array.isArray(value.runs) ? value.runs.slice(0, 50) : [];
        return rows
          .filter(function (row) { return row && typeof row === "object" && typeof row.id === "string"; })
          .map(function (row) {
            return { id: text(row.id, 64), player: text(row.player, 64), ticks: Number(row.ticks) | 0 };
          });
      });
    },
    publish: function (file, recording, name, tags) {
      const form = new FormData();
      form.append("level", new Blob([file]), "level.quorlet");
      form.append("recording", new Blob([recording]), "level.qvxrec");
      form.append("name", name);
      form.append("tags", tags);
      return request("POST", "/levels", { form: form, auth: true }).then(function (value) {
        const id = whole(value.id);
        if (id === null || id <= 0) throw new Error("the service's answer is not readable");
        return id;
      });
    },
    withdraw: function (id) {
      return request("POST", "/levels/" + idPath(id) + "/withdraw", { json: {}, auth: true });
    },
    status: function (id) {
      return request("GET", "/levels/" + idPath(id) + "/status", { auth: true }).then(function (value) {
        const got = whole(value.id);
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
