#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/services/federation/addresses.h"

// The JSON documents of the blog's account, as the text sent: pure
// functions of the account's addresses and what the pages already show.
namespace federation {

// One article as its ActivityStreams object shows it.
struct ArticleFacts {
  std::string url;        // the article page's absolute address: its id too
  std::string title;
  std::string content;    // the article's HTML
  std::string summary;    // the list text
  std::string published;  // RFC 3339
  struct Tag {
    std::string name;  // "#Go"
    std::string href;  // the tag page
  };
  std::vector<Tag> tags;
  std::string image;       // the picture's absolute address; empty when none
  std::string image_type;  // its media type, when known
};

// A collection's pages: `total` items, `per_page` on each, the page asked
// (from 1) and how many there are.
struct PageOf {
  int64_t total = 0;
  int64_t page = 1;
  int64_t pages = 0;
};
inline constexpr int64_t kItemsPerPage = 20;
int64_t PagesFor(int64_t total);

// The account as a Person: name and summary from the site's title, the
// site's icon, its collections and inbox, its public key.
std::string ActorDocument(const Addresses& at, std::string_view public_pem);
// The Article object of one article, addressed to the public and the followers.
std::string ArticleDocument(const Addresses& at, const ArticleFacts& article);

// The outbox as an OrderedCollection of `total` items, and one page of it,
// each article as the Create that published it, newest first.
std::string OutboxCollection(const Addresses& at, int64_t total);
std::string OutboxPage(const Addresses& at, const std::vector<ArticleFacts>& articles, PageOf page);
// The followers the same way, each follower by its actor id.
std::string FollowersCollection(const Addresses& at, int64_t total);
std::string FollowersPage(const Addresses& at, const std::vector<std::string>& actors, PageOf page);

// The Accept of a Follow, `follow` being the received activity as sent.
std::string AcceptDocument(const Addresses& at, std::string_view follow_json, std::string_view accept_id);

// The WebFinger answer (JRD) for the account.
std::string WebFingerDocument(const Addresses& at);
// /.well-known/nodeinfo: where the NodeInfo documents are.
std::string NodeInfoLinks(const Addresses& at);
// The NodeInfo document of `version` ("2.0" or "2.1") with the count of
// published articles.
std::string NodeInfoDocument(std::string_view version, int64_t posts);

}  // namespace federation
