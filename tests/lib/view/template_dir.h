#pragma once

// A throwaway template directory for engine tests, removed on destruction.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "lib/view/engine.h"
#include "lib/view/value.h"

namespace view_test {

class TemplateDir {
 public:
  TemplateDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "view_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemplateDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TemplateDir(const TemplateDir&) = delete;
  TemplateDir& operator=(const TemplateDir&) = delete;

  // Writes `text` to `relative` (creating folders); returns *this.
  TemplateDir& Add(const std::string& relative, std::string_view text) {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return *this;
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Renders `name` (inside `layout`) into a fresh string; failures become the
// error's message prefixed with "ERROR: " so table tests can compare texts.
inline std::string RenderText(const view::Engine& engine, std::string_view name, const view::Map& data,
                              std::string_view layout = {}) {
  std::string out;
  auto r = engine.Render(out, name, data, layout);
  if (!r) return "ERROR: " + r.error().Message();
  return out;
}

// Loads a single template `t` from `source` into a fresh engine in `dir`.
inline errors::Result<> LoadOne(TemplateDir& dir, view::Engine& engine, std::string_view source) {
  dir.Add("t.html", source);
  return engine.Load();
}

}  // namespace view_test
