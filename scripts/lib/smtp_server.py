"""The SMTP servers the test suite talks to, all in one process.

Usage: smtp_server.py DIR USER PASSWORD

Every server binds a free port, keeps what it receives under DIR/<server>/
and, once all of them listen, the process writes DIR/ports ("name port" lines)
and DIR/server.pid. SIGTERM stops it; the pid file is removed last.

Per server:
  NNNN.eml       the exact bytes of a received message (dot-stuffing undone)
  NNNN.envelope  "mail_from X", "mail_option X", "rcpt_to X", "auth_login X"
                 lines, written after the .eml
  commands.log   one line per connection event and command: "<tls> <VERB>",
                 <tls> being 1 when the connection is encrypted; CONNECT marks
                 a new connection and "*" a cancelled AUTH exchange
Recipients at rejected.test are refused with 550.
"""

import asyncio
import base64
import binascii
import logging
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, MISSING

USERNAME_CHALLENGE = "Username:"
PASSWORD_CHALLENGE = "Password:"


class Store:
    """Files of one server: received messages and the command log."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        os.makedirs(folder, exist_ok=True)
        self.log_path = os.path.join(folder, "commands.log")
        open(self.log_path, "ab").close()

    def record(self, tls, verb):
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write(f"{1 if tls else 0} {verb}\n")

    def save(self, envelope, login):
        self.count += 1
        base = os.path.join(self.folder, f"{self.count:04d}")
        with open(base + ".eml", "wb") as eml:
            eml.write(envelope.original_content)
        lines = [f"mail_from {envelope.mail_from}"]
        lines += [f"mail_option {o}" for o in envelope.mail_options]
        lines += [f"rcpt_to {r}" for r in envelope.rcpt_tos]
        if login is not None:
            lines.append(f"auth_login {login.decode('utf-8', 'replace')}")
        with open(base + ".envelope.tmp", "w", encoding="utf-8") as env:
            env.write("\n".join(lines) + "\n")
        os.replace(base + ".envelope.tmp", base + ".envelope")


class Handler:
    def __init__(self, store):
        self.store = store

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.lower().endswith("@rejected.test"):
            return "550 5.1.1 Recipient rejected"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        login = session.auth_data.login if session.auth_data else None
        self.store.save(envelope, login)
        return "250 Message accepted"


def credentials_checker(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user and auth_data.password == password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return check


class RecordingSMTP(SMTP):
    """aiosmtpd's SMTP that logs every command it gets, with the usual
    "Username:" / "Password:" LOGIN challenges."""

    AuthLoginUsernameChallenge = USERNAME_CHALLENGE
    AuthLoginPasswordChallenge = PASSWORD_CHALLENGE

    def __init__(self, store, **kwargs):
        super().__init__(Handler(store), **kwargs)
        self.store = store
        for verb, method in list(self._smtp_methods.items()):
            self._smtp_methods[verb] = self._recorded(verb, method)

    def _recorded(self, verb, method):
        async def run(arg):
            self.store.record(self._tls_protocol is not None, verb)
            return await method(arg)
        return run

    def connection_made(self, transport):
        if self._tls_protocol is None:
            self.store.record(False, "CONNECT")
        super().connection_made(transport)

    async def challenge_auth(self, challenge, encode_to_b64=True, log_client_response=False):
        challenge = challenge.encode() if isinstance(challenge, str) else challenge
        await self.push(b"334 " + (base64.b64encode(challenge) if encode_to_b64 else challenge))
        blob = (await self._reader.readline()).strip()
        if blob == b"*":
            self.store.record(self._tls_protocol is not None, "*")
            await self.push("501 5.7.0 Auth aborted")
            return MISSING
        try:
            return base64.b64decode(blob, validate=True)
        except binascii.Error:
            await self.push("501 5.5.2 Can't decode base64")
            return MISSING


class StockChallengeSMTP(RecordingSMTP):
    """aiosmtpd's own LOGIN challenges, "User Name\\0" and "Password\\0"."""

    AuthLoginUsernameChallenge = SMTP.AuthLoginUsernameChallenge
    AuthLoginPasswordChallenge = SMTP.AuthLoginPasswordChallenge


class NoEhloSMTP(RecordingSMTP):
    """An old server: refuses EHLO, so clients have to fall back to HELO."""

    async def smtp_EHLO(self, hostname):
        await self.push("502 5.5.2 EHLO not implemented")


class BadChallengeSMTP(RecordingSMTP):
    """Sends a LOGIN challenge that is not base64."""

    async def auth_LOGIN(self, _, args):
        if await self.challenge_auth("not base64!", encode_to_b64=False) is MISSING:
            return AuthResult(success=False, handled=True)
        await self.push("535 5.7.8 Unexpected answer")
        return AuthResult(success=False, handled=True)


def tls_context(folder, name):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    return context


async def serve(root, user, password):
    loop = asyncio.get_running_loop()
    certs = os.path.join(root, "certs")
    checker = credentials_checker(user, password)
    plain_auth = dict(authenticator=checker, auth_required=True, auth_require_tls=False)
    servers = {
        # name: (host, class, options)
        "plain": ("127.0.0.1", RecordingSMTP, dict(plain_auth, enable_SMTPUTF8=True)),
        "tls": ("127.0.0.1", RecordingSMTP,
                dict(authenticator=checker, auth_required=True,
                     tls_context=tls_context(certs, "localhost"))),
        "tls_other": ("127.0.0.1", RecordingSMTP,
                      dict(authenticator=checker, auth_required=True,
                           tls_context=tls_context(certs, "other"))),
        "notls": ("127.0.0.2", RecordingSMTP, plain_auth),
        "stock": ("127.0.0.1", StockChallengeSMTP, plain_auth),
        "noehlo": ("127.0.0.1", NoEhloSMTP, plain_auth),
        "badchallenge": ("127.0.0.1", BadChallengeSMTP, plain_auth),
    }
    ports = []
    for name, (host, cls, options) in servers.items():
        store = Store(os.path.join(root, name))

        def factory(cls=cls, store=store, options=options):
            return cls(store, hostname="smtp.test", loop=loop, **options)

        server = await loop.create_server(factory, host=host, port=0)
        ports.append(f"{name} {server.sockets[0].getsockname()[1]}")

    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, stop.set_result, None)
    loop.add_signal_handler(signal.SIGINT, stop.set_result, None)
    with open(os.path.join(root, "ports.tmp"), "w", encoding="utf-8") as out:
        out.write("\n".join(ports) + "\n")
    os.replace(os.path.join(root, "ports.tmp"), os.path.join(root, "ports"))
    await stop


def main():
    root, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
    logging.basicConfig(filename=os.path.join(root, "server.log"), level=logging.WARNING)
    pid_path = os.path.join(root, "server.pid")
    with open(pid_path, "w", encoding="utf-8") as pid:
        pid.write(f"{os.getpid()}\n")
    try:
        asyncio.run(serve(root, user, password))
    finally:
        os.remove(pid_path)


if __name__ == "__main__":
    main()
