"""Readers and writers against a running blog; see bench/soak/run.

Writers add and edit articles and add, edit and delete tags through the admin
forms, each change carrying a version number in its text. Every answer of a
change is noted with the moment it arrived; any page read that starts later
must show that version or a newer one. At the end the database must hold the
last acknowledged version of everything.
"""
import argparse
import base64
import http.client
import random
import re
import shlex
import subprocess
import sys
import threading
import time
import urllib.parse


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.requests = 0
        self.changes = 0
        self.server_errors = 0
        self.stale = 0
        self.other = 0
        self.faults = []

    def add(self, **counts):
        with self.lock:
            for name, n in counts.items():
                setattr(self, name, getattr(self, name) + n)

    def fault(self, text):
        with self.lock:
            if len(self.faults) < 20:
                self.faults.append(text)


class Known:
    """What writers have had acknowledged: path -> (version, moment, marker)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.pages = {}  # path -> list of (acked_at, version, kind) kind: "shows" or "gone"

    def deleting(self, path):
        """A deletion is on its way: the page may be gone before its answer."""
        with self.lock:
            self.pages.setdefault(path, []).append((float("inf"), 0, "deleting"))

    def being_deleted(self, path):
        with self.lock:
            return any(kind == "deleting" for _, _, kind in self.pages.get(path, []))

    def ack(self, path, version, kind):
        with self.lock:
            self.pages.setdefault(path, []).append((time.monotonic(), version, kind))

    def expected(self, path, started):
        """The newest change of `path` acknowledged before `started`."""
        with self.lock:
            best = None
            for acked_at, version, kind in self.pages.get(path, []):
                if acked_at < started:
                    best = (version, kind)
            return best

    def paths(self):
        with self.lock:
            return list(self.pages)


class Client:
    def __init__(self, port, auth, stats):
        self.port = port
        self.auth = auth
        self.stats = stats
        self.conn = None

    def request(self, method, path, body=None, admin=False):
        headers = {}
        if admin:
            headers["Authorization"] = self.auth
        if body is not None:
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        for attempt in range(2):
            try:
                if self.conn is None:
                    self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
                self.conn.request(method, path, body=body, headers=headers)
                response = self.conn.getresponse()
                data = response.read()
                self.stats.add(requests=1)
                if response.status >= 500:
                    self.stats.add(server_errors=1)
                    self.stats.fault(f"{method} {path}: {response.status}")
                if response.getheader("Connection", "").lower() == "close":
                    self.conn.close()
                    self.conn = None
                return response.status, data.decode("utf-8", "replace")
            except (http.client.HTTPException, OSError) as e:
                if self.conn:
                    self.conn.close()
                self.conn = None
                if attempt == 1:
                    self.stats.add(other=1)
                    self.stats.fault(f"{method} {path}: {e!r}")
                    return 0, ""
        return 0, ""


def check_page(client, known, stats, path):
    started = time.monotonic()
    status, body = client.request("GET", path)
    want = known.expected(path, started)
    if want is None or status == 0:
        return
    version, kind = want
    if status == 404 and known.being_deleted(path):
        return
    if kind == "gone":
        if status != 404:
            stats.add(stale=1)
            stats.fault(f"GET {path}: {status} after its deletion was acknowledged")
        return
    url = path.rsplit("/", 1)[1]
    shown = [int(v) for v in re.findall("soak" + re.escape(url) + r"v(\d+)x", body)]
    if status != 200 or not shown or max(shown) < version:
        stats.add(stale=1)
        stats.fault(f"GET {path}: {status}, versions {sorted(set(shown))[-3:]} but {version} was acknowledged")


def reader(client, known, stats, deadline, fixed_paths):
    rng = random.Random()
    while time.monotonic() < deadline:
        paths = known.paths()
        if paths and rng.random() < 0.6:
            check_page(client, known, stats, rng.choice(paths))
        else:
            check_page(client, known, stats, rng.choice(fixed_paths))


MAX_ARTICLES = 40  # per writer
MAX_TAGS = 15


def form(fields):
    return urllib.parse.urlencode(fields)


def writer(n, client, sql, known, stats, deadline, final):
    rng = random.Random(n)
    articles = {}  # id -> (url, version, tag ids)
    tags = {}  # id -> (url, version)
    deleted = []  # tag ids
    serial = 0

    def article_fields(url, version, tag_ids):
        marker = f"soak{url}v{version}x"
        fields = [("title", f"Статья {marker}"), ("image", "/img/soak.svg"), ("url", url),
                  ("text", f"<p>{marker} текст</p>"), ("preview_text", f"превью {marker}"),
                  ("meta_keywords", "soak"), ("meta_description", f"описание {marker}"),
                  ("is_active", "on"), ("publish_time", "2025-01-02")]
        fields += [("tag", str(t)) for t in tag_ids]
        return fields

    def lookup(table, url):
        for attempt in range(5):
            done = subprocess.run(sql + ["-N", "-e", f"SELECT id FROM {table} WHERE url = '{url}'"],
                                  capture_output=True, text=True)
            if done.returncode == 0:
                out = done.stdout.strip()
                return int(out) if out else None
            time.sleep(0.2)
        stats.fault(f"looking up {table} {url}: {done.stderr.strip()}")
        stats.add(other=1)
        return None

    while time.monotonic() < deadline:
        serial += 1
        action = rng.random()
        # The data stays about the same size once the writer has its share,
        # so memory has no reason to grow.
        if not articles or (action < 0.25 and len(articles) < MAX_ARTICLES):
            url = f"w{n}a{serial}"
            tag_ids = rng.sample(sorted(tags), min(len(tags), 2))
            status, _ = client.request("POST", "/admin/article/add", form(article_fields(url, 1, tag_ids)), True)
            if status == 302:
                stats.add(changes=1)
                changed = f"/article/{url}"
                known.ack(changed, 1, "shows")
                article_id = lookup("article", url)
                if article_id is not None:
                    articles[article_id] = (url, 1, tag_ids)
            else:
                stats.fault(f"add article {url}: {status}")
                stats.add(other=1)
        elif action < 0.55:
            article_id = rng.choice(sorted(articles))
            url, version, tag_ids = articles[article_id]
            version += 1
            fields = article_fields(url, version, tag_ids) + [("action", "save")]
            status, _ = client.request("POST", f"/admin/article/edit/{article_id}", form(fields), True)
            if status == 302:
                stats.add(changes=1)
                changed = f"/article/{url}"
                known.ack(changed, version, "shows")
                articles[article_id] = (url, version, tag_ids)
            else:
                stats.fault(f"edit article {article_id}: {status}")
                stats.add(other=1)
        elif not tags or (action < 0.75 and len(tags) < MAX_TAGS):
            url = f"w{n}t{serial}"
            status, _ = client.request("POST", "/admin/tag/add", form([("tag", f"Тег soak{url}v1x"), ("url", url)]), True)
            if status == 302:
                stats.add(changes=1)
                changed = f"/tag/{url}"
                known.ack(changed, 1, "shows")
                tag_id = lookup("tag", url)
                if tag_id is not None:
                    tags[tag_id] = (url, 1)
            else:
                stats.fault(f"add tag {url}: {status}")
                stats.add(other=1)
        elif action < 0.92:
            tag_id = rng.choice(sorted(tags))
            url, version = tags[tag_id]
            version += 1
            status, _ = client.request("POST", f"/admin/tag/edit/{tag_id}",
                                       form([("tag", f"Тег soak{url}v{version}x"), ("url", url)]), True)
            if status == 302:
                stats.add(changes=1)
                changed = f"/tag/{url}"
                known.ack(changed, version, "shows")
                tags[tag_id] = (url, version)
            else:
                stats.fault(f"edit tag {tag_id}: {status}")
                stats.add(other=1)
        else:
            tag_id = rng.choice(sorted(tags))
            url, version = tags[tag_id]
            known.deleting(f"/tag/{url}")
            status, _ = client.request("POST", f"/admin/tag/delete/{tag_id}", "", True)
            if status == 302:
                stats.add(changes=1)
                changed = f"/tag/{url}"
                known.ack(changed, version + 1, "gone")
                del tags[tag_id]
                deleted.append(tag_id)
                for article_id, (a_url, a_version, a_tags) in articles.items():
                    articles[article_id] = (a_url, a_version, [t for t in a_tags if t != tag_id])
            else:
                stats.fault(f"delete tag {tag_id}: {status}")
                stats.add(other=1)
        # The change must show on its own page at once.
        if status == 302:
            check_page(client, known, stats, changed)
    final.append((articles, tags, deleted))


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def table_rows(sql, query):
    out = subprocess.run(sql + ["-N", "-e", query], capture_output=True, text=True, check=True).stdout
    return dict(line.split("\t", 1) for line in out.splitlines() if line)


def verify_database(sql, finals, stats):
    titles = table_rows(sql, "SELECT id, title FROM article")
    names = table_rows(sql, "SELECT id, tag FROM tag")
    checked = 0
    for articles, tags, deleted in finals:
        for article_id, (url, version, _) in articles.items():
            checked += 1
            title = titles.get(str(article_id))
            if title != f"Статья soak{url}v{version}x":
                stats.fault(f"article {article_id}: stored {title!r}, acknowledged version {version}")
                stats.add(other=1)
        for tag_id, (url, version) in tags.items():
            checked += 1
            name = names.get(str(tag_id))
            if name != f"Тег soak{url}v{version}x":
                stats.fault(f"tag {tag_id}: stored {name!r}, acknowledged version {version}")
                stats.add(other=1)
        for tag_id in deleted:
            checked += 1
            if str(tag_id) in names:
                stats.fault(f"tag {tag_id}: still stored after its deletion was acknowledged")
                stats.add(other=1)
    return checked


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--readers", type=int, default=6)
    parser.add_argument("--writers", type=int, default=2)
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--sql", required=True)
    parser.add_argument("--without-tag-feeds", action="store_true",
                        help="leave out /tag/X/feed.xml (its statement has crashed MariaDB 10.11)")
    args = parser.parse_args()

    sql = shlex.split(args.sql)
    auth = "Basic " + base64.b64encode(f"{args.user}:{args.password}".encode()).decode()
    stats = Stats()
    known = Known()

    probe = Client(args.port, auth, stats)
    fixed = ["/", "/feed.xml", "/sitemap.xml", "/robots.txt", "/css/site.css?v=soak"]
    for table, prefix in (("tag", "/tag/"), ("article", "/article/")):
        urls = subprocess.run(sql + ["-N", "-e", f"SELECT url FROM {table}"], capture_output=True, text=True,
                              check=True).stdout.split()
        fixed += [prefix + u for u in urls]
        if table == "tag" and not args.without_tag_feeds:
            fixed += [prefix + u + "/feed.xml" for u in urls]

    start = time.monotonic()
    deadline = start + args.seconds
    finals = []
    threads = [threading.Thread(target=reader, args=(Client(args.port, auth, stats), known, stats, deadline, fixed))
               for _ in range(args.readers)]
    threads += [threading.Thread(target=writer, args=(i, Client(args.port, auth, stats), sql, known, stats, deadline,
                                                      finals))
                for i in range(args.writers)]
    for t in threads:
        t.start()

    samples = []  # (seconds since start, VmRSS KiB)
    while time.monotonic() < deadline:
        samples.append((time.monotonic() - start, rss_kib(args.pid)))
        time.sleep(min(5, max(0.1, deadline - time.monotonic())))
    for t in threads:
        t.join()
    samples.append((time.monotonic() - start, rss_kib(args.pid)))
    # The admin pages too, once, after everything.
    for path in ("/admin", "/admin/tag"):
        probe.request("GET", path, admin=True)

    try:
        checked = verify_database(sql, finals, stats)
    except subprocess.CalledProcessError as e:
        checked = 0
        stats.fault(f"reading the database back: {e.stderr.strip() if e.stderr else e}")
        stats.add(other=1)

    # Memory: after a warm-up of a fifth of the run, the last quarter's
    # average against the second fifth's.
    warm = [kib for t, kib in samples if args.seconds * 0.2 <= t < args.seconds * 0.4]
    late = [kib for t, kib in samples if t >= args.seconds * 0.75]
    warm_avg = sum(warm) / len(warm) if warm else 0
    late_avg = sum(late) / len(late) if late else 0
    growth = (late_avg - warm_avg) / warm_avg if warm_avg else 0
    print(f"duration {args.seconds:.0f} s, {args.readers} readers, {args.writers} writers")
    print(f"requests {stats.requests} ({stats.requests / args.seconds:.0f}/s), changes {stats.changes}, "
          f"rows checked {checked}")
    print(f"errors: 5xx {stats.server_errors}, stale pages {stats.stale}, other {stats.other}")
    print(f"VmRSS KiB: start {samples[0][1]}, after warm-up {warm_avg:.0f}, last quarter {late_avg:.0f}, "
          f"max {max(k for _, k in samples)}, end {samples[-1][1]} ({growth * 100:+.1f}%)")
    for fault in stats.faults:
        print("fault:", fault)
    flat = growth < 0.10
    if not flat:
        print("memory grew by more than 10% after warm-up")
    ok = stats.server_errors == 0 and stats.stale == 0 and stats.other == 0 and flat
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
