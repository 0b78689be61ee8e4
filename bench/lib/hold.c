// Holds COUNT keep-alive connections open to 127.0.0.1:PORT. Each connection
// sends one GET for PATH and reads its whole response, then stays open idle.
// Source addresses rotate over 127.0.0.1 .. 127.0.0.SOURCES so the ephemeral
// ports of one address never run short.
//
//   hold PORT COUNT [PATH] [SOURCES]
//
// Prints "ready COUNT MILLISECONDS" once every connection has its response,
// then reads commands from standard input: "count" prints "open N" (the
// connections the server has not closed), "quit" or end of input closes all
// and exits. Any failure while connecting ends it with status 1.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kInFlight = 200, kHeadLimit = 16384 };

enum Phase { kConnecting, kReading, kIdle, kClosed };

struct Conn {
  int fd;
  enum Phase phase;
  char* head;        // response bytes until the end of the head, while reading
  size_t head_size;
  long long body_left;  // -1 until the head is complete
};

static double NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void Die(const char* what) {
  fprintf(stderr, "hold: %s: %s\n", what, strerror(errno));
  exit(1);
}

static int Open(int port, int source) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) Die("socket");
  int one = 1;
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  struct sockaddr_in from = {.sin_family = AF_INET, .sin_addr.s_addr = htonl(0x7f000001u + source)};
  if (bind(fd, (struct sockaddr*)&from, sizeof from) != 0) Die("bind");
  struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr.s_addr = htonl(0x7f000001u)};
  if (connect(fd, (struct sockaddr*)&to, sizeof to) != 0 && errno != EINPROGRESS) Die("connect");
  return fd;
}

static void Watch(int epoll, int op, int fd, uint32_t events, size_t index) {
  struct epoll_event ev = {.events = events, .data.u64 = index};
  if (epoll_ctl(epoll, op, fd, &ev) != 0) Die("epoll_ctl");
}

// Reads what arrived; true once the whole response is in.
static bool ReadResponse(struct Conn* c) {
  char buf[65536];
  for (;;) {
    ssize_t n = recv(c->fd, buf, sizeof buf, 0);
    if (n == 0) {
      errno = ECONNRESET;
      Die("server closed before answering");
    }
    if (n < 0) {
      if (errno == EAGAIN) return false;
      Die("recv");
    }
    size_t used = 0;
    if (c->body_left < 0) {
      size_t take = (size_t)n;
      if (c->head_size + take > kHeadLimit) take = kHeadLimit - c->head_size;
      memcpy(c->head + c->head_size, buf, take);
      c->head_size += take;
      c->head[c->head_size] = '\0';
      char* end = strstr(c->head, "\r\n\r\n");
      if (!end) {
        if (c->head_size == kHeadLimit) {
          errno = EMSGSIZE;
          Die("response head too large");
        }
        continue;
      }
      size_t head_length = (size_t)(end + 4 - c->head);
      used = take - (c->head_size - head_length);
      c->body_left = 0;
      for (char* line = strstr(c->head, "\r\n"); line && line < end; line = strstr(line + 2, "\r\n")) {
        if (strncasecmp(line + 2, "Content-Length:", 15) == 0) c->body_left = atoll(line + 17);
      }
      if (strncmp(c->head, "HTTP/1.1 200", 12) != 0) {
        errno = EPROTO;
        Die("the answer is not 200");
      }
    }
    c->body_left -= (long long)((size_t)n - used);
    if (c->body_left <= 0) return true;
  }
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: hold PORT COUNT [PATH] [SOURCES]\n");
    return 2;
  }
  int port = atoi(argv[1]);
  size_t count = (size_t)atol(argv[2]);
  const char* path = argc > 3 ? argv[3] : "/";
  int sources = argc > 4 ? atoi(argv[4]) : 4;
  char request[1024];
  int request_size = snprintf(request, sizeof request, "GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n", path, port);

  struct Conn* conns = calloc(count, sizeof *conns);
  int epoll = epoll_create1(0);
  if (!conns || epoll < 0) Die("setup");
  double start = NowMs();
  size_t opened = 0, done = 0, in_flight = 0;
  struct epoll_event events[256];
  while (done < count) {
    while (in_flight < kInFlight && opened < count) {
      struct Conn* c = &conns[opened];
      c->fd = Open(port, (int)(opened % (size_t)sources));
      c->phase = kConnecting;
      c->head = malloc(kHeadLimit + 1);
      c->body_left = -1;
      Watch(epoll, EPOLL_CTL_ADD, c->fd, EPOLLOUT, opened);
      ++opened;
      ++in_flight;
    }
    int n = epoll_wait(epoll, events, 256, 10000);
    if (n == 0) {
      errno = ETIMEDOUT;
      Die("no progress for 10 s");
    }
    if (n < 0 && errno != EINTR) Die("epoll_wait");
    for (int i = 0; i < n; ++i) {
      struct Conn* c = &conns[events[i].data.u64];
      if (c->phase == kConnecting) {
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(c->fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) {
          errno = error;
          Die("connect");
        }
        if (send(c->fd, request, (size_t)request_size, MSG_NOSIGNAL) != request_size) Die("send");
        c->phase = kReading;
        Watch(epoll, EPOLL_CTL_MOD, c->fd, EPOLLIN, events[i].data.u64);
      } else if (c->phase == kReading && ReadResponse(c)) {
        free(c->head);
        c->head = NULL;
        c->phase = kIdle;
        Watch(epoll, EPOLL_CTL_MOD, c->fd, EPOLLIN | EPOLLRDHUP, events[i].data.u64);
        ++done;
        --in_flight;
      }
    }
  }
  printf("ready %zu %.0f\n", count, NowMs() - start);
  fflush(stdout);

  // Idle: only closes by the server and commands arrive now.
  Watch(epoll, EPOLL_CTL_ADD, STDIN_FILENO, EPOLLIN, count);
  size_t open = count;
  char line[64];
  size_t line_size = 0;
  for (;;) {
    int n = epoll_wait(epoll, events, 256, -1);
    if (n < 0 && errno != EINTR) Die("epoll_wait");
    for (int i = 0; i < n; ++i) {
      size_t index = events[i].data.u64;
      if (index < count) {
        struct Conn* c = &conns[index];
        if (c->phase == kIdle) {
          epoll_ctl(epoll, EPOLL_CTL_DEL, c->fd, NULL);
          close(c->fd);
          c->phase = kClosed;
          --open;
        }
        continue;
      }
      ssize_t got = read(STDIN_FILENO, line + line_size, sizeof line - 1 - line_size);
      if (got <= 0) goto quit;
      line_size += (size_t)got;
      line[line_size] = '\0';
      char* newline;
      while ((newline = strchr(line, '\n'))) {
        *newline = '\0';
        if (strcmp(line, "quit") == 0) goto quit;
        if (strcmp(line, "count") == 0) {
          printf("open %zu\n", open);
          fflush(stdout);
        }
        line_size -= (size_t)(newline + 1 - line);
        memmove(line, newline + 1, line_size + 1);
      }
      if (line_size == sizeof line - 1) line_size = 0;
    }
  }
quit:
  for (size_t i = 0; i < count; ++i) {
    if (conns[i].phase == kIdle) close(conns[i].fd);
  }
  return 0;
}
