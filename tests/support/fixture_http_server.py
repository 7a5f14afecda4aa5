#!/usr/bin/env python3
"""Loopback HTTP server for the download worker's tests and benchmark.

Usage: fixture_http_server.py [--delay-ms <ms>] [port]   (port 0 or none: any free port)
Prints "PORT <n>" on its first output line, then serves until killed. HTTP/1.1 with
keep-alive. Routes:
  /data/<n>/<tag>[.ext]       200, n bytes: "<tag>|" repeated and cut to n bytes
  /media/<n>/<tag>[.ext]      200, n bytes: an MP4 file's first box header, then as /data
  /files/<name>               the file <name> of the folder $TRAWLBOX_FIXTURE_FILES, a
                              "Range: bytes=a-b" answered 206 with that part
  /whole/<name>               the same file, always whole (200), whatever Range asks
  /status/<code>              that status with a small HTML error page
  /flaky/<key>/<k>/<code>     the first k requests for <key> get <code>, later ones 200 "ok-<key>";
                              with ?retry-after=<value> the failing answers carry that
                              Retry-After header
  /flakydata/<key>/<k>/<code>/<n>/<tag>
                              the first k requests for <key> get <code>, later ones as
                              /data/<n>/<tag>
  /redirect?to=<address>      302 to <address>
  /loop                       302 to itself
  /stall                      200 with a long Content-Length, 4 bytes, then nothing for 60 s
  /reset                      closes the connection without answering
  /trickle                    200 without a length, 2 KB every 0.2 s (fast enough for any
                              low-speed limit) for at most 60 s
  /endless                    200 without a length, data as fast as the client reads, for at
                              most 60 s
  /count/<key>/<n>/<tag>      as /data/<n>/<tag>, then counts one answer for <key>
  /hold/<key>/<k>/<n>/<tag>   counts one request for <key>, holds the answer until <key> has k
                              requests and answers in all (this one included as a request),
                              then as /data/<n>/<tag>; 404 when that takes more than 5 s
Option --delay-ms <ms>:       every answer waits that long before it is sent (latency)
anything else                 404
"""
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

_flaky_counts = {}
_flaky_lock = threading.Lock()
_pattern_cache = {}
_seen = {}
_seen_changed = threading.Condition()
_delay_seconds = 0.0


def count(key):
    with _seen_changed:
        _seen[key] = _seen.get(key, 0) + 1
        _seen_changed.notify_all()


def wait_for(key, k, timeout):
    with _seen_changed:
        return _seen_changed.wait_for(lambda: _seen.get(key, 0) >= k, timeout)


MEDIA_HEAD = b"\x00\x00\x00\x18ftypisom"


def media(tag, n):
    """A body that starts as a media file does: binary, not text."""
    return (MEDIA_HEAD + pattern(tag, max(n - len(MEDIA_HEAD), 0)))[:n]


def pattern(tag, n):
    key = (tag, n)
    body = _pattern_cache.get(key)
    if body is None:
        unit = (tag + "|").encode()
        body = (unit * (n // len(unit) + 1))[:n]
        if n >= 100000:
            _pattern_cache[key] = body
    return body


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def send_file(self, name, ranges):
        folder = os.environ.get("TRAWLBOX_FIXTURE_FILES", "")
        path = os.path.join(folder, os.path.basename(name))
        if not folder or not os.path.isfile(path):
            return self.send_body(404, b"<!doctype html><p>not found")
        with open(path, "rb") as f:
            body = f.read()
        asked = self.headers.get("Range", "")
        if ranges and asked.startswith("bytes="):
            first, _, last = asked[6:].partition("-")
            first = int(first)
            last = min(int(last) if last else len(body) - 1, len(body) - 1)
            return self.send_body(206, body[first:last + 1],
                                  extra=[("Content-Range",
                                          "bytes %d-%d/%d" % (first, last, len(body)))])
        return self.send_body(200, body)

    def do_GET(self):
        url = urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        if _delay_seconds > 0:
            time.sleep(_delay_seconds)
        try:
            if parts[0] in ("files", "whole") and len(parts) == 2:
                return self.send_file(parts[1], ranges=parts[0] == "files")
            if parts[0] == "count" and len(parts) == 4:
                self.send_body(200, pattern(parts[3].split(".")[0], int(parts[2])))
                self.wfile.flush()
                return count(parts[1])
            if parts[0] == "hold" and len(parts) == 5:
                count(parts[1])
                if not wait_for(parts[1], int(parts[2]), 5):
                    return self.send_body(404, b"not seen together", "text/plain")
                return self.send_body(200, pattern(parts[4].split(".")[0], int(parts[3])))
            if parts[0] == "media" and len(parts) == 3:
                return self.send_body(200, media(parts[2].split(".")[0], int(parts[1])))
            if parts[0] == "data" and len(parts) == 3:
                tag = parts[2].split(".")[0]
                return self.send_body(200, pattern(tag, int(parts[1])))
            if parts[0] == "status" and len(parts) == 2:
                code = int(parts[1])
                return self.send_body(code, b"<html><body>error %d</body></html>" % code, "text/html")
            if parts[0] == "flaky" and len(parts) == 4:
                key, failures, code = parts[1], int(parts[2]), int(parts[3])
                with _flaky_lock:
                    seen = _flaky_counts.get(key, 0)
                    _flaky_counts[key] = seen + 1
                if seen < failures:
                    retry_after = parse_qs(url.query).get("retry-after")
                    extra = (("Retry-After", retry_after[0]),) if retry_after else ()
                    return self.send_body(code, b"try again", "text/plain", extra)
                return self.send_body(200, ("ok-" + key).encode())
            if parts[0] == "flakydata" and len(parts) == 6:
                key, failures, code = parts[1], int(parts[2]), int(parts[3])
                with _flaky_lock:
                    seen = _flaky_counts.get(key, 0)
                    _flaky_counts[key] = seen + 1
                if seen < failures:
                    return self.send_body(code, b"try again", "text/plain")
                return self.send_body(200, pattern(parts[5].split(".")[0], int(parts[4])))
            if parts[0] == "redirect":
                target = parse_qs(url.query).get("to", [""])[0]
                return self.send_body(302, b"", extra=(("Location", target),))
            if parts[0] == "loop":
                return self.send_body(302, b"", extra=(("Location", "/loop"),))
            if parts[0] == "stall":
                self.send_response(200)
                self.send_header("Content-Length", "1000000")
                self.end_headers()
                self.wfile.write(b"stal")
                self.wfile.flush()
                time.sleep(60)
                return
            if parts[0] in ("trickle", "endless"):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.end_headers()
                self.close_connection = True
                chunk = pattern(parts[0], 2048 if parts[0] == "trickle" else 65536)
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline:
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    if parts[0] == "trickle":
                        time.sleep(0.2)
                return
            if parts[0] == "reset":
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                self.close_connection = True
                return
        except (ValueError, BrokenPipeError, ConnectionResetError):
            return
        self.send_body(404, b"<html><body>not found</body></html>", "text/html")


def main():
    global _delay_seconds
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "--delay-ms":
        _delay_seconds = int(args[1]) / 1000.0
        args = args[2:]
    port = int(args[0]) if args else 0
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
