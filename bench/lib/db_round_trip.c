// Times one database round trip as the blog makes them: a prepared statement
// executed and its row fetched, COUNT times over one TCP connection.
//
//   db_round_trip HOST PORT USER PASSWORD DATABASE COUNT [STATEMENTS_FILE]
//
// Prints "MEDIAN_MS P90_MS" for the prepared "SELECT 1" and then the same for
// the plain text query. With STATEMENTS_FILE (one statement a line, as
// MariaDB's general log records an execution, parameters written in), it
// prints instead the median and 90th percentile of running all of them, each
// prepared once and then executed with all its rows fetched, one after
// another: what those statements cost a page.
#define _GNU_SOURCE
#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int CompareDoubles(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

// Runs every statement of `path` COUNT times over, timing each pass.
static int TimeStatements(MYSQL* db, const char* path, double* times, int count) {
  FILE* file = fopen(path, "r");
  if (!file) {
    perror(path);
    return 1;
  }
  MYSQL_STMT* stmts[64];
  int n = 0;
  char* line = NULL;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, file)) > 0 && n < 64) {
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
    if (length == 0) continue;
    stmts[n] = mysql_stmt_init(db);
    if (!stmts[n] || mysql_stmt_prepare(stmts[n], line, (unsigned long)length) != 0) {
      fprintf(stderr, "db_round_trip: %s: %s\n", line, mysql_error(db));
      return 1;
    }
    ++n;
  }
  free(line);
  fclose(file);
  if (n == 0) {
    fprintf(stderr, "db_round_trip: no statement in %s\n", path);
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    double start = NowMs();
    for (int s = 0; s < n; ++s) {
      if (mysql_stmt_execute(stmts[s]) != 0 || mysql_stmt_store_result(stmts[s]) != 0) {
        fprintf(stderr, "db_round_trip: %s\n", mysql_stmt_error(stmts[s]));
        return 1;
      }
      mysql_stmt_free_result(stmts[s]);
    }
    times[i] = NowMs() - start;
  }
  for (int s = 0; s < n; ++s) mysql_stmt_close(stmts[s]);
  return 0;
}

static void Report(double* times, int count) {
  qsort(times, (size_t)count, sizeof *times, CompareDoubles);
  printf("%.3f %.3f", times[count / 2], times[(count * 9) / 10]);
}

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    fprintf(stderr, "usage: db_round_trip HOST PORT USER PASSWORD DATABASE COUNT [STATEMENTS_FILE]\n");
    return 2;
  }
  int count = atoi(argv[6]);
  if (count < 1) return 2;
  double* times = calloc((size_t)count, sizeof *times);
  MYSQL* db = mysql_init(NULL);
  if (!times || !db) return 1;
  if (!mysql_real_connect(db, argv[1], argv[3], argv[4], argv[5], (unsigned)atoi(argv[2]), NULL, 0)) {
    fprintf(stderr, "db_round_trip: %s\n", mysql_error(db));
    return 1;
  }

  if (argc == 8) {
    if (TimeStatements(db, argv[7], times, count) != 0) return 1;
    Report(times, count);
    putchar('\n');
    mysql_close(db);
    free(times);
    return 0;
  }

  MYSQL_STMT* stmt = mysql_stmt_init(db);
  const char query[] = "SELECT 1";
  if (!stmt || mysql_stmt_prepare(stmt, query, strlen(query)) != 0) {
    fprintf(stderr, "db_round_trip: %s\n", mysql_error(db));
    return 1;
  }
  long long value = 0;
  MYSQL_BIND result = {.buffer_type = MYSQL_TYPE_LONGLONG, .buffer = &value};
  if (mysql_stmt_bind_result(stmt, &result) != 0) return 1;
  for (int i = 0; i < count; ++i) {
    double start = NowMs();
    if (mysql_stmt_execute(stmt) != 0 || mysql_stmt_fetch(stmt) != 0) {
      fprintf(stderr, "db_round_trip: %s\n", mysql_stmt_error(stmt));
      return 1;
    }
    mysql_stmt_free_result(stmt);
    times[i] = NowMs() - start;
  }
  mysql_stmt_close(stmt);
  Report(times, count);

  for (int i = 0; i < count; ++i) {
    double start = NowMs();
    if (mysql_real_query(db, query, strlen(query)) != 0) {
      fprintf(stderr, "db_round_trip: %s\n", mysql_error(db));
      return 1;
    }
    MYSQL_RES* rows = mysql_store_result(db);
    mysql_free_result(rows);
    times[i] = NowMs() - start;
  }
  putchar(' ');
  Report(times, count);
  putchar('\n');
  mysql_close(db);
  free(times);
  return 0;
}
