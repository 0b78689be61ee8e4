#include "lib/sql/client_error.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <string>

namespace sql {

errors::Error ClientError(unsigned code, const char* message) {
  return errors::New("Error " + std::to_string(code) + ": " + (message ? message : ""));
}

bool BreaksConnection(unsigned code) {
  if (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) return true;
  if (code >= CER_MIN_ERROR && code <= CER_MAX_ERROR) return true;
  switch (code) {
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
    case ER_ABORTING_CONNECTION:
    case ER_NEW_ABORTING_CONNECTION:
    case ER_NET_PACKET_TOO_LARGE:
    case ER_NET_READ_ERROR:
    case ER_NET_READ_INTERRUPTED:
    case ER_NET_ERROR_ON_WRITE:
    case ER_NET_WRITE_INTERRUPTED:
      return true;
    default:
      return false;
  }
}

}  // namespace sql
