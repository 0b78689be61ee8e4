#include "internal/services/env/command_line.h"

#include <optional>

namespace env {

CommandLine ParseCommandLine(std::span<const std::string> args) {
  ConfigPath result{kDefaultConfigPath};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") break;
    std::string_view name(arg);
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return BadCommandLine{"bad flag syntax: " + arg};
    }
    std::optional<std::string> value;
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    if (name == "h" || name == "help") return HelpRequested{};
    if (name != "config") {
      return BadCommandLine{"flag provided but not defined: -" + std::string(name)};
    }
    if (!value) {
      if (i + 1 >= args.size()) return BadCommandLine{"flag needs an argument: -config"};
      value = args[++i];
    }
    result.path = std::move(*value);
  }
  return result;
}

std::string Usage(const std::string& program) {
  return "Usage of " + program + ":\n  -config string\n    \tpath to .env config (default \"" +
         kDefaultConfigPath + "\")\n";
}

}  // namespace env
