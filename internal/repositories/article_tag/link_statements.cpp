#include "internal/repositories/article_tag/link_statements.h"

#include <string_view>

namespace repositories {
namespace {

constexpr std::string_view kAddHead = "INSERT INTO article_tag (article_id, tag_id) VALUES ";
constexpr std::string_view kAddPiece = "(?, ?),";
constexpr std::string_view kDeleteHead = "DELETE FROM article_tag WHERE article_id = ? AND tag_id IN (";
constexpr std::string_view kDeletePiece = "?,";

}  // namespace

LinkStatement AddLinksStatement(int64_t articleID, std::span<const int64_t> tagIDs) {
  LinkStatement s;
  s.text = kAddHead;
  s.text.reserve(kAddHead.size() + kAddPiece.size() * tagIDs.size());
  s.params.reserve(2 * tagIDs.size());
  for (const int64_t tagID : tagIDs) {
    s.text += kAddPiece;
    s.params.push_back(sql::Int(articleID));
    s.params.push_back(sql::Int(tagID));
  }
  s.text.pop_back();
  return s;
}

LinkStatement DeleteLinksStatement(int64_t articleID, std::span<const int64_t> tagIDs) {
  LinkStatement s;
  s.text = kDeleteHead;
  s.text.reserve(kDeleteHead.size() + kDeletePiece.size() * tagIDs.size() + 1);
  s.params.reserve(tagIDs.size() + 1);
  s.params.push_back(sql::Int(articleID));
  for (const int64_t tagID : tagIDs) {
    s.text += kDeletePiece;
    s.params.push_back(sql::Int(tagID));
  }
  s.text.pop_back();
  s.text += ')';
  return s;
}

}  // namespace repositories
