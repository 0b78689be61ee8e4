#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace errors {

// A cheap, immutable, shared error. Two handles are the same error when they
// point at the same object, so a sentinel made once (a "no rows" error, say)
// is recognised by comparing handles, never by comparing texts.
class Error {
 public:
  explicit Error(std::string message);

  const std::string& Message() const noexcept { return data_->message; }
  // The HTTP status a StatusError carries; empty for any other error.
  std::optional<int> Status() const noexcept {
    if (data_->status == 0) return std::nullopt;
    return data_->status;
  }

  friend bool operator==(const Error& a, const Error& b) noexcept {
    return a.data_ == b.data_;
  }

 private:
  struct Data {
    std::string message;
    int status = 0;
  };
  Error(std::string message, int status);
  friend Error StatusError(int code, std::string message);

  std::shared_ptr<const Data> data_;
};

// A new error with its own identity.
inline Error New(std::string message) { return Error(std::move(message)); }

// An error that carries an HTTP status code beside its message.
Error StatusError(int code, std::string message);

template <class T = void>
using Result = std::expected<T, Error>;

// The failed form of any Result: `return errors::Fail(err);`.
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }

}  // namespace errors
