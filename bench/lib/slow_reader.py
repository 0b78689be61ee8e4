"""Reads standard input at most RATE bytes a second, as a busy journal
would, and at its end writes to OUT the bytes it read in all and in its
busiest minute, and the first and last lines.

  slow_reader.py RATE OUT
"""
import os
import sys
import time

rate, out = int(sys.argv[1]), sys.argv[2]
total, start, minutes, first, last = 0, time.time(), {}, b"", b""
while True:
    began = time.time()
    data = os.read(0, min(rate // 10, 65536))
    if not data:
        break
    total += len(data)
    minute = int((began - start) // 60)
    minutes[minute] = minutes.get(minute, 0) + len(data)
    if not first:
        first = data.split(b"\n")[0]
    last = (last + data)[-4096:]
    time.sleep(max(0.0, len(data) / rate - (time.time() - began)))
tail = [line for line in last.split(b"\n") if line][-3:]
with open(out, "w") as f:
    f.write(f"standard error: {total} bytes in all, {max(minutes.values(), default=0)} in the busiest minute\n")
    f.write("first line: " + first.decode(errors="replace")[:300] + "\n")
    for line in tail:
        f.write("last lines: " + line.decode(errors="replace")[:300] + "\n")
