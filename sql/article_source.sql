-- The source of articles written in Markdown, beside the HTML that the
-- article's `text` holds for the pages. The blog runs without it: articles
-- are then written in HTML only.
CREATE TABLE IF NOT EXISTS article_source (
  article_id BIGINT NOT NULL PRIMARY KEY,
  format VARCHAR(16) NOT NULL,
  source MEDIUMTEXT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
