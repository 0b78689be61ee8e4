#pragma once

// The HTML template engine: named templates loaded from a directory tree,
// escaped by context, rendered inside layouts.
//
//   view::Engine engine("./templates", ".html");
//   engine.AddFunc("version", ...);
//   engine.Load();                       // once, before serving
//   engine.Render(out, "index", data, "_layout");
//
// After loading the engine is only read: any number of threads may render
// at once. The template language is described in lib/view/README.md.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"
#include "lib/view/value.h"

namespace view {

struct Program;
struct Syntax;

class Engine {
 public:
  // `layout_func` is the name layouts call to place the page.
  Engine(std::string directory, std::string extension, std::string left = "{{", std::string right = "}}",
         std::string layout_func = "embed");
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Adds (or replaces) a function templates may call. Only before loading:
  // templates resolve function names when they are parsed.
  void AddFunc(std::string name, Func func);

  // Reads and parses every template under the directory, once: later calls
  // return at once without error. The first failure (unreadable directory or
  // file, a template that does not parse) stops the walk and is returned;
  // the templates parsed before it stay usable.
  errors::Result<> Load();

  // Appends template `name`, placed inside `layout` when that is not empty,
  // to `out`. Loads first if nobody has. On error `out` is left as it was.
  errors::Result<> Render(std::string& out, std::string_view name, const Map& data,
                          std::string_view layout = {}) const;

 private:
  struct Templates;

  errors::Result<> LoadOnce() const;
  errors::Result<> ReadAll() const;
  errors::Result<> Walk(const std::filesystem::path& root, const std::filesystem::path& rel,
                        const Syntax& syntax) const;

  std::string directory_;
  std::string extension_;
  std::string left_;
  std::string right_;
  std::string layout_func_;
  std::vector<std::string> func_names_;
  std::vector<Func> funcs_;

  // Filled once under once_; only read after ready_ is set.
  std::unique_ptr<Templates> templates_;
  mutable std::once_flag once_;
  mutable std::atomic<bool> ready_{false};
};

}  // namespace view
