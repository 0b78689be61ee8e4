"""Times GET PATH on one keep-alive connection to 127.0.0.1:PORT every
10 ms for SECONDS, and prints the median, 99th percentile and slowest
answer in ms, per 10 s and over the whole run.

  probe.py PORT PATH SECONDS
"""
import socket
import sys
import time

port, path, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
request = f"GET {path} HTTP/1.1\r\nHost: x\r\n\r\n".encode()


def connect():
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def answer(s):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(65536)
        if not chunk:
            raise OSError("closed")
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    if not head.startswith(b"HTTP/1.1 200"):
        raise OSError("answer " + head[:20].decode())
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(body) < length:
        chunk = s.recv(65536)
        if not chunk:
            raise OSError("closed")
        body += chunk


def figures(times):
    times = sorted(times)
    if not times:
        return "no answers"
    return (f"{len(times)} answers, median {times[len(times) // 2]:.2f} ms, "
            f"p99 {times[min(len(times) - 1, int(len(times) * 0.99))]:.2f} ms, slowest {times[-1]:.2f} ms")


s = connect()
start = time.time()
window, everything, errors = [], [], 0
next_report = start + 10
while time.time() - start < seconds:
    asked = time.perf_counter()
    try:
        s.sendall(request)
        answer(s)
        took = (time.perf_counter() - asked) * 1000
        window.append(took)
        everything.append(took)
    except OSError:
        errors += 1
        s.close()
        s = connect()
    if time.time() >= next_report:
        print(f"probe {int(time.time() - start):3d} s: {figures(window)}", flush=True)
        window, next_report = [], next_report + 10
    time.sleep(0.01)
print(f"probe, whole run: {figures(everything)}; {errors} errors", flush=True)
