#include "internal/services/db/db.h"

#include "lib/context/context.h"

namespace db {

std::string DataSource(const interfaces::IEnv& env) {
  return env.GetDBUser() + ":" + env.GetDBPassword() + "@tcp(" + env.GetDBHost() + ":" + env.GetDBPort() + ")/" +
         env.GetDBName();
}

errors::Result<std::shared_ptr<sql::DB>> Init(const interfaces::IEnv& env) {
  auto handle = sql::Open(DataSource(env));
  if (!handle) return errors::Fail(handle.error());
  if (auto pinged = (*handle)->Ping(context::Background()); !pinged) return errors::Fail(pinged.error());
  return *handle;
}

}  // namespace db
