#include "internal/services/media/library.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "internal/services/media/stored_name.h"
#include "lib/http/static_files.h"
#include "tests/internal/services/media/temp_folder.h"
#include "tests/support/pictures/pictures.h"

namespace {

namespace fs = std::filesystem;
using media_test::Names;
using media_test::TempFolder;
using picture::Format;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void SetModified(const fs::path& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class MediaLibrary : public ::testing::Test {
 protected:
  TempFolder temp;
  // A folder that does not exist yet: the first save makes it.
  media::Library library{(temp.Path() / "web" / "media").string(), "/media/"};
  fs::path Folder() const { return library.Folder(); }
};

TEST(MediaNames, AreTheContentHashAndTheFormatsExtension) {
  // SHA-256("abc") = ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
  EXPECT_EQ(media::StoredName("abc", Format::Png), "ba7816bf8f01cfea414140de5dae2223.png");
  EXPECT_EQ(media::StoredName("abc", Format::Avif), "ba7816bf8f01cfea414140de5dae2223.avif");
  // The static files send each stored name with its picture's content type.
  for (Format format : {Format::Png, Format::Jpeg, Format::Gif, Format::Webp, Format::Avif}) {
    auto name = media::StoredName("bytes", format);
    ASSERT_TRUE(name);
    EXPECT_TRUE(media::IsStoredName(*name)) << *name;
    EXPECT_EQ(http::ContentTypeFor(*name), picture::MediaType(format)) << *name;
  }
}

TEST(MediaNames, OnlyTheStoredShapeIsAName) {
  const std::string hex = "ba7816bf8f01cfea414140de5dae2223";
  struct Case {
    std::string name;
    bool stored;
  } cases[] = {
      {hex + ".png", true},          {hex + ".jpg", true},           {hex + ".gif", true},
      {hex + ".webp", true},         {hex + ".avif", true},          {hex + ".jpeg", false},
      {hex + ".svg", false},         {hex + ".PNG", false},          {"BA7816BF8F01CFEA414140DE5DAE2223.png", false},
      {hex.substr(1) + ".png", false}, {hex + "0.png", false},       {hex + ".png/", false},
      {hex + ".png.png", false},     {"../" + hex.substr(3) + ".png", false}, {hex, false},
      {hex + ".", false},            {std::string(hex + ".png").replace(5, 1, 1, '\0'), false},
      {".upload-0123456789abcdef", false},
  };
  for (const Case& c : cases) EXPECT_EQ(media::IsStoredName(c.name), c.stored) << c.name;
}

TEST_F(MediaLibrary, StoresEachPictureOnceUnderItsContentName) {
  const std::string png = testpictures::Read("wide.png");
  const mode_t umask_before = ::umask(077);  // the mode is 0644 whatever the umask
  auto first = library.Save(png, Format::Png);
  ::umask(umask_before);
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_TRUE(first->added);
  EXPECT_EQ(first->name, *media::StoredName(png, Format::Png));
  EXPECT_EQ(ReadFile(Folder() / first->name), png);
  struct stat info {};
  ASSERT_EQ(::stat((Folder() / first->name).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  auto again = library.Save(png, Format::Png);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->added);
  EXPECT_EQ(again->name, first->name);
  EXPECT_EQ(Names(Folder()), (std::set<std::string>{first->name}));  // one file, no temporary left
}

TEST_F(MediaLibrary, ListsItsPicturesNewestFirstAndNothingElse) {
  auto listed_empty = library.List();
  ASSERT_TRUE(listed_empty) << "a missing folder is an empty library";
  EXPECT_TRUE(listed_empty->empty());

  const std::string gif = testpictures::Read("wide.gif");
  const std::string webp = testpictures::Read("wide-lossy.webp");
  const std::string jpeg = testpictures::Read("wide.jpg");
  auto old_gif = library.Save(gif, Format::Gif);
  auto new_webp = library.Save(webp, Format::Webp);
  auto same_time_jpeg = library.Save(jpeg, Format::Jpeg);
  ASSERT_TRUE(old_gif && new_webp && same_time_jpeg);
  SetModified(Folder() / old_gif->name, 1000);
  SetModified(Folder() / new_webp->name, 3000);
  SetModified(Folder() / same_time_jpeg->name, 3000);
  // Not pictures of the library: other names, a folder named like one, and
  // a file named like one whose bytes are no picture (listed, without size).
  std::ofstream(Folder() / ".upload-0123456789abcdef") << "partial";
  std::ofstream(Folder() / "notes.txt") << "x";
  std::ofstream(Folder() / "BA7816BF8F01CFEA414140DE5DAE2223.png") << "x";
  fs::create_directory(Folder() / "ba7816bf8f01cfea414140de5dae2223.gif");
  const std::string broken = "00000000000000000000000000000000.png";
  std::ofstream(Folder() / broken) << "<html>";
  SetModified(Folder() / broken, 500);

  auto listed = library.List();
  ASSERT_TRUE(listed) << listed.error().Message();
  std::vector<std::string> names;
  for (const auto& picture : *listed) names.push_back(picture.name);
  const std::vector<std::string> by_time =
      new_webp->name < same_time_jpeg->name
          ? std::vector<std::string>{new_webp->name, same_time_jpeg->name, old_gif->name, broken}
          : std::vector<std::string>{same_time_jpeg->name, new_webp->name, old_gif->name, broken};
  EXPECT_EQ(names, by_time);
  for (const auto& picture : *listed) {
    if (picture.name == broken) {
      EXPECT_EQ(picture.size, std::nullopt);
      EXPECT_EQ(picture.bytes, 6u);
    } else {
      EXPECT_EQ(picture.size, (picture::Size{300, 17})) << picture.name;
      EXPECT_EQ(picture.bytes, fs::file_size(Folder() / picture.name)) << picture.name;
    }
  }
}

TEST_F(MediaLibrary, FindsRemovesAndSizesOnlyItsOwnNames) {
  const std::string avif = testpictures::Read("wide.avif");
  auto saved = library.Save(avif, Format::Avif);
  ASSERT_TRUE(saved);
  const std::string address = "/media/" + saved->name;
  EXPECT_EQ(library.AddressOf(saved->name), address);
  EXPECT_EQ(library.SizeAt(address), (picture::Size{300, 17}));
  const std::vector<std::string> others = {"/media/" + saved->name + "?v=1",  "https://kvarcel.ru" + address,
                                           "/img/" + saved->name,               "/media/../media/" + saved->name,
                                           "/media/x.png", "/media/00000000000000000000000000000000.png"};
  for (const std::string& other : others) {
    EXPECT_EQ(library.SizeAt(other), std::nullopt) << other;
  }

  // A name of another shape never reaches the file system, even when a file
  // it would name exists.
  std::ofstream(temp.Path() / "web" / "x.png") << "outside";
  auto outside = library.Find("../x.png");
  ASSERT_TRUE(outside);
  EXPECT_FALSE(*outside);
  auto kept = library.Remove("../x.png");
  ASSERT_TRUE(kept);
  EXPECT_FALSE(*kept);
  EXPECT_TRUE(fs::exists(temp.Path() / "web" / "x.png"));

  auto found = library.Find(saved->name);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->size, (picture::Size{300, 17}));
  EXPECT_EQ((*found)->bytes, avif.size());
  auto removed = library.Remove(saved->name);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  auto removed_again = library.Remove(saved->name);
  ASSERT_TRUE(removed_again);
  EXPECT_FALSE(*removed_again);
  auto gone = library.Find(saved->name);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
  EXPECT_EQ(library.SizeAt(address), std::nullopt);
}

// A write that fails half-way (here: the process may write no file past 100
// bytes) leaves neither the picture nor its temporary file.
TEST_F(MediaLibrary, FailedWriteLeavesNoFileBehind) {
  const std::string jpeg = testpictures::Read("wide.jpg");
  ASSERT_GT(jpeg.size(), 100u);
  ASSERT_TRUE(library.Save(testpictures::Read("dot.png"), Format::Png));  // the folder exists
  const std::set<std::string> before = Names(Folder());

  struct rlimit saved_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  struct sigaction ignore {}, saved_action {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved_action), 0);
  struct rlimit small = saved_limit;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto failed = library.Save(jpeg, Format::Jpeg);
  ::setrlimit(RLIMIT_FSIZE, &saved_limit);
  ::sigaction(SIGXFSZ, &saved_action, nullptr);

  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().Message().find("write"), std::string::npos) << failed.error().Message();
  EXPECT_EQ(Names(Folder()), before);
}

TEST_F(MediaLibrary, SaveFailsWhenTheFolderCannotBeMade) {
  std::ofstream(temp.Path() / "web") << "a file where the folder's parent should be";
  auto saved = library.Save(testpictures::Read("dot.png"), Format::Png);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().Message().find("create the folder"), std::string::npos) << saved.error().Message();
}

}  // namespace
