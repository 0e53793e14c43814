try { parent.qvxEcho("sub loaded"); } catch (e) {}
window.webkit.messageHandlers.qvx.postMessage("sub");
