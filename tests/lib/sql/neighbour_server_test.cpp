// The test server beside other servers started on the same machine: a
// MariaDB server deletes the "#sql*" files of its temporary folder as it
// starts, so servers that share one (the default /tmp) fail each other's
// statements that keep a temporary table on disk at that moment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/lib/sql/db_fixture.h"
#include "tests/support/net/http_client.h"

namespace {

std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Starts a server as the scripts start every one, in a fresh folder, and
// stops it once it answered.
void StartAndStopAnotherServer() {
  const char* ctl = std::getenv("TEST_DB_CTL");
  ASSERT_NE(ctl, nullptr) << "TEST_DB_CTL is not set: run the database tests through scripts/test";
  char folder_template[] = "/tmp/blog-neighbour-db.XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::filesystem::path folder = folder_template;
  const std::string dir = ShellQuoted((folder / "db").string());
  const std::string start = ShellQuoted(ctl) + " start " + dir + " " + std::to_string(testnet::FreePort());
  const std::string stop = ShellQuoted(ctl) + " stop " + dir;
  const int started = std::system((start + " >/dev/null 2>&1").c_str());
  const int stopped = std::system((stop + " >/dev/null 2>&1").c_str());
  std::filesystem::remove_all(folder);
  ASSERT_EQ(started, 0) << start;
  ASSERT_EQ(stopped, 0) << stop;
}

TEST_F(SqlDBTest, ATemporaryTableOnDiskOutlivesAnotherServerStarting) {
  const context::Context& bg = context::Background();
  // One connection throughout: a temporary table is its connection's own.
  sql::ChangeEnd end = db_->Change(bg, "test-neighbour", [&](const context::Context& tx) -> errors::Result<bool> {
    for (std::string_view statement : {"CREATE TEMPORARY TABLE scratch (text TEXT) ENGINE=Aria",
                                       "INSERT INTO scratch VALUES ('a'), ('b')"}) {
      if (auto done = db_->Exec(tx, statement); !done) return errors::Fail(done.error());
    }
    StartAndStopAnotherServer();
    int64_t rows = 0;
    auto read = db_->QueryRow(tx, "SELECT COUNT(*) FROM scratch", {}, [&](const sql::Row& row) { return row.Scan({rows}); });
    if (!read) return errors::Fail(read.error());
    EXPECT_EQ(rows, 2);
    if (auto dropped = db_->Exec(tx, "DROP TEMPORARY TABLE scratch"); !dropped) return errors::Fail(dropped.error());
    return true;
  });
  ASSERT_TRUE(end.committed) << end.committed.error().Message();
  EXPECT_TRUE(*end.committed);
}

}  // namespace
