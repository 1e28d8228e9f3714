#!/usr/bin/python3
"""A real FTP server for the tests: one user over one root folder.

Usage: ftpserver.py ROOT USER PASSWORD PORTFILE
Binds 127.0.0.1 on a free port and writes that port to PORTFILE once it
listens. Ends on SIGTERM.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, portfile = sys.argv[1:5]
    logging.basicConfig(level=logging.WARNING)
    os.umask(0o022)
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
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
