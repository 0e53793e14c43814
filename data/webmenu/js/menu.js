// The start page: buttons send menu commands to the game; replies and game
// events come back through qvxReply and qvxEvent.
"use strict";

(function () {
  const params = new URLSearchParams(window.location.search);
  const pending = new Map();
  let nextId = 1;

  function post(text) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.qvx) handlers.qvx.postMessage(text);
  }

  // Sends a command; the promise settles with the game's reply.
  function send(cmd, args) {
    const id = nextId++;
    return new Promise(function (resolve, reject) {
      pending.set(id, { resolve: resolve, reject: reject });
      post(JSON.stringify({ cmd: cmd, args: args || {}, id: id }));
    });
  }

  function status(text) {
    document.getElementById("status").textContent = text;
  }

  window.qvxReply = function (reply) {
    if (!reply || !pending.has(reply.id)) return;
    const waiting = pending.get(reply.id);
    pending.delete(reply.id);
    if (reply.error) waiting.reject(new Error(reply.error));
    else waiting.resolve(reply.result);
  };

  window.qvxEvent = function (event) {
    if (event && event.ev === "status" && typeof event.text === "string") status(event.text);
  };

  document.addEventListener("DOMContentLoaded", function () {
    const buttons = Array.from(document.querySelectorAll(".item"));
    buttons.forEach(function (button) {
      button.addEventListener("click", function () {
        send(button.dataset.cmd).catch(function (error) {
          status(error.message);
        });
      });
    });
    // Arrow keys move between the buttons.
    document.addEventListener("keydown", function (event) {
      const index = buttons.indexOf(document.activeElement);
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        const step = event.key === "ArrowDown" ? 1 : buttons.length - 1;
        buttons[(Math.max(index, 0) + step) % buttons.length].focus();
        event.preventDefault();
      }
    });
    if (params.has("still")) document.documentElement.classList.add("still");
    else buttons[0].focus();
    send("log", { text: "start page ready" + (params.has("tour") ? " (tour)" : "") }).catch(function () {});
  });
})();
