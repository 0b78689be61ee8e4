#include "lib/view/engine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "lib/view/exec.h"
#include "lib/view/parser.h"
#include "lib/view/program.h"

namespace view {

namespace fs = std::filesystem;

struct Engine::Templates {
  ProgramSet set;
};

namespace {

errors::Result<std::string> ReadFile(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return errors::Fail(errors::New("open " + path.string() + ": " + std::generic_category().message(errno)));
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
  std::string text;
  char buf[16384];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  if (std::ferror(f)) {
    return errors::Fail(errors::New("read " + path.string() + ": " + std::generic_category().message(errno)));
  }
  return text;
}

}  // namespace

Engine::Engine(std::string directory, std::string extension, std::string left, std::string right,
               std::string layout_func)
    : directory_(std::move(directory)),
      extension_(std::move(extension)),
      left_(std::move(left)),
      right_(std::move(right)),
      layout_func_(std::move(layout_func)),
      templates_(std::make_unique<Templates>()) {}

Engine::~Engine() = default;

void Engine::AddFunc(std::string name, Func func) {
  auto it = std::find(func_names_.begin(), func_names_.end(), name);
  if (it != func_names_.end()) {
    funcs_[static_cast<std::size_t>(it - func_names_.begin())] = std::move(func);
    return;
  }
  func_names_.push_back(std::move(name));
  funcs_.push_back(std::move(func));
}

errors::Result<> Engine::Load() { return LoadOnce(); }

errors::Result<> Engine::LoadOnce() const {
  errors::Result<> result;
  std::call_once(once_, [&] {
    // Marked loaded before any file is read: a failed load is not retried.
    try {
      result = ReadAll();
    } catch (const std::exception& e) {
      result = errors::Fail(errors::New(std::string("views: ") + e.what()));
    }
    ready_.store(true, std::memory_order_release);
  });
  return result;
}

errors::Result<> Engine::ReadAll() const {
  const Syntax syntax{left_, right_, layout_func_, func_names_};
  return Walk(fs::path(directory_), fs::path(), syntax);
}

// Depth first; each directory's entries in lexical order, a subdirectory
// walked where it stands among the files.
errors::Result<> Engine::Walk(const fs::path& root, const fs::path& rel, const Syntax& syntax) const {
  const fs::path dir = rel.empty() ? root : root / rel;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return errors::Fail(errors::New("open " + dir.string() + ": " + ec.message()));
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  if (ec) return errors::Fail(errors::New("read " + dir.string() + ": " + ec.message()));
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename().native() < b.path().filename().native(); });

  for (const fs::directory_entry& e : entries) {
    const fs::path entry_rel = rel / e.path().filename();
    if (e.is_directory(ec) && !e.is_symlink(ec)) {
      if (auto r = Walk(root, entry_rel, syntax); !r) return r;
      continue;
    }
    const std::string path = e.path().string();
    if (path.size() <= extension_.size() || !path.ends_with(extension_)) continue;
    std::string name = entry_rel.generic_string();
    name.resize(name.size() - extension_.size());
    auto text = ReadFile(e.path());
    if (!text) return errors::Fail(text.error());
    auto program = Parse(name, path, std::move(*text), syntax);
    if (!program) return errors::Fail(program.error());
    templates_->set.insert_or_assign(std::move(name), std::move(*program));
  }
  return {};
}

errors::Result<> Engine::Render(std::string& out, std::string_view name, const Map& data,
                                std::string_view layout) const {
  if (!ready_.load(std::memory_order_acquire)) {
    if (auto r = LoadOnce(); !r) return r;
  }
  const ProgramSet& set = templates_->set;
  auto page = set.find(name);
  if (page == set.end()) return errors::Fail(errors::New("render: template " + std::string(name) + " does not exist"));
  const std::size_t mark = out.size();
  errors::Result<> result;
  if (!layout.empty()) {
    auto frame = set.find(layout);
    if (frame == set.end()) {
      return errors::Fail(errors::New("render: layout " + std::string(layout) + " does not exist"));
    }
    result = Execute(set, funcs_, out, *frame->second, page->second.get(), data);
  } else {
    result = Execute(set, funcs_, out, *page->second, nullptr, data);
  }
  if (!result) out.resize(mark);
  return result;
}

}  // namespace view
