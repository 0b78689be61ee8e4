#include <gtest/gtest.h>

#include "internal/services/media/library.h"
#include "tests/internal/services/media/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// MEDIA_DIR is taken only where the static files serve it, and its address
// is its place below the static root.
TEST(MediaLibraryOpen, TakesOnlyFoldersTheStaticFilesServe) {
  media_test::TempFolder temp;
  const fs::path base = temp.Path();
  fs::create_directories(base / "web");
  fs::create_directories(base / "elsewhere");
  fs::create_directory_symlink(base / "elsewhere", base / "web" / "linked");
  fs::create_directory_symlink(base / "web", base / "site");
  const std::string web = (base / "web").string();
  struct Case {
    const char* name;
    std::string media_dir;
    std::string static_root;
    std::string address;  // of "x.png"; empty: refused
  } cases[] = {
      {"the default place", web + "/media", web, "/media/x.png"},
      {"deeper", web + "/img/up-loads_2", web, "/img/up-loads_2/x.png"},
      {"a trailing slash", web + "/media/", web, "/media/x.png"},
      {"dots resolved", web + "/./img/../media", web, "/media/x.png"},
      {"a root with a trailing slash", web + "/media", web + "/", "/media/x.png"},
      {"a linked folder inside the root", web + "/linked", web, "/linked/x.png"},
      {"a root reached through a link", (base / "site" / "media").string(), web, "/media/x.png"},
      {"the root itself", web, web, ""},
      {"outside", (base / "elsewhere").string(), web, ""},
      {"a sibling whose name starts like the root's", web + "x/media", web, ""},
      {"climbing out", web + "/media/../../elsewhere", web, ""},
      {"an address with a space", web + "/my pictures", web, ""},
      {"an address with non-ASCII letters", web + "/картинки", web, ""},
  };
  for (const Case& c : cases) {
    auto library = media::OpenLibrary(c.media_dir, c.static_root);
    if (c.address.empty()) {
      ASSERT_FALSE(library) << c.name;
      EXPECT_NE(library.error().Message().find("MEDIA_DIR " + c.media_dir), std::string::npos)
          << c.name << ": " << library.error().Message();
    } else {
      ASSERT_TRUE(library) << c.name << ": " << library.error().Message();
      EXPECT_EQ(library->AddressOf("x.png"), c.address) << c.name;
    }
  }
}

// Relative paths are read from the working directory, as the blog's own
// default "../../web/media" is from cmd/app.
TEST(MediaLibraryOpen, ReadsRelativePathsFromTheWorkingDirectory) {
  media_test::TempFolder temp;
  fs::create_directories(temp.Path() / "cmd" / "app");
  const fs::path previous = fs::current_path();
  fs::current_path(temp.Path() / "cmd" / "app");
  auto library = media::OpenLibrary("../../web/media", "../../web");
  fs::current_path(previous);
  ASSERT_TRUE(library) << library.error().Message();
  EXPECT_EQ(library->Folder(), (temp.Path() / "web" / "media").string());
  EXPECT_EQ(library->AddressOf("x.png"), "/media/x.png");
}

}  // namespace
