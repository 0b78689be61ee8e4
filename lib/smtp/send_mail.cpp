/*
 * Sends one message over SMTP and holds the caller until the exchange has ended. SendMail runs
 * Exchange on a loop of its own; Exchange opens the connection, reads the greeting, and has a
 * Dialogue say hello, log in and deliver, with a switch to TLS after the first hello if the server
 * offers it. Commands and replies share one connection, so each reply must be read before the next
 * command goes out.
 */
#include <optional>
#include <string>

#include "lib/encoding/base64.h"
#include "lib/smtp/address.h"
#include "lib/smtp/connection.h"
#include "lib/smtp/data.h"
#include "lib/smtp/exchange.h"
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

// Addresses are pasted into command lines that end at CR LF, so a break inside one would start a
// further command.
bool HasLineBreak(std::string_view address) { return address.find_first_of("\r\n") != std::string_view::npos; }

// Empty pieces are dropped, so two spaces between "LOGIN" and "PLAIN" still give two words.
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

// One exchange over one connection. Every step is a coroutine awaited where
// it is made, so the texts it is given by reference outlive it.
class Dialogue {
 public:
  explicit Dialogue(Connection& connection) : connection_(connection) {}

  // Adds the CR LF itself, so `line` must come without it. A reply with any code counts as success
  // here; only a failed send or read is an error.
  Task<errors::Result<Reply>> Command(std::string_view line) {
    std::string wire(line);
    wire += "\r\n";
    auto sent = co_await connection_.Send(std::move(wire));
    if (!sent) co_return errors::Fail(sent.error());
    auto reply = co_await connection_.ReadReply();
    co_return reply;
  }

  // Sends the command and fails unless the reply's code passes `accept`.
  template <class Accept>
  Task<errors::Result<Reply>> Expect(std::string_view line, std::string_view what, Accept accept) {
    auto reply = co_await Command(line);
    if (!reply) co_return reply;
    if (!accept(reply->code)) co_return errors::Fail(Unexpected("reply to " + std::string(what), *reply));
    co_return reply;
  }
  // Not a coroutine itself: it hands on the other overload's task. That task holds its own copy of
  // the lambda but only a view of `line`, so the caller's text must last until the task is done.
  Task<errors::Result<Reply>> Expect(std::string_view line, int code) {
    return Expect(line, line, [code](int got) { return got == code; });
  }

  // EHLO, or HELO when the server refuses EHLO (no extensions then).
  Task<errors::Result<Extensions>> Hello() {
    auto ehlo = co_await Command("EHLO localhost");
    if (!ehlo) co_return errors::Fail(ehlo.error());
    if (ehlo->code == 250) co_return ParseExtensions(*ehlo);
    auto helo = co_await Expect("HELO localhost", 250);
    if (!helo) co_return errors::Fail(helo.error());
    co_return Extensions{};
  }

  // Leaves politely on a failure path; the failure is what gets reported.
  Task<errors::Result<Reply>> Quit() { return Command("QUIT"); }

  // Cancels a running AUTH exchange, then leaves.
  Task<errors::Error> Cancel(errors::Error why) {
    (void)co_await Command("*");
    (void)co_await Quit();
    // The replies to both commands are dropped, so trouble while leaving cannot replace the first
    // error.
    co_return why;
  }

  // Start gives the mechanism and perhaps a first response; each 334 reply is then decoded, passed
  // to Next and answered in base64 until 235 arrives. On 235 Next is called once more, with false,
  // and can still fail the login.
  Task<errors::Result<>> Authenticate(Auth& auth, const ServerInfo& server) {
    // If this fails, no AUTH has gone out yet, so QUIT is enough and no "*" is sent.
    auto start = auth.Start(server);
    if (!start) {
      (void)co_await Quit();
      co_return errors::Fail(start.error());
    }
    std::string command = "AUTH " + start->mechanism;
    if (start->initialResponse) {
      command += ' ';
      // A response that is present but empty goes out as "=", which keeps it apart from none at
      // all: "AUTH X =" against "AUTH X".
      command += start->initialResponse->empty() ? "=" : encoding::Base64Encode(*start->initialResponse);
    }
    auto reply = co_await Command(command);
    for (;;) {
      if (!reply) co_return errors::Fail(reply.error());
      if (reply->code == 235) {
        auto done = auth.Next(reply->Text(), false);
        if (done) co_return {};
        errors::Error why = co_await Cancel(done.error());
        co_return errors::Fail(why);
      }
      if (reply->code != 334) {
        errors::Error why = co_await Cancel(Unexpected("reply to AUTH " + start->mechanism, *reply));
        co_return errors::Fail(why);
      }
      auto challenge = encoding::Base64Decode(reply->Text());
      if (!challenge) {
        errors::Error why = co_await Cancel(errors::New("smtp: the server's AUTH challenge is not valid base64"));
        co_return errors::Fail(why);
      }
      auto answer = auth.Next(*challenge, true);
      if (!answer) {
        errors::Error why = co_await Cancel(answer.error());
        co_return errors::Fail(why);
      }
      // Without an answer value an empty line is sent, since the server waits for a line after its
      // 334.
      std::string line = encoding::Base64Encode(answer->value_or(""));
      reply = co_await Command(line);
    }
  }

  Task<errors::Result<>> Deliver(std::string_view from, const std::vector<std::string>& to, std::string_view message,
                                 const Extensions& extensions) {
    std::string mail = "MAIL FROM:<" + std::string(from) + ">";
    // Each parameter is added only if the server announced it, since a server without the
    // extension may refuse the command.
    if (extensions.contains("8BITMIME")) mail += " BODY=8BITMIME";
    if (extensions.contains("SMTPUTF8")) mail += " SMTPUTF8";
    auto mailed = co_await Expect(mail, 250);
    if (!mailed) co_return errors::Fail(mailed.error());
    for (const auto& recipient : to) {
      std::string rcpt = "RCPT TO:<" + recipient + ">";
      // Integer division lets 250 to 259 pass, so 251 is accepted; 550 gives 55 and ends the
      // delivery before DATA, even if earlier recipients were accepted.
      auto accepted = co_await Expect(rcpt, rcpt, [](int code) { return code / 10 == 25; });
      if (!accepted) co_return errors::Fail(accepted.error());
    }
    auto data = co_await Expect("DATA", 354);
    if (!data) co_return errors::Fail(data.error());
    // Goes past Command, which would add another CR LF after the closing line that DataBody has
    // already written.
    auto sent = co_await connection_.Send(DataBody(message));
    if (!sent) co_return sent;
    auto taken = co_await connection_.ReadReply();
    if (!taken) co_return errors::Fail(taken.error());
    if (taken->code != 250) co_return errors::Fail(Unexpected("reply to the message", *taken));
    auto quit = co_await Expect("QUIT", 221);
    if (!quit) co_return errors::Fail(quit.error());
    co_return {};
  }

 private:
  Connection& connection_;
};

}  // namespace

Task<errors::Result<>> Exchange(Loop& loop, std::string address, Auth& auth, std::string from,
                                std::vector<std::string> to, std::string message, Options options) {
  if (HasLineBreak(from)) co_return errors::Fail(errors::New("smtp: the sender address contains CR or LF"));
  for (const auto& recipient : to) {
    if (HasLineBreak(recipient)) co_return errors::Fail(errors::New("smtp: a recipient address contains CR or LF"));
  }
  auto server = SplitAddress(address);
  if (!server) co_return errors::Fail(server.error());

  auto connection = co_await Connection::Open(loop, *server, options);
  if (!connection) co_return errors::Fail(connection.error());
  Dialogue dialogue(**connection);

  auto greeting = co_await (*connection)->ReadReply();
  if (!greeting) co_return errors::Fail(greeting.error());
  if (greeting->code != 220) co_return errors::Fail(Unexpected("greeting", *greeting));

  auto extensions = co_await dialogue.Hello();
  if (!extensions) co_return errors::Fail(extensions.error());
  if (extensions->contains("STARTTLS")) {
    auto ready = co_await dialogue.Expect("STARTTLS", 220);
    if (!ready) co_return errors::Fail(ready.error());
    auto tls = co_await (*connection)->StartTLS(server->host);
    if (!tls) co_return tls;
    // Replaces the list received in plain text; a server may offer AUTH only now, under TLS.
    extensions = co_await dialogue.Hello();
    if (!extensions) co_return errors::Fail(extensions.error());
  }

  auto authOffer = extensions->find("AUTH");
  if (authOffer == extensions->end()) co_return errors::Fail(errors::New("smtp: the server does not offer AUTH"));
  // Start thus learns whether TLS is on before it names a mechanism.
  ServerInfo info{server->host, (*connection)->IsTLS(), Words(authOffer->second)};
  auto authenticated = co_await dialogue.Authenticate(auth, info);
  if (!authenticated) co_return authenticated;

  auto delivered = co_await dialogue.Deliver(from, to, message, *extensions);
  co_return delivered;
}

errors::Result<> SendMail(std::string_view address, Auth& auth, std::string_view from,
                          const std::vector<std::string>& to, std::string_view message, const Options& options) {
  // Declared outside the loop's block because the callback writes to it by reference; it is filled
  // once the block ends, so it can be dereferenced below.
  std::optional<errors::Result<>> result;
  {
    MailLoop loop;
    loop.Send(std::string(address), auth, std::string(from), to, std::string(message), options,
              [&result](errors::Result<> sent) { result = std::move(sent); });
  }  // the loop's end waits for the exchange
  return std::move(*result);
}

}  // namespace smtp
