-- The alt text of each uploaded picture, by its stored name ("3f2a….jpg"):
-- the media page sets it, the picker and the article page use it. The blog
-- runs without it: pictures then have no alt text.
CREATE TABLE IF NOT EXISTS media_alt (
  name VARCHAR(64) NOT NULL PRIMARY KEY,
  alt VARCHAR(300) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
