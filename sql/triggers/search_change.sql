-- The log of changes the search index follows: every change of an article,
-- of its tag links or of a tag adds a row in the same transaction, so that
-- after a change the blog reads again only the articles it touched instead
-- of all of them. The blog runs without it: it then reads every published
-- article after each change. Needs the TRIGGER privilege to create.
CREATE TABLE IF NOT EXISTS search_change (
  seq        BIGINT NOT NULL AUTO_INCREMENT,
  article_id BIGINT NOT NULL DEFAULT 0,
  tag_id     BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (seq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TRIGGER IF NOT EXISTS search_change_article_insert AFTER INSERT ON article FOR EACH ROW
  INSERT INTO search_change (article_id) VALUES (NEW.id);
CREATE TRIGGER IF NOT EXISTS search_change_article_update AFTER UPDATE ON article FOR EACH ROW
  INSERT INTO search_change (article_id) VALUES (OLD.id), (NEW.id);
CREATE TRIGGER IF NOT EXISTS search_change_article_delete AFTER DELETE ON article FOR EACH ROW
  INSERT INTO search_change (article_id) VALUES (OLD.id);
CREATE TRIGGER IF NOT EXISTS search_change_link_insert AFTER INSERT ON article_tag FOR EACH ROW
  INSERT INTO search_change (article_id) VALUES (NEW.article_id);
CREATE TRIGGER IF NOT EXISTS search_change_link_update AFTER UPDATE ON article_tag FOR EACH ROW
  INSERT INTO search_change (article_id) VALUES (OLD.article_id), (NEW.article_id);
CREATE TRIGGER IF NOT EXISTS search_change_link_delete AFTER DELETE ON article_tag FOR EACH ROW
  INSERT INTO search_change (article_id) VALUES (OLD.article_id);
CREATE TRIGGER IF NOT EXISTS search_change_tag_update AFTER UPDATE ON tag FOR EACH ROW
  INSERT INTO search_change (tag_id) VALUES (NEW.id);
CREATE TRIGGER IF NOT EXISTS search_change_tag_delete AFTER DELETE ON tag FOR EACH ROW
  INSERT INTO search_change (tag_id) VALUES (OLD.id);
