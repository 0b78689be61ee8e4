-- The blog as an account of the fediverse (FEDERATION=true): its key pair,
-- who follows it, the activities waiting to be delivered and the replies
-- received. The blog runs without these tables, with the feature off.

-- The account's RSA key pair, made by the blog at its first start with the
-- feature on: one row, id 1. The private key is PKCS#8 PEM, encrypted with
-- FEDERATION_KEY_PASSPHRASE when that is set.
CREATE TABLE IF NOT EXISTS federation_key (
  id TINYINT NOT NULL PRIMARY KEY,
  public_pem TEXT NOT NULL,
  private_pem TEXT NOT NULL,
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The accounts that follow the blog, each once, with where to deliver to.
CREATE TABLE IF NOT EXISTS federation_follower (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  actor_id VARCHAR(512) COLLATE utf8mb4_bin NOT NULL,
  inbox VARCHAR(2048) NOT NULL,
  shared_inbox VARCHAR(2048) NULL,
  follow_id VARCHAR(2048) NULL,
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UNIQUE KEY actor_id (actor_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Signed activities on their way to one inbox each. A process takes a row
-- by setting its lease in a transaction; a row is retried at next_attempt_at
-- until it is delivered (deleted) or dropped after its last attempt.
CREATE TABLE IF NOT EXISTS federation_delivery (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  inbox VARCHAR(2048) NOT NULL,
  activity MEDIUMTEXT NOT NULL,
  attempts INT NOT NULL DEFAULT 0,
  next_attempt_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  lease_owner VARCHAR(64) NULL,
  lease_until DATETIME NULL,
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY next_attempt_at (next_attempt_at)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Replies to the blog's articles from other servers, shown under the article
-- once the author approves them (status: 0 awaiting, 1 approved, 2 rejected).
CREATE TABLE IF NOT EXISTS federation_reply (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  object_id VARCHAR(512) COLLATE utf8mb4_bin NOT NULL,
  article_id BIGINT NOT NULL,
  actor_id VARCHAR(512) COLLATE utf8mb4_bin NOT NULL,
  author_name VARCHAR(255) NOT NULL DEFAULT '',
  author_url VARCHAR(2048) NOT NULL DEFAULT '',
  content MEDIUMTEXT NOT NULL,
  published_at DATETIME NULL,
  status TINYINT NOT NULL DEFAULT 0,
  received_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UNIQUE KEY object_id (object_id),
  KEY article_status (article_id, status),
  KEY actor_id (actor_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
