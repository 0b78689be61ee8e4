-- The blog's tables. Create them once in an empty database:
--   mariadb -u USER -p DBNAME < sql/schema.sql

CREATE TABLE article (
  id            BIGINT       NOT NULL AUTO_INCREMENT,
  url           VARCHAR(255) NOT NULL,
  publish_time  DATETIME     NOT NULL,
  title         VARCHAR(255) NOT NULL,
  image         VARCHAR(255) NULL DEFAULT NULL,
  text          LONGTEXT     NOT NULL,
  preview_text  VARCHAR(255) NULL DEFAULT NULL,
  meta_keywords VARCHAR(255) NULL DEFAULT NULL,
  meta_desc     VARCHAR(255) NULL DEFAULT NULL,
  is_active     TINYINT(1)   NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY article_url (url)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE tag (
  id   BIGINT       NOT NULL AUTO_INCREMENT,
  url  VARCHAR(255) NOT NULL,
  tag  VARCHAR(255) NOT NULL,
  PRIMARY KEY (id),
  KEY tag_url (url)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- No foreign keys: a tag is deleted while articles still carry it, and the
-- links left behind are never read (every tag read joins with tag).
CREATE TABLE article_tag (
  article_id BIGINT NOT NULL,
  tag_id     BIGINT NOT NULL,
  KEY article_tag_article (article_id),
  KEY article_tag_tag (tag_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
