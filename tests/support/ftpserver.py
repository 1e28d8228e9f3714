#!/usr/bin/python3
"""A real FTP server for the tests: users over one root folder.

Usage: ftpserver.py ROOT USER PASSWORD PORTFILE [USER2 PASSWORD2 STARTDIR]
USER starts in the root. USER2, when given, sees the same root but its login
starts in STARTDIR below it (as a web space's login starts in the user's home),
so that a path counted from the server's root and one counted from the login's
start folder land in different places.
Binds 127.0.0.1 on a free port and writes that port to PORTFILE once it
listens. Ends on SIGTERM.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class Handler(FTPHandler):
    start_dirs = {}

    def on_login(self, username):
        start = self.start_dirs.get(username)
        if start:
            self.fs.cwd = start


def main():
    root, user, password, portfile = sys.argv[1:5]
    logging.basicConfig(level=logging.WARNING)
    os.umask(0o022)
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    handler = Handler
    if len(sys.argv) >= 8:
        user2, password2, start = sys.argv[5:8]
        start = "/" + start.strip("/")
        os.makedirs(os.path.join(root, start.lstrip("/")), mode=0o755, exist_ok=True)
        auth.add_user(user2, password2, root, perm="elradfmwMT")
        Handler.start_dirs[user2] = start
    handler.authorizer = auth
    handler.permit_foreign_addresses = False
    handler.passive_ports = None
    handler.banner = "test server ready"
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    tmp = portfile + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, portfile)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
