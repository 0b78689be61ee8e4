// The least an HTTP server can do for a cached answer: one recv of the
// request and one send of bytes made beforehand, on as many threads as it is
// given, each with an epoll loop of its own on a SO_REUSEPORT socket. It
// answers every request it reads with the same bytes (the blog's own
// answer, head and body, captured once), so the rate it reaches is the floor
// that the kernel and the load generator set for that answer.
//   floor_server PORT THREADS ANSWER_FILE
// Runs until killed; the caller waits until it answers.
#define _GNU_SOURCE
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

static char *answer;
static size_t answer_size;
static int port;

static void die(const char *what) {
  perror(what);
  exit(1);
}

static int listener(void) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) die("socket");
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons((unsigned short)port),
                                .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
  if (bind(fd, (struct sockaddr *)&address, sizeof address) < 0) die("bind");
  if (listen(fd, 4096) < 0) die("listen");
  return fd;
}

// Requests whose head ends in `data`: an answer is owed for each.
static int requests_in(const char *data, size_t size) {
  int count = 0;
  for (size_t i = 3; i < size; ++i) {
    if (data[i] == '\n' && data[i - 1] == '\r' && data[i - 2] == '\n' && data[i - 3] == '\r') ++count;
  }
  return count;
}

static void *serve(void *unused) {
  (void)unused;
  int listen_fd = listener();
  int epoll_fd = epoll_create1(0);
  struct epoll_event event = {.events = EPOLLIN, .data.fd = listen_fd};
  epoll_ctl(epoll_fd, EPOLL_CTL_ADD, listen_fd, &event);
  char buffer[16384];
  struct epoll_event events[256];
  for (;;) {
    int ready = epoll_wait(epoll_fd, events, 256, -1);
    for (int e = 0; e < ready; ++e) {
      int fd = events[e].data.fd;
      if (fd == listen_fd) {
        int client;
        while ((client = accept4(listen_fd, NULL, NULL, SOCK_NONBLOCK)) >= 0) {
          int one = 1;
          setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          struct epoll_event client_event = {.events = EPOLLIN, .data.fd = client};
          epoll_ctl(epoll_fd, EPOLL_CTL_ADD, client, &client_event);
        }
        continue;
      }
      ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        close(fd);
        continue;
      }
      // A request split over two reads is answered when its end arrives.
      for (int n = requests_in(buffer, (size_t)got); n > 0; --n) {
        if (send(fd, answer, answer_size, MSG_NOSIGNAL) != (ssize_t)answer_size) {
          close(fd);
          break;
        }
      }
    }
  }
  return NULL;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: floor_server PORT THREADS ANSWER_FILE\n");
    return 2;
  }
  port = atoi(argv[1]);
  int threads = atoi(argv[2]);
  FILE *file = fopen(argv[3], "rb");
  if (file == NULL) die(argv[3]);
  fseek(file, 0, SEEK_END);
  answer_size = (size_t)ftell(file);
  fseek(file, 0, SEEK_SET);
  answer = malloc(answer_size);
  if (answer == NULL || fread(answer, 1, answer_size, file) != answer_size) die("read");
  fclose(file);
  pthread_t thread;
  for (int t = 0; t < threads; ++t) {
    if (pthread_create(&thread, NULL, serve, NULL) != 0) die("pthread_create");
  }
  pthread_join(thread, NULL);
  return 0;
}
