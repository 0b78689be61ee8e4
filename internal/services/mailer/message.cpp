#include "internal/services/mailer/message.h"

namespace mailer {

std::string ComposeMessage(std::string_view recipient, std::string_view from, std::string_view subject,
                           std::string_view text) {
  std::string message;
  message.reserve(80 + recipient.size() + from.size() + subject.size() + text.size());
  message.append("To: ").append(recipient).append("\r\n");
  message.append("From: ").append(from).append("\r\n");
  message.append("Subject: ").append(subject).append("\r\n");
  message.append("Content-Type: text/plain; charset=\"UTF-8\"\r\n");
  message.append("\r\n");
  message.append(text).append("\r\n");
  return message;
}

}  // namespace mailer
