#!/usr/bin/python3
"""A fake gauge: a small FTP server that behaves as the gauge's server does.

- DOS-style listings in local time ("01-15-24  10:30AM       <DIR>          jobs").
- "\\" is a path separator and names are matched without regard to case.
- The two-argument "MDTM YYYYMMDDHHMMSS name" sets a file's time (local time).
- Users: "anonymous" (any password) at the root, which holds
  "Storage Card/TROV/{jobs,cal,Panels,Settings}"; "vek" (password from --vek-password) with an
  "Upgrade" folder.

Scripted misbehaviour for the tests, chosen by names:
- a command whose argument contains "hang_" gets no answer at all;
- "RETR stall_*" answers 150 and then sends nothing;
- "RETR drop_*" starts the transfer and drops every connection shortly after;
- "RETR short_*" sends the first half of the file and ends the transfer as if it were whole
  (SIZE still announces the whole file);
- "STOR refuse_*" is refused with 550;
- --refuse-stor NAME: every STOR of a file named NAME (any case) is refused with 550;
- --drop-stor NAME: the first COUNT (--drop-count, default 1) STORs of a file named NAME write
  half of the first bytes that arrive and then drop every connection;
- --hold-stor NAME: the first STOR of a file named NAME takes all the bytes but never sends its
  final reply;
- a folder holding a file "evil.marker" also lists "../x.wv3" and "a\\b.wv3".

Usage: fake_gauge.py ROOT [--vek-password PW] [--throttle BYTES_PER_SECOND] [--port N]
                         [--refuse-stor NAME] [--drop-stor NAME [--drop-count N]]
                         [--hold-stor NAME]
Prints "PORT <n>" on stdout once it listens on 127.0.0.1 (port N, or any free port).
"""

import argparse
import os
import re
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class GaugeFS(AbstractedFS):
    def ftpnorm(self, ftppath):
        return super().ftpnorm(ftppath.replace("\\", "/"))

    def ftp2fs(self, ftppath):
        # Resolve each part without regard to case, as the gauge's file system does.
        norm = self.ftpnorm(ftppath)
        path = self.root
        for part in [p for p in norm.split("/") if p]:
            exact = os.path.join(path, part)
            if not os.path.exists(exact) and os.path.isdir(path):
                for name in os.listdir(path):
                    if name.lower() == part.lower():
                        exact = os.path.join(path, name)
                        break
            path = exact
        return path

    def format_list(self, basedir, listing, ignore_err=True):
        extra = []
        if "evil.marker" in listing:
            extra = ["01-15-24  10:30AM                  100 ../x.wv3",
                     "01-15-24  10:30AM                  100 a\\b.wv3"]
        for name in listing:
            path = os.path.join(basedir, name)
            try:
                st = os.stat(path)
            except OSError:
                if ignore_err:
                    continue
                raise
            stamp = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(st.st_mtime))
            if os.path.isdir(path):
                line = "%s       <DIR>          %s" % (stamp, name)
            else:
                line = "%s %20d %s" % (stamp, st.st_size, name)
            yield (line + "\r\n").encode("utf8", "replace")
        for line in extra:
            yield (line + "\r\n").encode("utf8")


MDTM_SET = re.compile(r"^(\d{14}) (.+)$")


class DroppingDTPHandler(DTPHandler):
    """Drops the session in the middle of an upload when the command channel asks for it."""

    def handle_read(self):
        channel = self.cmd_channel
        if not getattr(channel, "drop_during_stor", False):
            return super().handle_read()
        chunk = self.recv(self.ac_in_buffer_size)
        if chunk and self.file_obj is not None:
            self.file_obj.write(chunk[:max(1, len(chunk) // 2)])
        channel.drop_during_stor = False
        channel.drop_everything()

    handle_read_event = handle_read

    def close(self):
        channel = self.cmd_channel
        if getattr(channel, "hold_stor_reply", False):
            channel.hold_stor_reply = False
            self._resp = None
        super().close()


class GaugeHandler(FTPHandler):
    refuse_stor = set()
    drop_stor = {}
    hold_stor = set()
    use_gmt_times = False
    abstracted_fs = GaugeFS
    banner = "fake gauge ready"
    auth_failed_timeout = 0.1

    def pre_process_command(self, line, cmd, arg):
        if "hang_" in arg:
            return  # never answered
        if cmd == "MDTM" and self.authenticated:
            m = MDTM_SET.match(arg)
            if m:
                return self.set_time(m.group(1), m.group(2))
        return super().pre_process_command(line, cmd, arg)

    def set_time(self, stamp, name):
        path = self.fs.ftp2fs(name)
        try:
            t = time.mktime(time.strptime(stamp, "%Y%m%d%H%M%S"))
            os.utime(path, (t, t))
        except (OSError, ValueError, OverflowError) as err:
            self.respond("550 %s." % err)
            return
        self.respond("213 Modify=%s; %s" % (stamp, name))

    def ftp_RETR(self, file):
        base = os.path.basename(file).lower()
        if base.startswith("stall_"):
            self.respond("150 File status okay. About to open data connection.")
            return
        if base.startswith("short_"):
            try:
                with open(file, "rb") as f:
                    data = f.read()
            except OSError as err:
                self.respond("550 %s." % err.strerror)
                return
            self.push_dtp_data(data[:len(data) // 2], isproducer=False, cmd="RETR")
            return file
        if base.startswith("drop_"):
            result = super().ftp_RETR(file)
            self.ioloop.call_later(0.3, self.drop_everything)
            return result
        return super().ftp_RETR(file)

    def drop_everything(self):
        if self.data_channel is not None:
            self.data_channel.close()
        self.close()

    def ftp_STOR(self, file, mode="w"):
        base = os.path.basename(file).lower()
        if base.startswith("refuse_") or base in GaugeHandler.refuse_stor:
            self.respond("550 Refused.")
            return
        if GaugeHandler.drop_stor.get(base, 0) > 0:
            GaugeHandler.drop_stor[base] -= 1
            self.drop_during_stor = True
        if base in GaugeHandler.hold_stor:
            GaugeHandler.hold_stor.discard(base)
            self.hold_stor_reply = True
        return super().ftp_STOR(file, mode)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--vek-password", default="1234")
    ap.add_argument("--throttle", type=int, default=0)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--refuse-stor", action="append", default=[])
    ap.add_argument("--drop-stor", action="append", default=[])
    ap.add_argument("--drop-count", type=int, default=1)
    ap.add_argument("--hold-stor", action="append", default=[])
    args = ap.parse_args()

    root = os.path.abspath(args.root)
    for folder in ("jobs", "cal", "Panels", "Settings"):
        os.makedirs(os.path.join(root, "Storage Card", "TROV", folder), exist_ok=True)
    vek_home = os.path.join(root, "vek")
    os.makedirs(os.path.join(vek_home, "Upgrade"), exist_ok=True)

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elradfmwMT")
    authorizer.add_user("vek", args.vek_password, vek_home, perm="elradfmwMT")

    handler = GaugeHandler
    handler.refuse_stor = {name.lower() for name in args.refuse_stor}
    handler.drop_stor = {name.lower(): args.drop_count for name in args.drop_stor}
    handler.hold_stor = {name.lower() for name in args.hold_stor}
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.masquerade_address = None
    if args.throttle > 0:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle
        handler.dtp_handler = Throttled
    else:
        handler.dtp_handler = DroppingDTPHandler

    import logging
    logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 64
    print("PORT %d" % server.address[1], flush=True)
    try:
        server.serve_forever(handle_exit=True)
    finally:
        server.close_all()


if __name__ == "__main__":
    sys.exit(main())
