#include "internal/services/mailer/mailer.h"

#include "internal/services/mailer/mailer_auth.h"
#include "internal/services/mailer/message.h"
#include "lib/smtp/smtp.h"
#include "lib/strings/trim.h"

namespace mailer {
namespace {

class mailer : public interfaces::IMailer {
 public:
  mailer() = default;
  mailer(std::string host, std::string port, std::string user, std::string password)
      : isEnabled(true), host(std::move(host)), port(std::move(port)), user(std::move(user)), password(std::move(password)) {}

  errors::Result<> Send(const std::string& recipient, const std::string& subject, const std::string& text) const override {
    if (!isEnabled) return {};
    std::string message = ComposeMessage(recipient, user, subject, text);
    mailerAuth auth(user, password);
    return smtp::SendMail(host + ":" + port, auth, user, {recipient}, message);
  }

 private:
  bool isEnabled = false;
  std::string host;
  std::string port;
  std::string user;
  std::string password;
};

}  // namespace

std::unique_ptr<interfaces::IMailer> Init(const interfaces::IEnv& env) {
  std::string host(strings::TrimSpace(env.GetSMTPHost()));
  std::string port(strings::TrimSpace(env.GetSMTPPort()));
  std::string user(strings::TrimSpace(env.GetSMTPUser()));
  std::string password(strings::TrimSpace(env.GetSMTPPassword()));
  if (host.empty() || port.empty() || user.empty() || password.empty()) return std::make_unique<mailer>();
  return std::make_unique<mailer>(std::move(host), std::move(port), std::move(user), std::move(password));
}

}  // namespace mailer
