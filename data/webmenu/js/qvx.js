// The game's message channel: qvxCall sends a command and settles with its
// reply (matched by id), qvxSend sends one without wanting a reply, and the
// game calls qvxReply and qvxEvent.
"use strict";

(function () {
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const query = new URLSearchParams(window.location.search);

  // The start arguments of the page.
  window.qvxStart = {
    api: query.get("api") || "",
    check: query.has("check"),
    checkSuite: query.get("check") || "",
    checkKeep: query.has("keep"),
    tour: query.has("tour"),
    tourScreen: query.get("tour") || "",
    still: query.has("still"),
    patience: query.get("patience") || "",
  };

  function post(text) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.qvx) handlers.qvx.postMessage(text);
  }

  window.qvxCall = function (cmd, args) {
    const id = nextId++;
    return new Promise(function (resolve, reject) {
      pending.set(id, { resolve: resolve, reject: reject });
      post(JSON.stringify({ cmd: cmd, args: args || {}, id: id }));
    });
  };

  window.qvxSend = function (cmd, args) {
    post(JSON.stringify({ cmd: cmd, args: args || {} }));
  };

  // The self-test sees every reply first.
  window.qvxReplyTap = null;
  window.qvxRaw = post;

  window.qvxReply = function (reply) {
    if (window.qvxReplyTap) window.qvxReplyTap(reply);
    if (!reply || typeof reply.id !== "number" || !pending.has(reply.id)) return;
    const waiting = pending.get(reply.id);
    pending.delete(reply.id);
    if (reply.error) waiting.reject(new Error(reply.error));
    else waiting.resolve(reply.result);
  };

  window.qvxOn = function (name, fn) {
    if (!listeners.has(name)) listeners.set(name, []);
    listeners.get(name).push(fn);
  };

  window.qvxEventTap = null;
  window.qvxEvent = function (event) {
    if (!event || typeof event.ev !== "string") return;
    if (window.qvxEventTap) window.qvxEventTap(event);
    (listeners.get(event.ev) || []).forEach(function (fn) {
      fn(event);
    });
  };
})();
