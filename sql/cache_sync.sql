-- The counter that keeps the page caches of several blog processes on one
-- database in step (CACHE_SYNC=true): every change bumps it, every process
-- empties its cache when it sees it move. The blog runs without it.
CREATE TABLE IF NOT EXISTS cache_generation (
  id TINYINT NOT NULL PRIMARY KEY,
  generation BIGINT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
INSERT IGNORE INTO cache_generation (id, generation) VALUES (1, 0);
