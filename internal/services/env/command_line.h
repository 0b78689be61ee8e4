#pragma once

#include <span>
#include <string>
#include <variant>

namespace env {

inline constexpr const char* kDefaultConfigPath = "../../config/.env";

// What the command line asks for: a configuration path, the usage (exit 0),
// or a refusal with its message (exit 2).
struct ConfigPath { std::string path; };
struct HelpRequested {};
struct BadCommandLine { std::string message; };
using CommandLine = std::variant<ConfigPath, HelpRequested, BadCommandLine>;

// Parses the arguments after the program name. The one option is -config
// (also --config, -config=PATH, --config=PATH); parsing stops at the first
// argument that is not an option, and at "--".
CommandLine ParseCommandLine(std::span<const std::string> args);

std::string Usage(const std::string& program);

}  // namespace env
