#!/usr/bin/env python3
"""A stand-in for the level-sharing service, for tests and for trying the
game by hand.

    backend_fixture.py --serve DIR [--port N] [--user U --password P]
                       [--token T] [--tls CERT KEY] [--account NAME PASSWORD]
                       [--rules FILE]

It binds 127.0.0.1 (port 0 picks a free one), prints the port on its first
line and serves under /api/v1 from DIR:

    GET  /api/v1/runs/ID             DIR/runs/ID.json
    GET  /api/v1/runs/ID/recording   DIR/runs/ID.qvxrec
    GET  /api/v1/runs/ID/level       DIR/runs/ID.level
    GET  /api/v1/levels/N/highscores DIR/levels/N.json
    POST /api/v1/levels/N/runs       a multipart upload with the part
                                     "recording"; the file goes to
                                     DIR/uploads/N-K.qvxrec, the answer is
                                     {"stored":true}
    GET or POST of any path outside /api/v1 (the catch-all, for the pages
    of the older query client): the bytes of DIR/pages/NAME, NAME the
    path's last segment, as application/octet-stream; an empty 404 when
    there is no such file

Every request's log line holds its method, path, query pairs (split with
urllib.parse), some headers and, for a multipart POST, every part's name,
file name, type, size, digest and (up to 4096 bytes) its value.

and, for the menu pages (with CORS for the origin qvx://app):

    POST /api/v1/session             {"name","password"} checked against
                                     --account; answers {"token","name"}
    GET  /api/v1/levels?tags=&page=  DIR/listing.json (an array), rows with
                                     any of the tags, 10 a page
    GET  /api/v1/levels/N/file       DIR/levels/N.level
    GET  /api/v1/levels/N/runs       DIR/levels/N.runs.json
    GET  /api/v1/levels/N/status     DIR/levels/N.status.json, else pending
    POST /api/v1/levels              multipart "level", "recording", "name",
                                     "tags", "key" (signed in);
                                     DIR/published/K.*, answers {"id": 1000 + K};
                                     a key sent before keeps its upload K
                                     (its files replaced), so a try again
                                     after a lost answer makes no second copy
    POST /api/v1/levels/N/withdraw   (signed in) {"withdrawn":true}
    POST /api/v1/issues              a JSON report kept as DIR/issues/K.json
                                     (one file for each "key" it carries)

Every request adds one JSON line to DIR/requests.log.

The hostile mode: a rule table that maps a path (with its query, else
without it) to the shape of a lying or broken service, or to a list of
shapes that its requests take in turn (the requests after the list are
answered as usual). It is DIR/faults.json, or the file given with
--rules FILE, read again for every request:
    {"status": 500, "body": "text", "hang": true, "close": true,
     "cut": true, "oversize": BYTES, "location": "URL", "delay": SECONDS,
     "trickle": BYTES_PER_SECOND, "stall_after": BYTES, "times": N}
    status      the answer's status (200 unless given), with "body"
    body        the answer's bytes (latin-1), or the file the path serves
                when absent and the rule shapes how it is sent
    hang        takes the request and answers nothing, ever
    close       closes the connection without an answer
    cut         announces 1000 bytes, sends 10 and closes
    oversize    BYTES bytes of "x"
    location    a redirect there (status 307 unless given)
    delay       waits that many seconds first; alone, then answers as usual
    trickle     sends the answer at that many bytes a second
    stall_after sends that many bytes of the answer, then nothing, ever
    times       how often the rule applies (its count is kept in memory)
    keep        (a POST of the menu pages) the request is taken as usual,
                its upload or report kept, and only its answer takes the
                rule's shape: a service that took it and whose answer was
                lost
"""
import argparse
import base64
import email.parser
import email.policy
import hashlib
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()
USED = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QvxFixture/1"

    def log_message(self, *args):
        pass

    def record(self, entry):
        query = urllib.parse.urlsplit(self.path).query
        entry.update({"method": self.command, "path": self.path,
                      "query": urllib.parse.parse_qsl(query, keep_blank_values=True),
                      "user_agent": self.headers.get("User-Agent", ""),
                      "authorization": self.headers.get("Authorization", ""),
                      "content_type": self.headers.get("Content-Type", ""),
                      "accept": self.headers.get("Accept", ""),
                      "header_order": [k for k in self.headers.keys()]})
        with LOCK:
            with open(os.path.join(self.server.folder, "requests.log"), "a") as log:
                log.write(json.dumps(entry) + "\n")

    def fault(self):
        path = self.server.rules or os.path.join(self.server.folder, "faults.json")
        try:
            with open(path) as f:
                rules = json.load(f)
        except (OSError, ValueError):
            return None
        key = self.path if self.path in rules else self.path.split("?")[0]
        rule = rules.get(key)
        if rule is None:
            return None
        with LOCK:
            used = USED.get(key, 0)
            USED[key] = used + 1
        if isinstance(rule, list):
            return rule[used] if used < len(rule) else None
        if "times" in rule and used >= rule["times"]:
            return None
        return rule

    def send(self, status, body, content_type="application/json", extra=None):
        self.send_response(status)
        if self.headers.get("Origin"):
            self.send_header("Access-Control-Allow-Origin", "qvx://app")
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)
        return True

    def faulted(self):
        """Applies the path's rule; False when the request goes on as usual
        (no rule, or only a delay)."""
        rule = self.fault()
        if rule is None:
            return False
        if "delay" in rule:
            time.sleep(float(rule["delay"]))
            if not set(rule) - {"delay", "times"}:
                return False
        self.apply_fault(rule)
        return True

    def served(self):
        """The bytes this GET would serve as usual, for a rule without a body."""
        route = self.path.split("?")[0].split("/")[3:]
        names = {("runs", None): "runs/%s.json", ("runs", "recording"): "runs/%s.qvxrec",
                 ("runs", "level"): "runs/%s.level", ("levels", "file"): "levels/%s.level",
                 ("levels", "highscores"): "levels/%s.json", ("levels", "runs"): "levels/%s.runs.json"}
        key = (route[0], route[2] if len(route) > 2 else None) if len(route) >= 2 else None
        if key not in names:
            return b""
        try:
            with open(os.path.join(self.server.folder, names[key] % route[1]), "rb") as f:
                return f.read()
        except OSError:
            return b""

    def apply_fault(self, rule):
        if rule.get("hang"):
            time.sleep(3600)
            return
        if "trickle" in rule or "stall_after" in rule:
            body = rule["body"].encode("latin-1") if "body" in rule else self.served()
            self.send_response(rule.get("status", 200))
            if self.headers.get("Origin"):
                self.send_header("Access-Control-Allow-Origin", "qvx://app")
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            if "stall_after" in rule:
                self.wfile.write(body[:int(rule["stall_after"])])
                self.wfile.flush()
                time.sleep(3600)
                return
            step = max(1, int(rule["trickle"]))
            try:
                for at in range(0, len(body), step):
                    self.wfile.write(body[at:at + step])
                    self.wfile.flush()
                    if at + step < len(body):
                        time.sleep(1)
            except (BrokenPipeError, ConnectionResetError):
                # The client gave up waiting.
                self.close_connection = True
            return
        if rule.get("close"):
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if rule.get("cut"):
            self.send_response(rule.get("status", 200))
            if self.headers.get("Origin"):
                self.send_header("Access-Control-Allow-Origin", "qvx://app")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            self.close_connection = True
            return
        if "oversize" in rule:
            self.send(200, b"x" * int(rule["oversize"]), "application/octet-stream")
            return
        if "location" in rule:
            self.send(rule.get("status", 307), b"", extra={"Location": rule["location"]})
            return
        self.send(rule.get("status", 200), rule.get("body", "").encode("latin-1"))

    def authorised(self):
        s = self.server
        got = self.headers.get("Authorization", "")
        if self.command == "POST":
            return s.token is None or got == "Bearer " + s.token
        if s.user is None:
            return True
        want = "Basic " + base64.b64encode((s.user + ":" + s.password).encode()).decode()
        return got == want

    def file_answer(self, relative, content_type):
        path = os.path.join(self.server.folder, relative)
        try:
            with open(path, "rb") as f:
                body = f.read()
        except OSError:
            return self.send(404, b'{"error":"not found"}')
        return self.send(200, body, content_type)

    def do_OPTIONS(self):
        self.record({})
        self.send_response(204)
        self.send_header("Access-Control-Allow-Origin", "qvx://app")
        self.send_header("Access-Control-Allow-Headers", "Authorization, Content-Type")
        self.send_header("Access-Control-Allow-Methods", "GET, POST")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def issued(self):
        s = self.server
        if s.account is None:
            return None
        return "tok-" + hashlib.sha256(("fixture:" + s.account[0]).encode()).hexdigest()[:24]

    def signed_in(self):
        want = self.issued()
        return want is None or self.headers.get("Authorization", "") == "Bearer " + want

    def page_get(self, rest, query):
        folder = self.server.folder
        if rest == ["levels"]:
            try:
                with open(os.path.join(folder, "listing.json")) as f:
                    rows = json.load(f)
            except (OSError, ValueError):
                rows = []
            wanted = [t for t in query.get("tags", [""])[0].split(",") if t]
            if wanted:
                rows = [r for r in rows if any(t in r.get("tags", []) for t in wanted)]
            page = int(query.get("page", ["0"])[0] or 0)
            chunk = rows[page * 10:page * 10 + 10]
            return self.send(200, json.dumps({"levels": chunk, "more": len(rows) > page * 10 + 10}).encode())
        if len(rest) == 3 and rest[0] == "levels" and rest[2] == "file":
            return self.file_answer(os.path.join("levels", rest[1] + ".level"), "application/octet-stream")
        if len(rest) == 3 and rest[0] == "levels" and rest[2] == "runs":
            return self.file_answer(os.path.join("levels", rest[1] + ".runs.json"), "application/json")
        if len(rest) == 3 and rest[0] == "levels" and rest[2] == "status":
            if not self.signed_in():
                return self.send(401, b'{"error":"not signed in"}')
            path = os.path.join(folder, "levels", rest[1] + ".status.json")
            if os.path.exists(path):
                return self.file_answer(path, "application/json")
            return self.send(200, json.dumps({"id": int(rest[1]), "status": "pending", "reason": ""}).encode())
        return None

    def page_post(self, rest, body, parts):
        folder = self.server.folder
        if rest == ["session"]:
            try:
                value = json.loads(body)
            except ValueError:
                return self.send(400, b'{"error":"bad request"}')
            account = self.server.account
            if account is None or value.get("name") != account[0] or value.get("password") != account[1]:
                return self.send(401, b'{"error":"wrong name or password"}')
            return self.send(200, json.dumps({"token": self.issued(), "name": account[0]}).encode())
        if rest == ["issues"]:
            os.makedirs(os.path.join(folder, "issues"), exist_ok=True)
            try:
                key = json.loads(body).get("key")
            except (ValueError, AttributeError):
                key = None
            with LOCK:
                keys = self.server.issue_keys
                if isinstance(key, str) and key in keys:
                    k = keys[key]
                else:
                    k = len(os.listdir(os.path.join(folder, "issues")))
                    if isinstance(key, str):
                        keys[key] = k
                with open(os.path.join(folder, "issues", "%d.json" % k), "wb") as f:
                    f.write(body)
            return self.send(200, b'{"stored":true}')
        if rest == ["levels"] or (len(rest) == 3 and rest[0] == "levels" and rest[2] == "withdraw"):
            if not self.signed_in():
                return self.send(401, b'{"error":"not signed in"}')
            if rest != ["levels"]:
                return self.send(200, b'{"withdrawn":true}')
            if "level" not in parts or "recording" not in parts:
                return self.send(400, b'{"error":"bad upload"}')
            out = os.path.join(folder, "published")
            os.makedirs(out, exist_ok=True)
            key = parts.get("key", b"").decode("latin-1")
            with LOCK:
                keys = self.server.upload_keys
                if key and key in keys:
                    k = keys[key]
                else:
                    k = len([n for n in os.listdir(out) if n.endswith(".level")])
                    if key:
                        keys[key] = k
                for name, data in parts.items():
                    with open(os.path.join(out, "%d.%s" % (k, name)), "wb") as f:
                        f.write(data)
            return self.send(200, json.dumps({"id": 1000 + k}).encode())
        return None

    def outside_api(self):
        return not self.path.split("?")[0].startswith("/api/v1/")

    def catch_all(self):
        name = os.path.basename(urllib.parse.urlsplit(self.path).path)
        path = os.path.join(self.server.folder, "pages", name)
        if not name or not os.path.isfile(path):
            return self.send(404, b"", "application/octet-stream")
        with open(path, "rb") as f:
            body = f.read()
        self.send(200, body, "application/octet-stream")

    def do_GET(self):
        self.record({})
        if self.faulted():
            return
        if self.outside_api():
            return self.catch_all()
        split = urllib.parse.urlsplit(self.path)
        route = split.path.split("/")
        if route[:3] == ["", "api", "v1"] and self.page_get(route[3:], urllib.parse.parse_qs(split.query)) is not None:
            return
        if not self.authorised():
            return self.send(401, b'{"error":"unauthorised"}')
        parts = self.path.split("?")[0].split("/")
        if parts[:3] != ["", "api", "v1"]:
            return self.send(404, b'{"error":"not found"}')
        rest = parts[3:]
        if len(rest) == 2 and rest[0] == "runs":
            return self.file_answer(os.path.join("runs", rest[1] + ".json"), "application/json")
        if len(rest) == 3 and rest[0] == "runs" and rest[2] == "recording":
            return self.file_answer(os.path.join("runs", rest[1] + ".qvxrec"), "application/octet-stream")
        if len(rest) == 3 and rest[0] == "runs" and rest[2] == "level":
            return self.file_answer(os.path.join("runs", rest[1] + ".level"), "application/octet-stream")
        if len(rest) == 3 and rest[0] == "levels" and rest[2] == "highscores":
            return self.file_answer(os.path.join("levels", rest[1] + ".json"), "application/json")
        self.send(404, b'{"error":"not found"}')

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        entry = {"body_sha256": hashlib.sha256(body).hexdigest(), "body_size": len(body)}
        ctype = self.headers.get("Content-Type", "")
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body)
        files = []
        named = {}
        if message.is_multipart():
            entry["boundary"] = message.get_boundary()
            for part in message.iter_parts():
                data = part.get_payload(decode=True) or b""
                files.append({"name": part.get_param("name", header="content-disposition"),
                              "filename": part.get_filename(),
                              "type": part.get_content_type(),
                              "sha256": hashlib.sha256(data).hexdigest(), "size": len(data),
                              "value": data.decode("latin-1") if len(data) <= 4096 else None})
                if part.get_param("name", header="content-disposition") == "recording":
                    entry["file"] = data
                named[part.get_param("name", header="content-disposition")] = data
        entry["parts"] = files
        data = entry.pop("file", None)
        self.record(entry)
        route = self.path.split("?")[0].split("/")
        rule = self.fault()
        if rule is not None and rule.get("keep"):
            # Taken as usual, then answered as the rule says.
            send, self.send = self.send, lambda *a, **k: True
            try:
                self.page_post(route[3:], body, named)
            finally:
                self.send = send
            self.apply_fault(rule)
            return
        if rule is not None:
            if "delay" in rule:
                time.sleep(float(rule["delay"]))
            if set(rule) - {"delay", "times"}:
                self.apply_fault(rule)
                return
        if self.outside_api():
            return self.catch_all()
        if route[:3] == ["", "api", "v1"] and route[3:4] != ["levels"] or route[3:] == ["levels"] or \
                route[5:] == ["withdraw"]:
            if self.page_post(route[3:], body, named) is not None:
                return
        if not self.authorised():
            return self.send(401, b'{"error":"not signed in"}')
        parts = self.path.split("/")
        if len(parts) != 6 or parts[:4] != ["", "api", "v1", "levels"] or parts[5] != "runs" or data is None:
            return self.send(400, b'{"error":"bad upload"}')
        folder = os.path.join(self.server.folder, "uploads")
        os.makedirs(folder, exist_ok=True)
        with LOCK:
            k = len(os.listdir(folder))
            with open(os.path.join(folder, "%s-%d.qvxrec" % (parts[4], k)), "wb") as f:
                f.write(data)
        self.send(200, b'{"stored":true}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--serve", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--token")
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--account", nargs=2)
    parser.add_argument("--rules")
    args = parser.parse_args()
    # Tests send many requests at once: a backlog of socketserver's five
    # drops the others' connections while a busy machine keeps this process
    # from accepting, and their clients give up before it asks again.
    http.server.ThreadingHTTPServer.request_queue_size = 128
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.folder = args.serve
    server.user = args.user
    server.password = args.password
    server.token = args.token
    server.account = args.account
    server.rules = args.rules
    server.upload_keys = {}
    server.issue_keys = {}
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
