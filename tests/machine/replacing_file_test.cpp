// A file replaced whole: readers see the old file until the new one is complete, a failed or
// abandoned write leaves the old one and no temporary file behind.
#include "machine/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "support/temp_dir.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

size_t entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(ReplacingFile, TheOldFileStaysUntilTheNewOneIsCommitted) {
    test::TempDir dir;
    const fs::path target = dir.path() / "picture.PIC";
    dir.write("picture.PIC", "old");
    {
        ReplacingFile out(target.string());
        ASSERT_NE(out.file(), nullptr) << out.error();
        std::fputs("new", out.file());
        std::fflush(out.file());
        EXPECT_EQ(test::slurp(target), "old") << "a reader meanwhile still finds the old file";
        ASSERT_TRUE(out.commit()) << out.error();
    }
    EXPECT_EQ(test::slurp(target), "new");
    EXPECT_EQ(entries(dir.path()), 1u) << "no temporary file left";
}

TEST(ReplacingFile, AnAbandonedWriteLeavesTheOldFileAlone) {
    test::TempDir dir;
    dir.write("picture.PIC", "old");
    {
        ReplacingFile out((dir.path() / "picture.PIC").string());
        std::fputs("half", out.file());
    }
    EXPECT_EQ(test::slurp(dir.path() / "picture.PIC"), "old");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplacingFile, AFolderThatCannotBeWrittenSaysWhy) {
    ReplacingFile out("/nonexistent/picture.PIC");
    EXPECT_EQ(out.file(), nullptr);
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(out.error(), "cannot write /nonexistent/picture.PIC: No such file or directory");
}

}  // namespace
}  // namespace gx
