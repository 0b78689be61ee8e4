/*
 * Fetches the actor and key documents of other servers and takes from them what the blog needs to
 * check signatures and to deliver. Key and Actor both go through Get, which signs the request, and
 * read the answer with Field and ActorOf. Key also keeps its results in keys_, which mutex_
 * guards; the lock is not held during a fetch. An answer that lacks what was asked, or names
 * someone else, becomes an error through Refused.
 */
#include "internal/services/federation/remote_actors.h"

#include <boost/json.hpp>

#include "internal/services/federation/account.h"
#include "lib/http/client.h"
#include "lib/http/http_date.h"
#include "lib/httpsig/signatures.h"

namespace federation {
namespace json = boost::json;
namespace {

constexpr auto kKeyLife = std::chrono::hours(1);
constexpr size_t kKeptKeys = 10000;

// The text of a field that may be a plain string or an object with an id; missing fields and other
// types give an empty string, which callers treat as absent. The recursion is bounded, as
// Boost.JSON's parser limits nesting.
std::string Field(const json::object& object, std::string_view name) {
  const json::value* value = object.if_contains(name);
  if (value == nullptr) return {};
  if (const json::string* text = value->if_string()) return std::string(*text);
  // Some servers give an object with its own id.
  if (const json::object* inner = value->if_object()) return Field(*inner, "id");
  return {};
}

errors::Error Refused(std::string why) { return errors::New("remote account: " + std::move(why)); }

// Gives an actor only for the five ActivityStreams actor types, and only with both an id and an
// inbox, since without an inbox nothing could be delivered to it. The shared inbox is optional.
std::optional<RemoteActor> ActorOf(const json::object& document) {
  const std::string type = Field(document, "type");
  if (type != "Person" && type != "Service" && type != "Application" && type != "Group" && type != "Organization") {
    return std::nullopt;
  }
  RemoteActor actor{.id = Field(document, "id"), .inbox = Field(document, "inbox"), .shared_inbox = {}};
  if (const json::value* endpoints = document.if_contains("endpoints"); endpoints && endpoints->is_object()) {
    actor.shared_inbox = Field(endpoints->as_object(), "sharedInbox");
  }
  if (actor.id.empty() || actor.inbox.empty()) return std::nullopt;
  return actor;
}

// "https://host:port" of an address; empty when it is none.
std::string OriginOf(std::string_view url) {
  std::optional<http::ClientAddress> at = http::ParseClientAddress(url);
  return at ? at->scheme + "://" + at->authority : std::string();
}

}  // namespace

errors::Result<std::string> RemoteActors::Get(const std::string& url) const {
  std::optional<http::ClientAddress> at = http::ParseClientAddress(url);
  if (!at) return errors::Fail(Refused("not an http(s) address: " + url));
  httpsig::Message message{.method = "GET", .scheme = at->scheme, .authority = at->authority, .target = at->target,
                           .headers = {{"Host", at->authority}, {"Date", http::FormatHttpDate(std::time(nullptr))},
                                       {"Accept", "application/activity+json, application/ld+json; "
                                                  "profile=\"https://www.w3.org/ns/activitystreams\""}}};
  // Signing comes before the headers are copied into the request below, so that the request
  // carries the message as SignCavage leaves it, with the very Date that was signed.
  if (auto signed_ = httpsig::SignCavage(message, account_.key, account_.addresses.key_id,
                                         {"(request-target)", "host", "date"});
      !signed_) {
    return errors::Fail(signed_.error());
  }
  http::ClientRequest request{.method = "GET", .url = url, .headers = {}, .body = {}};
  for (const auto& header : message.headers) {
    // Host is part of what is signed, but is left out of the copied headers: the request gives the
    // address in `url`.
    if (header.first != "Host") request.headers.push_back(header);
  }
  auto answer = http::Fetch(request, {.timeout = std::chrono::seconds(10), .max_body = 1024 * 1024,
                                      .allow_private = allow_private_});
  if (!answer) return errors::Fail(Refused(answer.error().Message()));
  if (answer->status != 200) return errors::Fail(Refused(url + " answered " + std::to_string(answer->status)));
  return std::move(answer->body);
}

errors::Result<RemoteKey> RemoteActors::Key(const std::string& key_id, bool fresh) {
  {
    // The lock covers the lookup alone. Held over the fetch, which may take ten seconds, it would
    // stall every other caller. Two threads may thus fetch the same key at once; the later one
    // overwrites the entry.
    std::lock_guard lock(mutex_);
    auto kept = keys_.find(key_id);
    if (!fresh && kept != keys_.end() && kept->second.until > std::chrono::steady_clock::now()) {
      // The entry holds the PEM text, so each hit parses a key of its own. Should that fail, the
      // key is fetched again as if it were not kept.
      auto key = httpsig::PublicKey::FromPem(kept->second.pem);
      if (key) return RemoteKey{.owner = kept->second.owner, .key = std::move(*key), .actor = kept->second.actor};
    }
  }
  // The fragment names the key inside the document and is no part of the address: an id ending in
  // /users/bob#main-key fetches /users/bob. Without a '#', find gives npos and substr keeps the
  // whole id.
  auto body = Get(key_id.substr(0, key_id.find('#')));
  if (!body) return errors::Fail(body.error());
  boost::system::error_code error;
  json::value document = json::parse(*body, error);
  if (error || !document.is_object()) return errors::Fail(Refused("the document of " + key_id + " is no JSON object"));
  const json::object& object = document.as_object();
  // The key itself, or an actor whose publicKey (one or a list) holds it.
  const json::object* key = nullptr;
  // `key` points into `document`, which must outlive it. A match under publicKey replaces the
  // object itself, and in a list the last match counts.
  if (Field(object, "id") == key_id && object.contains("publicKeyPem")) key = &object;
  if (const json::value* published = object.if_contains("publicKey")) {
    if (published->is_object() && Field(published->as_object(), "id") == key_id) key = &published->as_object();
    if (published->is_array()) {
      for (const json::value& each : published->as_array()) {
        if (each.is_object() && Field(each.as_object(), "id") == key_id) key = &each.as_object();
      }
    }
  }
  if (key == nullptr) return errors::Fail(Refused("the document of " + key_id + " does not hold that key"));
  const std::string pem = Field(*key, "publicKeyPem");
  std::string owner = Field(*key, "owner");
  std::optional<RemoteActor> actor = ActorOf(object);
  // A key without an owner field belongs to the actor whose document holds it. If the document is
  // no actor either, the owner stays empty and the key is refused below.
  if (owner.empty() && actor) owner = actor->id;
  // A server speaks for its own accounts only: a key of another's would let
  // it sign in their name.
  if (owner.empty() || OriginOf(owner) != OriginOf(key_id)) {
    return errors::Fail(Refused("the key " + key_id + " names an owner on another server"));
  }
  auto parsed = httpsig::PublicKey::FromPem(pem);
  if (!parsed) return errors::Fail(Refused("the key " + key_id + ": " + parsed.error().Message()));
  // RemoteKey.actor must describe the owner, as a caller may take its inbox for the owner's. When
  // the document is another actor's it is dropped, and the key is still given.
  if (actor && actor->id != owner) actor.reset();
  std::lock_guard lock(mutex_);
  // A plain bound on memory: at 10000 entries all are dropped, and keys still in use are fetched
  // again. Expired entries otherwise stay until their key is asked for again.
  if (keys_.size() >= kKeptKeys) keys_.clear();
  keys_[key_id] = Kept{.owner = owner, .pem = pem, .actor = actor, .until = std::chrono::steady_clock::now() + kKeyLife};
  return RemoteKey{.owner = std::move(owner), .key = std::move(*parsed), .actor = std::move(actor)};
}

errors::Result<RemoteActor> RemoteActors::Actor(const std::string& id) {
  auto body = Get(id);
  if (!body) return errors::Fail(body.error());
  boost::system::error_code error;
  json::value document = json::parse(*body, error);
  if (error || !document.is_object()) return errors::Fail(Refused("the document of " + id + " is no JSON object"));
  std::optional<RemoteActor> actor = ActorOf(document.as_object());
  // The document must name the very id that was asked for, so that the caller never stores one
  // actor's inbox under another's id.
  if (!actor || actor->id != id) return errors::Fail(Refused(id + " is no actor"));
  return std::move(*actor);
}

}  // namespace federation
