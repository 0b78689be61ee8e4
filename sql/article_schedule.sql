-- Articles to be published at a moment, a reading of the blog's zone's wall
-- clock (BLOG_TIME_ZONE; the process's zone when unset): each stays
-- unpublished (is_active = 0) until the blog publishes it then. The
-- blog runs without it: articles are then published at once or not at all.
CREATE TABLE IF NOT EXISTS article_schedule (
  article_id BIGINT NOT NULL PRIMARY KEY,
  publish_at DATETIME NOT NULL,
  KEY publish_at (publish_at)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
