#!/usr/bin/python3
"""A real FTP server for the tests: users over one root folder.

Usage: ftpserver.py [--tls CERTFILE] [--pass-log FILE] [--slow BYTES MS] [--fault FILE]
                    ROOT USER PASSWORD PORTFILE
                    [USER2 PASSWORD2 STARTDIR]
USER starts in the root. USER2, when given, sees the same root but its login
starts in STARTDIR below it (as a web space's login starts in the user's home),
so that a path counted from the server's root and one counted from the login's
start folder land in different places.
--tls: the server also offers TLS (AUTH TLS, protected data connections;
logins without TLS stay allowed) with a certificate of its own for 127.0.0.1,
written to CERTFILE (PEM) for the client to trust. CERTFILE.mode, read at
every AUTH and PROT, may change how it answers them (absent or "tls": as
above):
  off          AUTH is refused, as a server without TLS refuses it;
  noprot       AUTH is taken, but PROT P is refused;
  nohandshake  AUTH is answered 234, then the connection closes before any
               TLS handshake;
  plain234     AUTH is answered 234 and at once by a plain reply, with no
               TLS after it (as a proxy between that strips TLS may answer);
  pbszdrop     AUTH is taken (and the handshake made), then the connection
               closes at PBSZ, before any reply to it.
--slow: a slow line. The server reads and sends a data connection's bytes
at no more than BYTES a second, with a small receive buffer (on connections
without TLS), and answers each step of a login (the greeting, USER, PASS)
MS milliseconds late.
--fault: FILE, read at every reply, may make the server misbehave (absent
or empty: it does not):
  no226        an upload's data all taken, its "226" is never sent;
  noquit       QUIT is never answered (the connection stays open);
  noreply      once logged in, no command is answered any more (the
               connection stays open).
--pass-log: every PASS that arrives appends "USER tls" or "USER clear" to
FILE: whether it came over TLS or in clear text (never the password).
Binds 127.0.0.1 on a free port and writes that port to PORTFILE once it
listens. Ends on SIGTERM.
"""
import logging
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class StartDirs:
    """What every handler of this server adds: the users' start folders and
    the log of how each PASS arrived."""
    start_dirs = {}
    pass_log = None
    login_delay = 0.0
    fault_file = None
    storing = False

    def fault(self):
        if not self.fault_file:
            return ""
        try:
            with open(self.fault_file) as f:
                return f.read().strip()
        except FileNotFoundError:
            return ""

    def pre_process_command(self, line, cmd, arg):
        self.storing = cmd in ("STOR", "APPE", "STOU")
        super().pre_process_command(line, cmd, arg)

    def ftp_QUIT(self, line):
        if self.fault() == "noquit":
            return
        super().ftp_QUIT(line)

    def respond(self, resp, logfun=None):
        fault = self.fault()
        if resp.startswith("226") and self.storing and fault == "no226":
            return
        if fault == "noreply" and self.authenticated:
            return
        send = super().respond
        args = (resp,) if logfun is None else (resp, logfun)
        if not self.login_delay or self.authenticated:
            send(*args)
            return

        def late():
            try:
                send(*args)
            except Exception:   # the client has gone meanwhile
                pass
        self.ioloop.call_later(self.login_delay, late)

    def on_login(self, username):
        start = self.start_dirs.get(username)
        if start:
            self.fs.cwd = start

    def over_tls(self):
        return False

    def ftp_PASS(self, line):
        if self.pass_log:
            with open(self.pass_log, "a") as f:
                f.write("%s %s\n" % (self.username, "tls" if self.over_tls() else "clear"))
        super().ftp_PASS(line)


class Handler(StartDirs, FTPHandler):
    pass


def make_certificate(certfile, keyfile):
    """A self-signed certificate for 127.0.0.1, valid for a month."""
    import datetime
    import ipaddress
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder()
            .subject_name(name).issuer_name(name)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.SubjectAlternativeName(
                [x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), critical=False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    with open(keyfile, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    with open(certfile, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))


def tls_mode(certfile):
    try:
        with open(certfile + ".mode") as f:
            return f.read().strip()
    except FileNotFoundError:
        return "tls"


def tls_handler(certfile):
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class TlsDataHandler(TLS_DTPHandler):
        # Clients start the data connection's handshake as soon as it is
        # open, before they send the command of the transfer; the plain data
        # handler takes early bytes for a closed connection.
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    class TlsHandler(StartDirs, TLS_FTPHandler):
        dtp_handler = TlsDataHandler

        def over_tls(self):
            return isinstance(self.socket, SSL.Connection) and self._ssl_established

        def ftp_AUTH(self, line):
            mode = tls_mode(certfile)
            if mode == "off":
                self.respond('500 Command "AUTH" not understood.')
                return
            if mode == "nohandshake":
                self.respond('234 AUTH %s successful.' % line.upper())
                self.close_when_done()
                return
            if mode == "plain234":
                self.push('234 AUTH %s successful.\r\n200 Plain text from here on.\r\n' % line.upper())
                return
            TLS_FTPHandler.ftp_AUTH(self, line)

        def ftp_PBSZ(self, line):
            if tls_mode(certfile) == "pbszdrop":
                self.close()
                return
            TLS_FTPHandler.ftp_PBSZ(self, line)

        def ftp_PROT(self, line):
            if line.upper() == "P" and tls_mode(certfile) == "noprot":
                self.respond("534 PROT P refused by policy.")
                return
            TLS_FTPHandler.ftp_PROT(self, line)

    from OpenSSL import SSL

    keyfile = certfile + ".key"
    make_certificate(certfile, keyfile)
    context = SSL.Context(SSL.TLS_METHOD)
    context.use_certificate_chain_file(certfile)
    context.use_privatekey_file(keyfile)
    context.set_options(SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3 | SSL.OP_NO_COMPRESSION)
    # Clients resume the control connection's session on the data
    # connections; without an id context OpenSSL refuses the resumption.
    context.set_session_id(b"talvo-test-ftp")
    TlsHandler.certfile = certfile
    TlsHandler.keyfile = keyfile
    TlsHandler.ssl_context = context
    return TlsHandler


def main():
    args = sys.argv[1:]
    certfile = None
    if args[:1] == ["--tls"]:
        certfile = args[1]
        args = args[2:]
    if args[:1] == ["--pass-log"]:
        StartDirs.pass_log = args[1]
        args = args[2:]
    slow = 0
    if args[:1] == ["--slow"]:
        slow = int(args[1])
        StartDirs.login_delay = int(args[2]) / 1000.0
        args = args[3:]
    if args[:1] == ["--fault"]:
        StartDirs.fault_file = args[1]
        args = args[2:]
    root, user, password, portfile = args[0:4]
    logging.basicConfig(level=logging.WARNING)
    os.umask(0o022)
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    handler = tls_handler(certfile) if certfile else Handler
    if slow > 0 and not certfile:
        from pyftpdlib.handlers import ThrottledDTPHandler

        class SlowDataHandler(ThrottledDTPHandler):
            read_limit = slow
            write_limit = slow

            def __init__(self, sock, cmd_channel):
                # A small receive buffer, as a slow line has: a client's
                # upload cannot hand the whole file to the system's buffers
                # at once, it has to go on sending for the time it takes.
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
                super().__init__(sock, cmd_channel)

        handler.dtp_handler = SlowDataHandler
    if len(args) >= 7:
        user2, password2, start = args[4:7]
        start = "/" + start.strip("/")
        os.makedirs(os.path.join(root, start.lstrip("/")), mode=0o755, exist_ok=True)
        auth.add_user(user2, password2, root, perm="elradfmwMT")
        StartDirs.start_dirs[user2] = start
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
