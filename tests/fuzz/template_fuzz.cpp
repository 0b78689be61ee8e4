// The template parser on any text, and every template it accepts run over
// page data holding hostile texts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/view/exec.h"
#include "lib/view/parser.h"
#include "lib/view/program.h"
#include "lib/view/value.h"

namespace {

// Every text value carries this; it may reach the page unescaped only when
// the template itself contains it.
constexpr std::string_view kMarker = "<q x='\"'>";

struct Data {
  std::vector<std::string> func_names{"version"};
  std::vector<view::Func> funcs{
      [](std::span<const view::Value>) -> errors::Result<view::Value> { return view::Value::Text("1<q"); }};
  view::Map map;

  Data() {
    const std::string hostile = "javascript:alert(1)" + std::string(kMarker) + "</script></style>";
    map.Set("headTitle", hostile)
        .Set("url", std::string("/a?b=") + hostile)
        .Set("n", 42)
        .Set("used", true)
        .Set("list", std::vector<std::string>{hostile, "", "x"})
        .Set("ids", std::map<int64_t, bool>{{1, true}, {2, false}});
  }
};

size_t Count(std::string_view text, std::string_view word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const Data data;
  std::string source(reinterpret_cast<const char*>(bytes), size);
  view::Syntax syntax;
  syntax.funcs = data.func_names;
  auto program = view::Parse("page", "page.html", source, syntax);
  if (!program) return 0;

  // Self-inclusion and nested loops multiply the work exponentially; that is
  // the author's business, not the engine's.
  if (Count(source, "template") > 2 || Count(source, "range") > 3) return 0;
  view::ProgramSet set;
  const view::Program& page = **program;
  set.emplace("page", std::move(*program));
  std::string out;
  if (!view::Execute(set, data.funcs, out, page, nullptr, data.map)) return 0;
  if (source.find("<q") == std::string::npos && out.find("<q") != std::string::npos) {
    std::fprintf(stderr, "broken: a value printed unescaped\n");
    std::abort();
  }
  return 0;
}
