#!/usr/bin/env python3
"""Loopback test server for the HD pack job and the screenshot upload.

Listens on 127.0.0.1 on a free port, writes the port to --port-file, then
detaches (its process id goes to --pid-file) so tests can stop it.

Serves GET /api/mods/upscale/latest (a catalog made from --archive and
--version, changed by --catalog-set KEY=JSON or replaced by --catalog-raw)
and GET /upscale-v<version>.zip (the archive; --extra N appends N bytes,
--cut N leaves the last N out, --slow sends it in pieces, --stall sends
its first half and then nothing until the client leaves, 60 s at most). --status
PATH=CODE answers CODE on PATH. Every request is appended to --log as a JSON
line with its method, path and headers; a multipart POST is stored in
--uploads as upload-<n>.json listing its parts in order. --args-file FILE
adds the arguments in FILE (as for the shell), read again at every request,
so one server serves a table of cases.
"""
import argparse
import email
import email.policy
import hashlib
import http.server
import json
import os
import shlex
import sys
import time


def parse_args(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--port-file", required=True)
    p.add_argument("--pid-file", required=True)
    p.add_argument("--archive")
    p.add_argument("--version", default="1.2")
    p.add_argument("--catalog-set", action="append", default=[])
    p.add_argument("--catalog-raw")
    p.add_argument("--extra", type=int, default=0)
    p.add_argument("--cut", type=int, default=0)
    p.add_argument("--slow", action="store_true")
    p.add_argument("--stall", action="store_true")
    p.add_argument("--status", action="append", default=[])
    p.add_argument("--log")
    p.add_argument("--uploads")
    p.add_argument("--args-file")
    return p.parse_args(argv)


def configure():
    global ARGS, STATUS
    ARGS = parse_args(sys.argv[1:])
    if ARGS.args_file and os.path.exists(ARGS.args_file):
        with open(ARGS.args_file) as f:
            ARGS = parse_args(sys.argv[1:] + shlex.split(f.read()))
    STATUS = dict((s.split("=", 1)[0], int(s.split("=", 1)[1])) for s in ARGS.status)


configure()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        if ARGS.log:
            line = {"method": self.command, "path": self.path,
                    "headers": [[k, v] for k, v in self.headers.items()]}
            with open(ARGS.log, "a") as f:
                f.write(json.dumps(line) + "\n")

    def answer(self, code, body=b"", ctype="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        if 300 <= code < 400:
            self.send_header("Location", "/elsewhere")
        self.end_headers()
        self.wfile.write(body)

    def archive(self):
        with open(ARGS.archive, "rb") as f:
            return f.read()

    def catalog(self):
        if ARGS.catalog_raw is not None:
            return ARGS.catalog_raw.encode()
        data = self.archive()
        port = self.server.server_address[1]
        cat = {"format": "webp-reference-png", "version": ARGS.version,
               "sha256": hashlib.sha256(data).hexdigest(),
               "url": "http://127.0.0.1:%d/upscale-v%s.zip" % (port, ARGS.version),
               "size": len(data)}
        for item in ARGS.catalog_set:
            key, value = item.split("=", 1)
            if value == "DELETE":
                cat.pop(key, None)
            else:
                cat[key] = json.loads(value)
        return json.dumps(cat).encode()

    def hold(self):
        """Keeps the connection open without sending until the client
        closes it, for at most 60 s."""
        self.connection.settimeout(60)
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    def do_GET(self):
        configure()
        self.record()
        if self.path in STATUS:
            return self.answer(STATUS[self.path])
        if self.path == "/api/mods/upscale/latest":
            return self.answer(200, self.catalog(), "application/json")
        if ARGS.archive and self.path == "/upscale-v%s.zip" % ARGS.version:
            data = self.archive()
            if ARGS.cut:
                data = data[:-ARGS.cut]
            data += b"\0" * ARGS.extra
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            pieces = 40 if ARGS.slow else 2 if ARGS.stall else 1
            step = max(1, (len(data) + pieces - 1) // pieces)
            for at in range(0, len(data), step):
                try:
                    self.wfile.write(data[at:at + step])
                    self.wfile.flush()
                except OSError:
                    return
                if ARGS.slow:
                    time.sleep(0.05)
                if ARGS.stall:
                    self.hold()
                    return
            return
        self.answer(404)

    def do_POST(self):
        configure()
        self.record()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if ARGS.uploads:
            head = "Content-Type: %s\r\n\r\n" % self.headers.get("Content-Type", "")
            msg = email.message_from_bytes(head.encode() + body, policy=email.policy.HTTP)
            parts = []
            for part in msg.iter_parts() if msg.is_multipart() else []:
                data = part.get_payload(decode=True) or b""
                entry = {"name": part.get_param("name", header="content-disposition"),
                         "filename": part.get_filename(),
                         "type": part.get_content_type(),
                         "size": len(data), "sha256": hashlib.sha256(data).hexdigest()}
                if entry["type"] == "application/json":
                    entry["text"] = data.decode("utf-8", "replace")
                parts.append(entry)
            n = len(os.listdir(ARGS.uploads))
            with open(os.path.join(ARGS.uploads, "upload-%d.json" % n), "w") as f:
                json.dump({"path": self.path, "parts": parts}, f)
        self.answer(STATUS.get(self.path, 200))


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    pid = os.fork()
    if pid:
        os._exit(0)
    os.setsid()
    with open(ARGS.pid_file + ".tmp", "w") as f:
        f.write(str(os.getpid()))
    os.rename(ARGS.pid_file + ".tmp", ARGS.pid_file)
    with open(ARGS.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(ARGS.port_file + ".tmp", ARGS.port_file)
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    server.serve_forever()


if __name__ == "__main__":
    main()
