"""The remote server against clients nobody here wrote.

Python's websockets (its sans-I/O connection, so a test decides which bytes
go out and when) and raw sockets talk to the real server through
remote_wire_harness: malformed upgrades, fragmented and oversized messages,
binary messages, clients that never sign in or fall silent, the ping, the
lock-out per client address (127.0.0.x on the loopback), a flood of
connections from many addresses, the cap on signed-in clients and the budget
of wrong PINs across all addresses. These run on the server's real clock and
limits.

    /usr/bin/python3 remote_wire_test.py path/to/remote_wire_harness
"""

import http.client
import json
import queue
import resource
import select
import socket
import subprocess
import sys
import threading
import time
import unittest

from websockets.client import ClientConnection
from websockets.frames import Opcode
from websockets.http11 import Response
from websockets.uri import parse_uri

HARNESS = None
PIN = "4826"
REFUSED = {"type": "denied", "message": "That PIN is not right."}
# The program's connection limits: connections still signing in, per address
# and in all, and signed-in clients.
SIGNING_IN_PER_ADDRESS = 4
SIGNING_IN_TOTAL = 32
SIGNED_IN_MOST = 16
WRONG_PIN_BUDGET = 30


class Harness:
    """The server's commands and the events the page would get."""

    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.replies = queue.Queue()
        self.events = queue.Queue()
        self.next_id = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            message = json.loads(line)
            (self.events if "event" in message else self.replies).put(message)

    def invoke(self, name, args):
        self.next_id += 1
        self.proc.stdin.write(json.dumps({"id": self.next_id, "invoke": name, "args": args}) + "\n")
        self.proc.stdin.flush()
        reply = self.replies.get(timeout=10)
        assert reply["id"] == self.next_id, reply
        return reply

    def drain_events(self):
        while not self.events.empty():
            self.events.get_nowait()

    def wait_event(self, match, timeout=5.0):
        """The first event for which match(event) holds, with when it came."""
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError("no such event came")
            try:
                event = self.events.get(timeout=left)
            except queue.Empty:
                continue
            if match(event):
                return event, time.monotonic()

    def commands(self, settle=0.3):
        time.sleep(settle)
        out = []
        while not self.events.empty():
            event = self.events.get_nowait()
            if event["event"] == "remote-cmd":
                out.append(event["payload"])
        return out

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=15)
        self.proc.stdout.close()


class WireClient:
    """A WebSocket client over a plain socket: websockets frames the bytes,
    the test chooses when they are sent (or that they never are)."""

    def __init__(self, port, source="127.0.0.1"):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=15, source_address=(source, 0))
        self.conn = ClientConnection(parse_uri(f"ws://127.0.0.1:{port}/ws"), max_size=None)
        self.conn.send_request(self.conn.connect())
        self.flush()
        self.pending = []
        self.closed = False
        self.response = self._next(lambda e: isinstance(e, Response))

    def flush(self):
        for data in self.conn.data_to_send():
            if data:
                self.sock.sendall(data)

    def _fill(self, timeout):
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return
        except ConnectionResetError:
            data = b""
        if data:
            self.conn.receive_data(data)
        else:
            self.conn.receive_eof()
            self.closed = True
        self.pending.extend(self.conn.events_received())

    def _next(self, match, timeout=5.0):
        end = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.pending):
                if match(event):
                    del self.pending[i]
                    return event
            if self.closed or time.monotonic() >= end:
                return None
            self._fill(max(0.01, end - time.monotonic()))

    def upgraded(self):
        return self.response is not None and self.response.status_code == 101

    def send(self, message):
        self.conn.send_text(json.dumps(message).encode())
        self.flush()

    def message(self, timeout=5.0):
        """The next text message, parsed; None when none came."""
        frame = self._next(lambda e: getattr(e, "opcode", None) == Opcode.TEXT, timeout)
        return json.loads(frame.data) if frame else None

    def sign_in(self, pin=PIN):
        self.send({"type": "auth", "pin": pin})
        reply = self.message()
        assert reply and reply["type"] == "authed", reply
        return reply["token"]

    def wait_closed(self, timeout=5.0):
        """Whether the server ended the connection (close frame or EOF)."""
        self._next(lambda e: getattr(e, "opcode", None) == Opcode.CLOSE, timeout)
        while not self.closed and timeout > 0:
            self._fill(0.2)
            timeout -= 0.2
        if self.closed:
            self.sock.close()
        return self.closed

    def close(self):
        self.sock.close()


def raw_exchange(port, request, timeout=5.0):
    """Sends raw bytes and reads until the server closes; what came back."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as sock:
        sock.sendall(request)
        received = b""
        while True:
            try:
                data = sock.recv(65536)
            except (socket.timeout, ConnectionResetError):
                return received, False
            if not data:
                return received, True
            received += data


# Linux: the local port is chosen at connect, not at bind, so binding to one
# of many loopback addresses costs nothing.
IP_BIND_ADDRESS_NO_PORT = 24


def knock(port, source):
    """A connection from `source` that is started and never sends a byte;
    it completes, or is refused, while the test carries on."""
    sock = socket.socket()
    sock.setsockopt(socket.SOL_IP, IP_BIND_ADDRESS_NO_PORT, 1)
    sock.bind((source, 0))
    sock.setblocking(False)
    sock.connect_ex(("127.0.0.1", port))
    return sock


def established(sock):
    try:
        sock.getpeername()
        return True
    except OSError:
        return False


def still_open(sockets, quiet):
    """The sockets the server has not closed, once none has closed for
    `quiet` seconds; the closed ones are closed here too. None of them sent
    anything, so anything to read means the server closed it."""
    sockets = list(sockets)
    while sockets:
        poller = select.poll()
        for sock, _ in sockets:
            poller.register(sock, select.POLLIN | select.POLLERR | select.POLLHUP)
        ready = {fd for fd, _ in poller.poll(quiet * 1000)}
        if not ready:
            break
        for sock, _ in [entry for entry in sockets if entry[0].fileno() in ready]:
            sock.close()
        sockets = [entry for entry in sockets if entry[0].fileno() != -1]
    return sockets


def turned_away(port, source):
    """Whether a new connection from `source` is closed without a byte of
    answer to its upgrade request."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5, source_address=(source, 0)) as sock:
            sock.sendall(f"GET /ws HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                         "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n".encode())
            return sock.recv(1024) == b""
    except (ConnectionResetError, BrokenPipeError):
        return True


def eventually(check, timeout=5.0):
    end = time.monotonic() + timeout
    while not check():
        if time.monotonic() >= end:
            return False
        time.sleep(0.05)
    return True


class OwnServer(unittest.TestCase):
    """A server of its own for each case, for cases that fill its limits."""

    def setUp(self):
        self.harness = Harness(HARNESS)
        self.port = free_port()
        started = self.harness.invoke("remote_start", {"port": self.port, "pin": PIN})
        assert started["ok"], started
        self.harness.invoke("remote_state", {"json": json.dumps({"master": 180})})
        self.clients = []
        self.addCleanup(self.stop)

    def stop(self):
        for client in self.clients:
            client.close()
        self.harness.invoke("remote_stop", {})
        self.harness.close()

    def client(self, source="127.0.0.1"):
        client = WireClient(self.port, source=source)
        self.clients.append(client)
        return client

    def let_in(self, source):
        """A client from `source` once the server lets one in (it notices a
        connection that left a moment after it left)."""
        end = time.monotonic() + 5
        while True:
            try:
                client = self.client(source)
                if client.upgraded():
                    return client
            except (EOFError, ConnectionError):
                pass
            self.assertLess(time.monotonic(), end, f"no client from {source} was let in")
            time.sleep(0.05)

    def signed_in(self, source="127.0.0.1"):
        client = self.client(source)
        token = client.sign_in()
        self.assertEqual(client.message(), {"type": "state", "state": {"master": 180}})
        return client, token

    def round_trip(self, client, value):
        """A command from the client reaches the page, and the state the page
        publishes then reaches the client."""
        self.harness.drain_events()
        client.send({"cmd": "master", "value": value})
        self.harness.wait_event(lambda e: e["event"] == "remote-cmd" and e["payload"] == {"cmd": "master", "value": value})
        self.harness.invoke("remote_state", {"json": json.dumps({"master": value})})
        self.assertEqual(client.message(), {"type": "state", "state": {"master": value}})


class RemoteFlood(OwnServer):
    def test_five_thousand_connections_are_held_off_while_a_signed_in_client_carries_on(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
        phone, _ = self.signed_in()
        sources = ["127.0.0.1"] + [f"127.0.0.{i}" for i in range(20, 120)]
        knocking = []
        for attempt in range(5000):
            knocking.append((knock(self.port, sources[attempt % len(sources)]), sources[attempt % len(sources)]))
            if attempt % 250 == 249:
                knocking = still_open(knocking, 0)
            if attempt % 1000 == 999:
                self.round_trip(phone, attempt // 1000)
        # Connections still waiting for the server's accept are given up;
        # then what the server keeps is what it holds.
        time.sleep(0.3)
        for sock, _ in knocking:
            if not established(sock):
                sock.close()
            else:
                # One the system completed with a SYN cookie while the
                # server's queue was full is unknown to the server until a
                # byte reaches it; then the server holds it or turns it away.
                try:
                    sock.send(b"G")
                except OSError:
                    sock.close()
        held = still_open([entry for entry in knocking if entry[0].fileno() != -1], 1.0)
        try:
            by_source = {}
            for _, source in held:
                by_source[source] = by_source.get(source, 0) + 1
            self.assertLessEqual(max(by_source.values()), SIGNING_IN_PER_ADDRESS, by_source)
            self.assertLessEqual(len(held), SIGNING_IN_TOTAL)
            self.round_trip(phone, 200)
            # The flood holds every place for a client signing in: a newcomer
            # is turned away until it lets go.
            self.assertTrue(turned_away(self.port, "127.0.0.200"))
        finally:
            for sock, _ in held:
                sock.close()
        self.let_in("127.0.0.200").sign_in()

    def test_one_address_holds_at_most_its_share_of_connections_signing_in(self):
        mine = [self.client("127.0.0.7") for _ in range(SIGNING_IN_PER_ADDRESS)]
        self.assertTrue(all(client.upgraded() for client in mine))
        self.assertTrue(turned_away(self.port, "127.0.0.7"))
        self.signed_in("127.0.0.8")
        # Signing in frees its place.
        mine[0].sign_in()
        self.let_in("127.0.0.7")

    def test_signed_in_clients_are_capped_and_the_next_waits_for_one_to_leave(self):
        signed = [self.signed_in(f"127.0.1.{i + 1}")[0] for i in range(SIGNED_IN_MOST - 1)]
        # Two upgraded together while there is room for one more.
        first, second = self.client("127.0.1.100"), self.client("127.0.1.101")
        first.sign_in()
        second.send({"type": "auth", "pin": PIN})
        self.assertIsNone(second.message(timeout=1), "no place for it: no token")
        self.assertTrue(second.wait_closed())
        self.assertEqual(second.conn.close_code, 1013)
        self.assertTrue(turned_away(self.port, "127.0.1.102"))

        signed[0].close()
        self.let_in("127.0.1.102").sign_in()


class RemotePinBudget(OwnServer):
    def test_wrong_pins_from_many_addresses_make_every_pin_wait_while_tokens_work(self):
        phone, token = self.signed_in()
        # Three wrong PINs from each of ten addresses: none of them is locked.
        for n in range(WRONG_PIN_BUDGET):
            guesser = self.client(f"127.0.2.{n // 3 + 1}")
            guesser.send({"type": "auth", "pin": "0000"})
            self.assertEqual(guesser.message(), REFUSED, f"wrong PIN {n + 1}")
            guesser.close()
        event, _ = self.harness.wait_event(lambda e: e["event"] == "remote-pins")
        self.assertEqual(event["payload"]["waiting"], True)
        self.assertTrue(1 <= event["payload"]["retryAfter"] <= 61, event)

        for source in ("127.0.2.200", "127.0.2.1"):
            with self.subTest(source=source):
                late = self.client(source)
                late.send({"type": "auth", "pin": PIN})
                reply = late.message()
                self.assertEqual(reply["type"], "denied")
                self.assertTrue(1 <= reply["retryAfter"] <= 61, reply)
                self.assertEqual(reply["message"], f"Too many wrong PINs. Try again in {reply['retryAfter']} seconds.")
                self.assertTrue(late.wait_closed())

        again = self.client("127.0.2.201")
        again.send({"type": "auth", "token": token})
        self.assertEqual(again.message(), {"type": "authed", "token": token})
        self.round_trip(phone, 99)


def free_port():
    with socket.socket() as probe:
        probe.bind(("0.0.0.0", 0))
        return probe.getsockname()[1]


class RemoteWire(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.harness = Harness(HARNESS)
        cls.port = free_port()
        started = cls.harness.invoke("remote_start", {"port": cls.port, "pin": PIN})
        assert started["ok"], started
        cls.harness.invoke("remote_state", {"json": json.dumps({"master": 180})})

    @classmethod
    def tearDownClass(cls):
        cls.harness.invoke("remote_stop", {})
        cls.harness.close()

    def setUp(self):
        self.harness.drain_events()

    def test_the_page_and_the_other_paths(self):
        cases = [("GET", "/", 200), ("GET", "/?x=1", 200), ("GET", "/index.html", 404), ("GET", "/ws", 400),
                 ("POST", "/", 405), ("GET", "/%2e%2e/etc/passwd", 404)]
        for method, path, status in cases:
            with self.subTest(method=method, path=path):
                http_conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
                http_conn.request(method, path)
                response = http_conn.getresponse()
                body = response.read()
                self.assertEqual(response.status, status)
                self.assertEqual(response.getheader("X-Content-Type-Options"), "nosniff")
                self.assertEqual(response.getheader("X-Frame-Options"), "DENY")
                self.assertEqual(response.getheader("Cache-Control"), "no-store")
                if status == 200:
                    self.assertEqual(response.getheader("Content-Type"), "text/html; charset=utf-8")
                    self.assertTrue(body.lower().startswith(b"<!doctype html"))
                http_conn.close()

    def test_a_malformed_upgrade_is_refused_and_the_server_carries_on(self):
        head = (f"GET /ws HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\nUpgrade: websocket\r\n"
                "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n").encode()
        cases = {
            "a key that is not 16 bytes": head + b"Sec-WebSocket-Key: c2hvcnQ=\r\n\r\n",
            "no key": head + b"\r\n",
            "another protocol version": head.replace(b"Version: 13", b"Version: 8")
            + b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
            "a head that never ends": b"GET /ws HTTP/1.1\r\nX: " + b"a" * 9000,
            "a foreign origin": head + b"Origin: http://evil.example\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
        }
        for what, request in cases.items():
            with self.subTest(what):
                received, closed = raw_exchange(self.port, request)
                self.assertTrue(closed, "the server should end the connection")
                self.assertNotIn(b" 101 ", received.split(b"\r\n")[0])
        client = WireClient(self.port)
        self.assertTrue(client.upgraded())
        client.sign_in()
        client.close()

    def test_fragments_are_one_message_and_count_towards_the_limit(self):
        client = WireClient(self.port)
        # A sign-in in three fragments.
        client.conn.send_text(b'{"type":"au', fin=False)
        client.conn.send_continuation(b'th","pin":"', fin=False)
        client.conn.send_continuation(PIN.encode() + b'"}', fin=True)
        client.flush()
        self.assertEqual(client.message()["type"], "authed")
        self.assertEqual(client.message(), {"type": "state", "state": {"master": 180}})

        client.conn.send_text(b'{"cmd":"mas', fin=False)
        client.conn.send_continuation(b'ter","value":77.7}', fin=True)
        client.flush()
        self.assertEqual(self.harness.commands(), [{"cmd": "master", "value": 78}])

        # Three fragments of 1500 bytes: no frame is too large, the message is.
        client.conn.send_text(b'{"cmd":"go","pad":"' + b"x" * 1481, fin=False)
        client.conn.send_continuation(b"x" * 1500, fin=False)
        client.conn.send_continuation(b"x" * 1498 + b'"}', fin=True)
        client.flush()
        self.assertTrue(client.wait_closed())
        self.assertEqual(client.conn.close_code, 1009)
        self.assertEqual(self.harness.commands(), [])
        client.close()

    def test_a_message_one_byte_over_the_limit_ends_the_connection(self):
        def padded(size):
            head, tail = b'{"cmd":"back","pad":"', b'"}'
            return head + b"y" * (size - len(head) - len(tail)) + tail

        client = WireClient(self.port)
        client.sign_in()
        client.conn.send_text(padded(4096))
        client.flush()
        self.assertEqual(self.harness.commands(), [{"cmd": "back"}])
        client.conn.send_text(padded(4097))
        client.flush()
        self.assertTrue(client.wait_closed())
        self.assertEqual(client.conn.close_code, 1009)
        client.close()

    def test_a_binary_message_is_ignored_and_the_connection_stays(self):
        client = WireClient(self.port)
        client.sign_in()
        client.conn.send_binary(json.dumps({"cmd": "blackout"}).encode())
        client.flush()
        self.assertEqual(self.harness.commands(), [])
        client.send({"cmd": "stop"})
        self.assertEqual(self.harness.commands(), [{"cmd": "stop"}])
        client.close()

    def test_the_lock_out_is_per_client_address(self):
        # 127.0.0.3 and .4 are used by this case only, so the lock-out does
        # not reach the other cases.
        locked = WireClient(self.port, source="127.0.0.3")
        for attempt in range(5):
            locked.send({"type": "auth", "pin": "0000"})
            self.assertEqual(locked.message(), REFUSED, f"wrong PIN {attempt + 1}")
        locked.send({"type": "auth", "pin": PIN})
        reply = locked.message()
        self.assertEqual(reply["type"], "denied")
        self.assertTrue(1 <= reply["retryAfter"] <= 61, reply)
        self.assertEqual(reply["message"], f"Too many wrong PINs. Try again in {reply['retryAfter']} seconds.")
        self.assertTrue(locked.wait_closed())
        locked.close()

        neighbour = WireClient(self.port, source="127.0.0.4")
        neighbour.sign_in()
        neighbour.close()

        again = WireClient(self.port, source="127.0.0.3")
        again.send({"type": "auth", "pin": PIN})
        self.assertEqual(again.message()["type"], "denied")
        self.assertTrue(again.wait_closed())
        again.close()

    def test_silent_clients_are_dropped_on_the_servers_clock(self):
        """A client that never signs in goes after 10 s without a word; a
        signed-in one is pinged every 2 s and, once it stops answering, goes
        7 to 9 s later, letting go of the flash it held. Run side by side."""
        results = {}

        def never_signs_in():
            client = WireClient(self.port)
            upgraded = time.monotonic()
            closed = client.wait_closed(timeout=14)
            results["never"] = (closed, time.monotonic() - upgraded,
                                [e for e in client.pending if getattr(e, "opcode", None) == Opcode.TEXT])
            client.close()

        def falls_silent():
            client = WireClient(self.port)
            client.sign_in()
            client.message()  # the state
            client.send({"cmd": "flash", "on": True})
            pings = []
            while len(pings) < 3:
                frame = client._next(lambda e: getattr(e, "opcode", None) == Opcode.PING, timeout=4)
                if frame is None:
                    break
                pings.append((time.monotonic(), frame.data))
                client.flush()  # the pong websockets queued
            silent_from = time.monotonic()
            # From here the pongs websockets queues are never sent.
            client.conn.data_to_send()
            results["pings"] = pings
            results["silent_from"] = silent_from
            results["silent_closed"] = client.wait_closed(timeout=14)
            client.close()

        threads = [threading.Thread(target=never_signs_in), threading.Thread(target=falls_silent)]
        for thread in threads:
            thread.start()
        released, released_at = self.harness.wait_event(
            lambda e: e["event"] == "remote-cmd" and e["payload"] == {"cmd": "flash", "on": False}, timeout=25)
        for thread in threads:
            thread.join(timeout=30)

        closed, after, texts = results["never"]
        self.assertTrue(closed)
        self.assertTrue(9.5 <= after <= 11.5, f"dropped {after:.1f} s after the upgrade")
        self.assertEqual(texts, [], "dropped without a reply")

        pings = results["pings"]
        self.assertEqual(len(pings), 3)
        self.assertTrue(all(data == b"" for _, data in pings))
        gaps = [b[0] - a[0] for a, b in zip(pings, pings[1:])]
        self.assertTrue(all(1.7 <= gap <= 2.5 for gap in gaps), gaps)

        silent_for = released_at - results["silent_from"]
        self.assertTrue(6.5 <= silent_for <= 9.5, f"released {silent_for:.1f} s after falling silent")
        self.assertTrue(results["silent_closed"])


if __name__ == "__main__":
    HARNESS = sys.argv.pop(1)
    unittest.main(verbosity=2)
