/*
 * Takes activities sent by other servers. A request passes a size check, JSON parsing, a signature
 * check and a comparison of signer and sender before anything is stored. After that the activity's
 * type decides whether a follower is removed, is added with an Accept queued for it, or nothing
 * happens.
 */
#include "internal/services/handler/fediverse/inbox.h"

#include <boost/json.hpp>

#include <random>

#include "internal/services/federation/account.h"
#include "internal/services/federation/delivery_queue.h"
#include "internal/services/federation/documents.h"
#include "internal/services/federation/follower_store.h"
#include "internal/services/federation/remote_actors.h"
#include "internal/services/federation/signed_request.h"
#include "lib/http/context.h"

namespace handler::fediverse {
namespace json = boost::json;
namespace {

// ActivityStreams lets a reference be a plain id or an embedded object, so "X" and {"id": "X"}
// both give "X". A missing value, a number or an array gives an empty string.
std::string IdOf(const json::value* value) {
  if (value == nullptr) return {};
  if (const json::string* text = value->if_string()) return std::string(*text);
  if (const json::object* object = value->if_object()) return IdOf(object->if_contains("id"));
  return {};
}

std::string Field(const json::object& object, std::string_view name) { return IdOf(object.if_contains(name)); }

// Each Accept needs an id of its own; a random 64-bit number after the actor's address gives one
// without a stored counter.
std::string FreshId(const federation::Addresses& at) {
  std::random_device random;
  std::uniform_int_distribution<uint64_t> digits;
  return at.actor + "#accepts/" + std::to_string(digits(random));
}

}  // namespace

http::Handler InboxHandler(const AccountServices& services, std::shared_ptr<federation::RemoteActors> remote) {
  const federation::Addresses& at = services.account.addresses;
  const interfaces::Clock& clock = services.clock;
  sql::DB& db = services.db;
  const std::string scheme = at.site.substr(0, at.site.find("://"));
  return [&at, &clock, &db, scheme, remote = std::move(remote)](http::Context& ctx) -> errors::Result<> {
    // The limit itself is allowed: 1048576 bytes pass, 1048577 do not. Checking first keeps an
    // oversized body away from the parser.
    if (ctx.Body().size() > kInboxBodyLimit) return errors::Fail(errors::StatusError(413, "Payload Too Large"));
    boost::system::error_code error;
    json::value activity = json::parse(ctx.Body(), error);
    if (error || !activity.is_object()) return errors::Fail(errors::StatusError(400, "Bad Request"));
    const json::object& object = activity.as_object();

    // The target is put back together with its query, path "/a" and query "b=1" giving "/a?b=1",
    // because a signature can cover the whole request target.
    std::string target(ctx.Path());
    if (!ctx.Query().empty()) target += "?" + std::string(ctx.Query());
    const federation::InboxRequest request{.method = ctx.MethodName(),
                                           .scheme = scheme,
                                           .target = target,
                                           .header = [&ctx](std::string_view name) { return ctx.Get(name); },
                                           .body = ctx.Body()};
    const federation::KeyLookup lookup = [&remote](const std::string& key_id, bool fresh) {
      return remote->Key(key_id, fresh);
    };
    std::optional<errors::Result<federation::RemoteKey>> signer;
    // The check may call `lookup`, which asks for a remote key, so it runs as blocking work. The
    // result is an optional because it is filled in from inside the lambda.
    ctx.Blocking([&] { signer.emplace(federation::CheckSignedRequest(request, clock(), lookup)); });
    if (!*signer) return errors::Fail((*signer).error());
    // Only the key's own account may send its activities.
    const std::string actor_id = Field(object, "actor");
    // A valid signature proves only who owns the key. If A's key signs an activity whose actor is
    // B, it is refused here, so what follows can rely on `actor_id`.
    if (actor_id.empty() || actor_id != (*signer)->owner) return errors::Fail(errors::StatusError(401, "Unauthorized"));

    // Set before the type is looked at, so that activities which need no action can simply return.
    ctx.Status(202);
    const std::string type = Field(object, "type");
    // Undo of a Follow (the Follow itself, or its id), or the Delete of the
    // account itself: it follows no more.
    const json::value* undone = object.if_contains("object");
    const bool undo_follow = type == "Undo" && undone != nullptr &&
                             (undone->is_string() || (undone->is_object() && Field(undone->as_object(), "type") == "Follow"));
    if (undo_follow || (type == "Delete" && Field(object, "object") == actor_id)) {
      return federation::RemoveFollower(db, ctx, actor_id);
    }
    if (type != "Follow" || Field(object, "object") != at.actor) return {};
    std::optional<errors::Result<federation::RemoteActor>> actor;
    // The key lookup may already have brought the sender's actor document; using it saves a second
    // fetch.
    if ((*signer)->actor && (*signer)->actor->id == actor_id) {
      actor.emplace(*(*signer)->actor);
    } else {
      ctx.Blocking([&] { actor.emplace(remote->Actor(actor_id)); });
    }
    if (!*actor) return errors::Fail(errors::StatusError(400, "Bad Request"));
    const federation::RemoteActor& follower = **actor;
    const std::string follow_id = Field(object, "id");
    // The follower is stored first, so no Accept is queued for one that could not be saved.
    if (auto added = federation::AddFollower(db, ctx, {follower.id, follower.inbox, follower.shared_inbox, follow_id});
        !added) {
      return errors::Fail(added.error());
    }
    auto queued = federation::Enqueue(db, ctx, follower.inbox,
                                      federation::AcceptDocument(at, json::serialize(activity), FreshId(at)));
    if (!queued) return errors::Fail(queued.error());
    return {};
  };
}

}  // namespace handler::fediverse
