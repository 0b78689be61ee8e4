#pragma once

#include <string>
#include <string_view>

namespace mailer {

// The e-mail as it is handed to the SMTP client: four header lines, an empty
// line and the text, every line ended by CR LF. Values go in as they are.
std::string ComposeMessage(std::string_view recipient, std::string_view from, std::string_view subject,
                           std::string_view text);

}  // namespace mailer
