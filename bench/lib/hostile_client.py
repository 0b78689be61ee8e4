"""Hostile clients against the blog on 127.0.0.1:PORT, with the resident
memory of process PID sampled every 50 ms while they run.

  hostile_client.py PORT PID extensions BYTES   one chunk-size line with BYTES of extension
  hostile_client.py PORT PID trailers BYTES     BYTES of 60 KB trailer fields
  hostile_client.py PORT PID bodies COUNT SIZE  COUNT connections, each declaring SIZE and sending all but its last byte

Prints one line: the scenario, RSS before, the highest RSS while it ran, RSS
one second after, what was sent and how the server answered.
"""
import socket
import sys
import threading
import time


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Sampler:
    def __init__(self, pid):
        self.pid, self.peak, self.running = pid, 0, True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            self.peak = max(self.peak, rss_kib(self.pid))
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.peak


def status_of(data):
    if not data.startswith(b"HTTP/1.1 "):
        return "none"
    return data[9:12].decode()


def stream(port, head, piece, total):
    """Sends head, then piece again and again up to total bytes or until the
    server closes; returns the bytes sent and the answer's status."""
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(head)
    sent = 0
    try:
        while sent < total:
            s.sendall(piece)
            sent += len(piece)
    except OSError:
        pass
    s.settimeout(3)
    answer = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    except OSError:
        pass
    s.close()
    return sent, status_of(answer)


def bodies(port, count, size):
    payload = memoryview((f"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: {size}\r\n\r\n").encode() +
                         b"b" * (size - 1))
    conns = []  # [socket or None, bytes sent, answer]
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port))
        s.setblocking(False)
        conns.append([s, 0, b""])
    # Sends every connection's bytes as the server takes them; collects answers.
    deadline = time.time() + 120
    while time.time() < deadline:
        busy = False
        for c in conns:
            if c[0] is None or c[1] >= len(payload):
                continue
            busy = True
            try:
                c[1] += c[0].send(payload[c[1]:c[1] + (1 << 20)])
            except BlockingIOError:
                pass
            except OSError:
                c[1] = len(payload)
        receive(conns)
        if not busy:
            break
        time.sleep(0.001)
    return sum(1 for c in conns if c[1] >= len(payload)), conns


def receive(conns):
    for c in conns:
        if c[0] is None:
            continue
        try:
            data = c[0].recv(65536)
            if data:
                c[2] += data
            else:
                c[0].close()
                c[0] = None
        except BlockingIOError:
            pass
        except OSError:
            c[0].close()
            c[0] = None


def main():
    port, pid, mode = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    before = rss_kib(pid)
    sampler = Sampler(pid)
    if mode == "extensions":
        total = int(sys.argv[4])
        head = b"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1;x="
        sent, status = stream(port, head, b"a" * (1 << 20), total)
        outcome = f"sent {sent / 2**20:.0f} MiB of extension of {total / 2**20:.0f} MiB before the close; answer {status}"
    elif mode == "trailers":
        total = int(sys.argv[4])
        head = b"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n"
        field = b"X-T: " + b"a" * 60000 + b"\r\n"
        sent, status = stream(port, head, field * 16, total)
        outcome = f"sent {sent / 2**20:.0f} MiB of trailers of {total / 2**20:.0f} MiB before the close; answer {status}"
    elif mode == "bodies":
        count, size = int(sys.argv[4]), int(sys.argv[5])
        all_sent, conns = bodies(port, count, size)
        held_at = rss_kib(pid)
        # The bodies held now wait for their last byte until the idle limit ends them.
        deadline = time.time() + 15
        while time.time() < deadline and any(c[0] is not None for c in conns):
            receive(conns)
            time.sleep(0.05)
        statuses = {}
        for c in conns:
            st = status_of(c[2])
            statuses[st] = statuses.get(st, 0) + 1
        outcome = (f"{count} connections, {all_sent} sent all but the last byte of {size}; RSS with them held "
                   f"{held_at / 1024:.1f} MiB; answers {dict(sorted(statuses.items()))}")
    else:
        sys.exit(f"unknown mode {mode}")
    time.sleep(1)
    peak = sampler.stop()
    after = rss_kib(pid)
    print(f"{mode}: RSS before {before / 1024:.1f} MiB, highest while sending {peak / 1024:.1f} MiB, "
          f"1 s after {after / 1024:.1f} MiB; {outcome}", flush=True)


main()
