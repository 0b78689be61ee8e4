// Requests COUNT distinct spellings of one page's address from the blog at
// 127.0.0.1:PORT, as fast as the server answers: PREFIX followed by WORD with
// its letters in other cases and with accents (raw UTF-8), which a database
// collation such as utf8mb4_general_ci matches to WORD. Spelling number n is
// n written in mixed radix over the letters' variants, so spellings FIRST to
// FIRST + COUNT - 1 are all different. CONNECTIONS keep-alive connections
// each keep DEPTH requests in flight (pipelined).
//
//   spelling_flood PORT PREFIX WORD FIRST COUNT CONNECTIONS DEPTH EVERY PID
//
// After every EVERY answers, and after the last, prints
// "ANSWERED RSS_KIB PEAK_KIB SECONDS" with VmRSS and VmHWM of process PID.
// Every answer must be 200: any other status, a closed connection or 30 s
// without an answer ends it with status 1 and says which spelling.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kMaxVariants = 16, kMaxWord = 512, kRequestLimit = 4096, kHeadLimit = 16384, kStallSeconds = 30 };

// Spellings of each ASCII letter that utf8mb4_general_ci takes for it.
static const char* const kLetterVariants[26] = {
    ['a' - 'a'] = "a A à á â ã ä å À Á Â Ã Ä Å",
    ['c' - 'a'] = "c C ç Ç",
    ['e' - 'a'] = "e E è é ê ë È É Ê Ë",
    ['i' - 'a'] = "i I ì í î ï Ì Í Î Ï",
    ['n' - 'a'] = "n N ñ Ñ",
    ['o' - 'a'] = "o O ò ó ô õ ö Ò Ó Ô Õ Ö",
    ['u' - 'a'] = "u U ù ú û ü Ù Ú Û Ü",
    ['y' - 'a'] = "y Y ý ÿ Ý",
};

struct Letter {
  int count;                     // 1 for a character that has no other spelling
  const char* text[kMaxVariants];
  size_t size[kMaxVariants];
};

static struct Letter word_letters[kMaxWord];
static size_t word_size;
static char variant_store[kMaxWord * kMaxVariants * 4];

// One connection: requests sent and not yet answered, in order, and what
// has been read of the answers.
struct Conn {
  int fd;
  uint64_t* pending;  // spelling numbers, a ring of DEPTH
  int pending_first, pending_count;
  char* out;          // request bytes not yet sent
  size_t out_size, out_sent;
  char* in;           // answer bytes not yet consumed
  size_t in_size, in_capacity;
};

static double NowSeconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void Die(const char* what) {
  fprintf(stderr, "spelling_flood: %s%s%s\n", what, errno ? ": " : "", errno ? strerror(errno) : "");
  exit(1);
}

static void PrepareWord(const char* word) {
  word_size = strlen(word);
  if (word_size == 0 || word_size > kMaxWord) Die("WORD must have 1 to 512 bytes");
  char* store = variant_store;
  for (size_t i = 0; i < word_size; ++i) {
    struct Letter* letter = &word_letters[i];
    unsigned char c = (unsigned char)word[i];
    char lower = (char)(c | 0x20);
    bool is_letter = lower >= 'a' && lower <= 'z';
    char buffer[64];
    if (is_letter && kLetterVariants[lower - 'a']) {
      snprintf(buffer, sizeof buffer, "%s", kLetterVariants[lower - 'a']);
    } else if (is_letter) {
      snprintf(buffer, sizeof buffer, "%c %c", lower, lower - 0x20);
    } else {
      snprintf(buffer, sizeof buffer, "%c", c);
    }
    letter->count = 0;
    for (char* part = strtok(buffer, " "); part; part = strtok(NULL, " ")) {
      size_t size = strlen(part);
      memcpy(store, part, size);
      letter->text[letter->count] = store;
      letter->size[letter->count] = size;
      ++letter->count;
      store += size;
    }
  }
}

// How many spellings WORD has, or UINT64_MAX when more than that.
static uint64_t SpellingCount(void) {
  uint64_t total = 1;
  for (size_t i = 0; i < word_size; ++i) {
    if (total > UINT64_MAX / (uint64_t)word_letters[i].count) return UINT64_MAX;
    total *= (uint64_t)word_letters[i].count;
  }
  return total;
}

// Writes spelling n into out; returns its size.
static size_t Spelling(uint64_t n, char* out) {
  size_t size = 0;
  for (size_t i = 0; i < word_size; ++i) {
    const struct Letter* letter = &word_letters[i];
    int digit = (int)(n % (uint64_t)letter->count);
    n /= (uint64_t)letter->count;
    memcpy(out + size, letter->text[digit], letter->size[digit]);
    size += letter->size[digit];
  }
  return size;
}

static void ReportSpelling(uint64_t n, const char* prefix) {
  char spelling[kMaxWord * 2 + 1];
  spelling[Spelling(n, spelling)] = '\0';
  fprintf(stderr, "spelling_flood: the request was GET %s%s\n", prefix, spelling);
}

static int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) Die("socket");
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr.s_addr = htonl(0x7f000001u)};
  if (connect(fd, (struct sockaddr*)&to, sizeof to) != 0 && errno != EINPROGRESS) Die("connect");
  return fd;
}

// VmRSS and VmHWM of process pid, in KiB.
static void Memory(int pid, long* rss, long* peak) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", pid);
  FILE* file = fopen(path, "r");
  if (!file) Die("the server's /proc status");
  *rss = *peak = -1;
  while (fgets(line, sizeof line, file)) {
    if (strncmp(line, "VmRSS:", 6) == 0) *rss = atol(line + 6);
    if (strncmp(line, "VmHWM:", 6) == 0) *peak = atol(line + 6);
  }
  fclose(file);
}

// Parses one whole answer at the start of conn's input: its size, or 0 when
// more bytes are needed. Sets *status.
static size_t WholeAnswer(const struct Conn* conn, int* status) {
  const char* end = memmem(conn->in, conn->in_size, "\r\n\r\n", 4);
  if (!end) {
    if (conn->in_size > kHeadLimit) Die("an answer's head is too large");
    return 0;
  }
  size_t head = (size_t)(end + 4 - conn->in);
  if (head < 12 || strncmp(conn->in, "HTTP/1.1 ", 9) != 0) Die("an answer that is not HTTP/1.1");
  *status = atoi(conn->in + 9);
  long long length = -1;
  for (const char* line = memmem(conn->in, head, "\r\n", 2); line && line < end;
       line = memmem(line + 2, (size_t)(end - line), "\r\n", 2)) {
    if (strncasecmp(line + 2, "Content-Length:", 15) == 0) length = atoll(line + 17);
    if (strncasecmp(line + 2, "Transfer-Encoding:", 18) == 0) Die("a chunked answer: this client reads Content-Length only");
  }
  if (length < 0) Die("an answer without Content-Length");
  if (conn->in_size < head + (size_t)length) return 0;
  return head + (size_t)length;
}

int main(int argc, char** argv) {
  if (argc != 10) {
    fprintf(stderr, "usage: spelling_flood PORT PREFIX WORD FIRST COUNT CONNECTIONS DEPTH EVERY PID\n");
    return 2;
  }
  int port = atoi(argv[1]);
  const char* prefix = argv[2];
  PrepareWord(argv[3]);
  uint64_t first = strtoull(argv[4], NULL, 10), count = strtoull(argv[5], NULL, 10);
  int connections = atoi(argv[6]), depth = atoi(argv[7]);
  uint64_t every = strtoull(argv[8], NULL, 10);
  int pid = atoi(argv[9]);
  if (connections < 1 || depth < 1 || every < 1) Die("CONNECTIONS, DEPTH and EVERY must be positive");
  if (first + count < first || SpellingCount() < first + count) Die("WORD has fewer spellings than FIRST + COUNT");

  int epoll = epoll_create1(0);
  if (epoll < 0) Die("epoll_create1");
  struct Conn* conns = calloc((size_t)connections, sizeof *conns);
  for (int i = 0; i < connections; ++i) {
    conns[i].fd = Connect(port);
    conns[i].pending = calloc((size_t)depth, sizeof(uint64_t));
    conns[i].out = malloc((size_t)depth * kRequestLimit);
    conns[i].in_capacity = 1 << 16;
    conns[i].in = malloc(conns[i].in_capacity);
    struct epoll_event event = {.events = EPOLLIN | EPOLLOUT | EPOLLET, .data.u32 = (uint32_t)i};
    if (epoll_ctl(epoll, EPOLL_CTL_ADD, conns[i].fd, &event) != 0) Die("epoll_ctl");
  }

  uint64_t next = first, end = first + count, answered = 0, next_report = every < count ? every : count;
  double start = NowSeconds(), last_answer = start;
  struct epoll_event events[256];
  while (answered < count) {
    int ready = epoll_wait(epoll, events, 256, 1000);
    if (ready < 0 && errno != EINTR) Die("epoll_wait");
    if (NowSeconds() - last_answer > kStallSeconds) Die("no answer for 30 s");
    for (int e = 0; e < ready; ++e) {
      struct Conn* conn = &conns[events[e].data.u32];
      // Read every answer there is.
      for (;;) {
        if (conn->in_size == conn->in_capacity) {
          conn->in_capacity *= 2;
          conn->in = realloc(conn->in, conn->in_capacity);
        }
        ssize_t n = recv(conn->fd, conn->in + conn->in_size, conn->in_capacity - conn->in_size, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (conn->pending_count > 0) ReportSpelling(conn->pending[conn->pending_first], prefix);
          errno = n < 0 ? errno : 0;
          Die("the server closed a connection");
        }
        conn->in_size += (size_t)n;
        int status = 0;
        size_t size;
        while (conn->in_size > 0 && (size = WholeAnswer(conn, &status)) > 0) {
          if (conn->pending_count == 0) Die("an answer that no request asked for");
          uint64_t asked = conn->pending[conn->pending_first];
          if (status != 200) {
            ReportSpelling(asked, prefix);
            fprintf(stderr, "spelling_flood: answered %d after %llu answers\n", status, (unsigned long long)answered);
            exit(1);
          }
          conn->pending_first = (conn->pending_first + 1) % depth;
          --conn->pending_count;
          memmove(conn->in, conn->in + size, conn->in_size - size);
          conn->in_size -= size;
          ++answered;
          last_answer = NowSeconds();
          if (answered == next_report) {
            long rss, peak;
            Memory(pid, &rss, &peak);
            printf("%llu %ld %ld %.1f\n", (unsigned long long)answered, rss, peak, last_answer - start);
            fflush(stdout);
            next_report = answered + every < count ? answered + every : count;
          }
        }
      }
      // Refill the pipeline and send what is waiting.
      memmove(conn->out, conn->out + conn->out_sent, conn->out_size - conn->out_sent);
      conn->out_size -= conn->out_sent;
      conn->out_sent = 0;
      while (conn->pending_count < depth && next < end) {
        char* line = conn->out + conn->out_size;
        int head = snprintf(line, kRequestLimit, "GET %s", prefix);
        size_t size = (size_t)head + Spelling(next, line + head);
        size += (size_t)snprintf(line + size, kRequestLimit - size, " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        conn->out_size += size;
        conn->pending[(conn->pending_first + conn->pending_count) % depth] = next++;
        ++conn->pending_count;
      }
      while (conn->out_sent < conn->out_size) {
        ssize_t n = send(conn->fd, conn->out + conn->out_sent, conn->out_size - conn->out_sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Die("send");
        conn->out_sent += (size_t)n;
      }
    }
  }
  return 0;
}
