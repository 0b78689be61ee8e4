#include <string>

#include "lib/smtp/address.h"
#include "lib/encoding/base64.h"
#include "lib/smtp/connection.h"
#include "lib/smtp/data.h"
#include "lib/smtp/reply.h"
#include "lib/smtp/smtp.h"

namespace smtp {
namespace {

// "smtp: unexpected reply to RCPT TO:<a@b>: 550 5.1.1 Recipient rejected"
errors::Error Unexpected(std::string_view what, const Reply& reply) {
  std::string message = "smtp: unexpected " + std::string(what) + ": " + std::to_string(reply.code);
  if (std::string text = reply.Text(); !text.empty()) message += " " + text;
  return errors::New(std::move(message));
}

bool HasLineBreak(std::string_view address) { return address.find_first_of("\r\n") != std::string_view::npos; }

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// One exchange over one connection.
class Exchange {
 public:
  explicit Exchange(Connection& connection) : connection_(connection) {}

  errors::Result<Reply> Command(std::string_view line) {
    std::string wire(line);
    wire += "\r\n";
    if (auto sent = connection_.Send(wire); !sent) return errors::Fail(sent.error());
    return connection_.ReadReply();
  }

  // Sends the command and fails unless the reply's code passes `accept`.
  template <class Accept>
  errors::Result<Reply> Expect(std::string_view line, std::string_view what, Accept accept) {
    auto reply = Command(line);
    if (!reply) return reply;
    if (!accept(reply->code)) return errors::Fail(Unexpected("reply to " + std::string(what), *reply));
    return reply;
  }
  errors::Result<Reply> Expect(std::string_view line, int code) {
    return Expect(line, line, [code](int got) { return got == code; });
  }

  // EHLO, or HELO when the server refuses EHLO (no extensions then).
  errors::Result<Extensions> Hello() {
    auto ehlo = Command("EHLO localhost");
    if (!ehlo) return errors::Fail(ehlo.error());
    if (ehlo->code == 250) return ParseExtensions(*ehlo);
    if (auto helo = Expect("HELO localhost", 250); !helo) return errors::Fail(helo.error());
    return Extensions{};
  }

  // Leaves politely on a failure path; the failure is what gets reported.
  void Quit() { (void)Command("QUIT"); }

  // Cancels a running AUTH exchange, then leaves.
  errors::Error Cancel(errors::Error why) {
    (void)Command("*");
    Quit();
    return why;
  }

  errors::Result<> Authenticate(Auth& auth, const ServerInfo& server) {
    auto start = auth.Start(server);
    if (!start) {
      Quit();
      return errors::Fail(start.error());
    }
    std::string command = "AUTH " + start->mechanism;
    if (start->initialResponse) {
      command += ' ';
      command += start->initialResponse->empty() ? "=" : encoding::Base64Encode(*start->initialResponse);
    }
    auto reply = Command(command);
    for (;;) {
      if (!reply) return errors::Fail(reply.error());
      if (reply->code == 235) {
        if (auto done = auth.Next(reply->Text(), false); !done) return errors::Fail(Cancel(done.error()));
        return {};
      }
      if (reply->code != 334) return errors::Fail(Cancel(Unexpected("reply to AUTH " + start->mechanism, *reply)));
      auto challenge = encoding::Base64Decode(reply->Text());
      if (!challenge) return errors::Fail(Cancel(errors::New("smtp: the server's AUTH challenge is not valid base64")));
      auto answer = auth.Next(*challenge, true);
      if (!answer) return errors::Fail(Cancel(answer.error()));
      reply = Command(encoding::Base64Encode(answer->value_or("")));
    }
  }

  errors::Result<> Deliver(std::string_view from, const std::vector<std::string>& to, std::string_view message,
                           const Extensions& extensions) {
    std::string mail = "MAIL FROM:<" + std::string(from) + ">";
    if (extensions.contains("8BITMIME")) mail += " BODY=8BITMIME";
    if (extensions.contains("SMTPUTF8")) mail += " SMTPUTF8";
    if (auto r = Expect(mail, 250); !r) return errors::Fail(r.error());
    for (const auto& recipient : to) {
      std::string rcpt = "RCPT TO:<" + recipient + ">";
      if (auto r = Expect(rcpt, rcpt, [](int code) { return code / 10 == 25; }); !r) return errors::Fail(r.error());
    }
    if (auto r = Expect("DATA", 354); !r) return errors::Fail(r.error());
    if (auto sent = connection_.Send(DataBody(message)); !sent) return sent;
    auto accepted = connection_.ReadReply();
    if (!accepted) return errors::Fail(accepted.error());
    if (accepted->code != 250) return errors::Fail(Unexpected("reply to the message", *accepted));
    if (auto r = Expect("QUIT", 221); !r) return errors::Fail(r.error());
    return {};
  }

 private:
  Connection& connection_;
};

}  // namespace

errors::Result<> SendMail(std::string_view address, Auth& auth, std::string_view from,
                          const std::vector<std::string>& to, std::string_view message, const Options& options) {
  if (HasLineBreak(from)) return errors::Fail(errors::New("smtp: the sender address contains CR or LF"));
  for (const auto& recipient : to) {
    if (HasLineBreak(recipient)) return errors::Fail(errors::New("smtp: a recipient address contains CR or LF"));
  }
  auto server = SplitAddress(address);
  if (!server) return errors::Fail(server.error());

  auto connection = Connection::Open(*server, options);
  if (!connection) return errors::Fail(connection.error());
  Exchange exchange(**connection);

  auto greeting = (*connection)->ReadReply();
  if (!greeting) return errors::Fail(greeting.error());
  if (greeting->code != 220) return errors::Fail(Unexpected("greeting", *greeting));

  auto extensions = exchange.Hello();
  if (!extensions) return errors::Fail(extensions.error());
  if (extensions->contains("STARTTLS")) {
    if (auto r = exchange.Expect("STARTTLS", 220); !r) return errors::Fail(r.error());
    if (auto tls = (*connection)->StartTLS(server->host); !tls) return tls;
    extensions = exchange.Hello();
    if (!extensions) return errors::Fail(extensions.error());
  }

  auto authOffer = extensions->find("AUTH");
  if (authOffer == extensions->end()) return errors::Fail(errors::New("smtp: the server does not offer AUTH"));
  ServerInfo info{server->host, (*connection)->IsTLS(), Words(authOffer->second)};
  if (auto authenticated = exchange.Authenticate(auth, info); !authenticated) return authenticated;

  return exchange.Deliver(from, to, message, *extensions);
}

}  // namespace smtp
