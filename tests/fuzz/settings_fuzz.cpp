// The settings file: its text parsed directly, and the same bytes read from
// a file, which must give the same settings.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/services/env/env.h"
#include "lib/files/unique_fd.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

bool Same(const interfaces::IEnv& a, const interfaces::IEnv& b) {
  using Get = const std::string& (interfaces::IEnv::*)() const;
  for (Get get : {&interfaces::IEnv::GetAppPort, &interfaces::IEnv::GetDBHost, &interfaces::IEnv::GetDBPort,
                  &interfaces::IEnv::GetDBName, &interfaces::IEnv::GetDBUser, &interfaces::IEnv::GetDBPassword,
                  &interfaces::IEnv::GetSMTPHost, &interfaces::IEnv::GetSMTPPort, &interfaces::IEnv::GetSMTPUser,
                  &interfaces::IEnv::GetSMTPPassword, &interfaces::IEnv::GetStaticVersion,
                  &interfaces::IEnv::GetAdminEmail, &interfaces::IEnv::GetAdminUser,
                  &interfaces::IEnv::GetAdminPassword, &interfaces::IEnv::GetSiteURL}) {
    if ((a.*get)() != (b.*get)()) return false;
  }
  return a.IsGAEnabled() == b.IsGAEnabled();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const files::UniqueFd file(::memfd_create("settings", 0));
  static const std::string path = "/proc/self/fd/" + std::to_string(file.get());
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::unique_ptr<interfaces::IEnv> parsed = env::Parse(text);
  const std::string& site = parsed->GetSiteURL();
  Check(!site.empty() && !site.ends_with('/'), "the site address is empty or ends with a slash");

  Check(::ftruncate(file.get(), 0) == 0 && ::pwrite(file.get(), data, size, 0) == static_cast<ssize_t>(size),
        "writing the settings file");
  auto loaded = env::Load(path);
  Check(loaded.has_value(), "a short settings file could not be read");
  Check(Same(**loaded, *parsed), "the file and its text give different settings");
  return 0;
}
