#include "lib/errors/error.h"

namespace errors {

Error::Error(std::string message) : Error(std::move(message), 0) {}

Error::Error(std::string message, int status)
    : data_(std::make_shared<const Data>(Data{std::move(message), status})) {}

Error StatusError(int code, std::string message) { return Error(std::move(message), code); }

}  // namespace errors
