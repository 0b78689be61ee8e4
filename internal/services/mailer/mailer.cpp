#include "internal/services/mailer/mailer.h"

#include "internal/services/mailer/mailer_auth.h"
#include "internal/services/mailer/message.h"
#include "lib/strings/trim.h"

#include <atomic>

namespace mailer {
namespace {

class mailer : public interfaces::IMailer {
 public:
  mailer() = default;
  mailer(std::string host, std::string port, std::string user, std::string password, const smtp::Options& limits)
      : isEnabled(true),
        host(std::move(host)),
        port(std::move(port)),
        user(std::move(user)),
        password(std::move(password)),
        limits(limits),
        loop(std::make_unique<smtp::MailLoop>()) {}

  errors::Result<> Send(const context::Context& ctx, const std::string& recipient, const std::string& subject,
                        const std::string& text) const override {
    if (!isEnabled) return {};
    std::string message = ComposeMessage(recipient, user, subject, text);
    mailerAuth auth(user, password);
    errors::Result<> sent;
    ctx.Await([&](context::Wake wake) {
      loop->Send(host + ":" + port, auth, user, {recipient}, std::move(message), limits,
                 [&sent, wake](errors::Result<> result) {
                   sent = std::move(result);
                   wake();
                 });
    });
    (sent ? sent_ : failed_).fetch_add(1, std::memory_order_relaxed);
    return sent;
  }

  Counts GetCounts() const override {
    return {.sent = sent_.load(std::memory_order_relaxed), .failed = failed_.load(std::memory_order_relaxed)};
  }

 private:
  bool isEnabled = false;
  std::string host;
  std::string port;
  std::string user;
  std::string password;
  smtp::Options limits;
  // Every exchange of this mailer, any number at once; none when disabled.
  std::unique_ptr<smtp::MailLoop> loop;
  mutable std::atomic<uint64_t> sent_{0}, failed_{0};
};

}  // namespace

std::unique_ptr<interfaces::IMailer> Init(const interfaces::IEnv& env, const smtp::Options& limits) {
  std::string host(strings::TrimSpace(env.GetSMTPHost()));
  std::string port(strings::TrimSpace(env.GetSMTPPort()));
  std::string user(strings::TrimSpace(env.GetSMTPUser()));
  std::string password(strings::TrimSpace(env.GetSMTPPassword()));
  if (host.empty() || port.empty() || user.empty() || password.empty()) return std::make_unique<mailer>();
  return std::make_unique<mailer>(std::move(host), std::move(port), std::move(user), std::move(password), limits);
}

}  // namespace mailer
