// A picture never takes the place of something that is not a plain file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/display/picture.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

TEST(PictureTarget, OnlyPlainFilesOrFreeNamesAreWritten) {
  testing_support::TempFolder folder("lander-picture");
  const fs::path& dir = folder.path();
  static platform::ScreenState screen;
  platform::SetScreenMode(screen, platform::Mode640x350, 1, 0);

  const std::string fifo = dir / "fifo.png";
  // Opening a FIFO for writing blocks until a reader appears, so a writer that simply opened this
  // name would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.png");
  // The link leads to a device, so it is no plain file whether or not the check follows it.
  fs::create_symlink("/dev/null", dir / "link.png");

  for (const char* name : {"fifo.png", "folder.png", "link.png"}) {
    std::string error;
    EXPECT_FALSE(platform::WritePng(screen, dir / name, &error)) << name;
    // Either wording passes, since a folder may be refused with its own message.
    EXPECT_TRUE(error.find("not a plain file") != std::string::npos ||
                error.find("is a directory") != std::string::npos)
        << error;
  }
  // A refusal must also leave the entry as it was; is_symlink looks at the link itself, so a file
  // put in its place would show.
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));

  // A plain file of that name is replaced, a free name is taken.
  { std::FILE* f = std::fopen((dir / "old.png").c_str(), "w"); std::fputs("old", f); std::fclose(f); }
  EXPECT_TRUE(platform::WritePng(screen, dir / "old.png"));
  // The old text was 3 bytes, so a larger size shows new content.
  EXPECT_GT(fs::file_size(dir / "old.png"), 3u);
  EXPECT_TRUE(platform::WritePng(screen, dir / "new.png"));
}

}  // namespace
