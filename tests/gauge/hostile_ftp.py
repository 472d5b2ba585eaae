#!/usr/bin/python3
"""A hostile FTP server for the client's bounds: loopback only, one client at a time, and itself
bounded (it ends after --lifetime seconds, and every endless stream stops when the client goes).

Modes:
- endless-list: logs on, then every LIST sends DOS-style entries without end on the data
  connection (and answers 226 only if the client ever closes it).
- slow-reply: the greeting arrives one byte every --delay seconds.
- endless-line: the greeting is one line that never ends.
- endless-multiline: the greeting opens a multi-line reply ("220-") that never closes.
- endless-pwd: an ordinary session whose every PWD opens a multi-line reply ("257-") that never
  closes.

Usage: hostile_ftp.py MODE [--lifetime S] [--delay S]
Prints "PORT <n>" on stdout once it listens on 127.0.0.1.
"""

import argparse
import socket
import sys
import time


def send_all(conn, data):
    try:
        conn.sendall(data)
        return True
    except OSError:
        return False


def read_line(conn, buf):
    while b"\r\n" not in buf[0]:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        buf[0] += chunk
    line, buf[0] = buf[0].split(b"\r\n", 1)
    return line.decode("latin-1")


def endless_listing(data_listener, until):
    data_listener.settimeout(10)
    try:
        data, _ = data_listener.accept()
    except OSError:
        return
    n = 0
    with data:
        while time.monotonic() < until:
            block = b"".join(b"01-15-24  10:30AM                  100 f%08d.wv3\r\n" % (n + i)
                             for i in range(256))
            n += 256
            if not send_all(data, block):
                return


def serve_session(conn, mode, until, delay):
    if mode == "slow-reply":
        for byte in b"220 this greeting takes its time to arrive in full\r\n":
            if time.monotonic() >= until or not send_all(conn, bytes([byte])):
                return
            time.sleep(delay)
        return
    if mode == "endless-line":
        send_all(conn, b"220 ")
        while time.monotonic() < until and send_all(conn, b"x" * 4096):
            pass
        return
    if mode == "endless-multiline":
        send_all(conn, b"220-welcome\r\n")
        while time.monotonic() < until and send_all(conn, b" more text\r\n" * 64):
            pass
        return

    # endless-list and endless-pwd: an ordinary session until LIST or PWD.
    send_all(conn, b"220 hostile gauge\r\n")
    buf = [b""]
    data_listener = None
    while time.monotonic() < until:
        line = read_line(conn, buf)
        if line is None:
            return
        cmd = line.split(" ", 1)[0].upper()
        if cmd == "USER":
            send_all(conn, b"230 logged on\r\n")
        elif cmd == "PWD" and mode == "endless-pwd":
            send_all(conn, b'257-"/" is the folder\r\n')
            while time.monotonic() < until and send_all(conn, b" and more\r\n" * 64):
                pass
            return
        elif cmd == "PWD":
            send_all(conn, b'257 "/" is the folder\r\n')
        elif cmd in ("TYPE", "CWD"):
            send_all(conn, b"200 ok\r\n")
        elif cmd == "PASV":
            if data_listener:
                data_listener.close()
            data_listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            data_listener.bind(("127.0.0.1", 0))
            data_listener.listen(1)
            port = data_listener.getsockname()[1]
            send_all(conn, b"227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n"
                     % (port >> 8, port & 255))
        elif cmd == "LIST" and data_listener:
            send_all(conn, b"150 here it comes\r\n")
            endless_listing(data_listener, until)
            data_listener.close()
            data_listener = None
            send_all(conn, b"226 done\r\n")
        elif cmd == "QUIT":
            send_all(conn, b"221 bye\r\n")
            return
        else:
            send_all(conn, b"502 not here\r\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["endless-list", "slow-reply", "endless-line",
                                     "endless-multiline", "endless-pwd"])
    ap.add_argument("--lifetime", type=float, default=60.0)
    ap.add_argument("--delay", type=float, default=1.0)
    args = ap.parse_args()

    until = time.monotonic() + args.lifetime
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    listener.settimeout(0.5)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while time.monotonic() < until:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        with conn:
            conn.settimeout(max(0.1, until - time.monotonic()))
            try:
                serve_session(conn, args.mode, until, args.delay)
            except OSError:
                pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
