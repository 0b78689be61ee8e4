// Times COUNT sequential GETs of PATH on one keep-alive connection to
// 127.0.0.1:PORT. With FLUSH_PATH, each GET is preceded by a POST of
// FLUSH_BODY (a form) with the header AUTHORIZATION to FLUSH_PATH, which must
// answer 302; only the GET is timed.
//
//   timed_get PORT PATH COUNT [FLUSH_PATH FLUSH_BODY AUTHORIZATION]
//
// Prints "MEDIAN_MS P90_MS MEAN_MS". Any unexpected answer ends it with
// status 1.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kHeadLimit = 16384 };

static double NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void Die(const char* what) {
  fprintf(stderr, "timed_get: %s: %s\n", what, errno ? strerror(errno) : "unexpected answer");
  exit(1);
}

static int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) Die("socket");
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr.s_addr = htonl(0x7f000001u)};
  if (connect(fd, (struct sockaddr*)&to, sizeof to) != 0) Die("connect");
  return fd;
}

static void SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) Die("send");
    data += n;
    size -= (size_t)n;
  }
}

// Reads one response; returns its status and sets *keep_alive.
static int ReadResponse(int fd, bool* keep_alive) {
  static char buf[1 << 16];
  char head[kHeadLimit + 1];
  size_t head_size = 0;
  char* end = NULL;
  long long body_read = 0;
  while (!end) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) Die("recv");
    size_t take = (size_t)n;
    if (head_size + take > kHeadLimit) take = kHeadLimit - head_size;
    memcpy(head + head_size, buf, take);
    head_size += take;
    head[head_size] = '\0';
    end = strstr(head, "\r\n\r\n");
    if (!end && head_size == kHeadLimit) Die("response head too large");
    // Every earlier read went whole into head, so all bytes past the head are body.
    if (end) body_read = (long long)(head_size - take + (size_t)n) - (long long)(end + 4 - head);
  }
  *keep_alive = true;
  long long length = 0;
  for (char* line = strstr(head, "\r\n"); line && line < end; line = strstr(line + 2, "\r\n")) {
    if (strncasecmp(line + 2, "Content-Length:", 15) == 0) length = atoll(line + 17);
    if (strncasecmp(line + 2, "Connection: close", 17) == 0) *keep_alive = false;
  }
  long long body_left = length - body_read;
  while (body_left > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) Die("recv body");
    body_left -= n;
  }
  int status = 0;
  if (sscanf(head, "HTTP/1.%*d %d", &status) != 1) Die("status line");
  return status;
}

static int CompareDoubles(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 4 && argc != 7) {
    fprintf(stderr, "usage: timed_get PORT PATH COUNT [FLUSH_PATH FLUSH_BODY AUTHORIZATION]\n");
    return 2;
  }
  int port = atoi(argv[1]);
  int count = atoi(argv[3]);
  if (count < 1) return 2;
  char get[2048];
  int get_size = snprintf(get, sizeof get, "GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n", argv[2], port);
  char flush[8192];
  int flush_size = 0;
  if (argc == 7) {
    flush_size = snprintf(flush, sizeof flush,
                          "POST %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nAuthorization: %s\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %zu\r\n\r\n%s",
                          argv[4], port, argv[6], strlen(argv[5]), argv[5]);
    if (flush_size >= (int)sizeof flush) return 2;
  }

  double* times = calloc((size_t)count, sizeof *times);
  if (!times) Die("calloc");
  int fd = Connect(port);
  bool keep_alive = true;
  for (int i = 0; i < count; ++i) {
    if (flush_size > 0) {
      SendAll(fd, flush, (size_t)flush_size);
      errno = 0;
      if (ReadResponse(fd, &keep_alive) != 302) Die("the flush did not answer 302");
      if (!keep_alive) {
        close(fd);
        fd = Connect(port);
      }
    }
    double start = NowMs();
    SendAll(fd, get, (size_t)get_size);
    int status = ReadResponse(fd, &keep_alive);
    times[i] = NowMs() - start;
    errno = 0;
    if (status != 200) Die("the page did not answer 200");
    if (!keep_alive) {
      close(fd);
      fd = Connect(port);
    }
  }
  close(fd);

  double sum = 0;
  for (int i = 0; i < count; ++i) sum += times[i];
  qsort(times, (size_t)count, sizeof *times, CompareDoubles);
  printf("%.3f %.3f %.3f\n", times[count / 2], times[(count * 9) / 10 < count ? (count * 9) / 10 : count - 1],
         sum / count);
  return 0;
}
