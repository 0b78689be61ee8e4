// Makes the variants of the uploaded pictures that lack them, once, for a
// blog whose uploads predate them: media_variants [-config FILE], run from
// where the blog runs (MEDIA_DIR is read as the blog reads it). Safe to run
// twice and while the blog serves.
#include <string>
#include <vector>

#include "internal/site.h"
#include "internal/interfaces/env.h"
#include "internal/services/env/env.h"
#include "internal/services/media/library.h"
#include "internal/services/media/missing_variants.h"
#include "lib/log/log.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto settings = env::Init(args);
  if (!settings) logging::Fatal(settings.error().Message());
  auto library = media::OpenLibrary((*settings)->GetMediaDir(), site::kStaticRoot);
  if (!library) logging::Fatal(library.error().Message());
  const media::VariantMaker maker;
  auto pass = media::MakeMissingVariants(*library, maker, [](std::string_view line) { logging::Print(line); });
  if (!pass) logging::Fatal(pass.error().Message());
  logging::Print("media_variants: " + std::to_string(pass->pictures) + " pictures in " + library->Folder() + ", " +
                 std::to_string(pass->completed) + " given their variants now, " +
                 std::to_string(pass->undecodable) + " not decodable");
  return 0;
}
