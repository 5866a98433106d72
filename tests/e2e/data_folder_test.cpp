// Which data set the program plays, through the whole program: the folder it is started in when
// that holds chessdat.dat, --data's folder when given, and otherwise the set installed with it.
// The program is copied into a scratch prefix of its own (P/bin/gambolix beside
// P/share/gambolix), as an install lays it out; the installed set there is marked, its knights
// drawn as pawns, so that a shot tells the two sets apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

struct DataFolderCase {
    const char* name;
    // What the folder the game starts in holds: "set" the build's data set, "capitals" the same
    // with CHESSDAT.DAT, "broken" the set without knight10.PIC, "" nothing.
    const char* folder;
    const char* dataOption;  // "--data" to name the build's set, "--data-empty" an empty folder
    bool installedSet;       // the prefix holds an installed set
    int status;
    const char* plays;      // "built", "installed": the start screen of that set; "" no shot
    const char* stderrHas;  // a text the standard error must hold ("" nothing at all)
};

void PrintTo(const DataFolderCase& c, std::ostream* os) {
    *os << c.name;
}

class DataFolder : public ::testing::TestWithParam<DataFolderCase> {
  protected:
    void SetUp() override {
        fs::create_directories(prefix / "bin");
        fs::copy_file(GX_GAME, prefix / "bin/gambolix");
        fs::create_directories(shots);
    }
    void installSet() {
        const fs::path installed = prefix / "share/gambolix";
        fs::create_directories(installed);
        fs::copy(GX_DATA_DIR, installed, fs::copy_options::recursive);
        for (const char* shade : {"0", "1"})
            for (const char* ext : {".tpc", ".PIC"})
                fs::copy_file(installed / (std::string("pawn1") + shade + ext),
                              installed / (std::string("knight1") + shade + ext),
                              fs::copy_options::overwrite_existing);
    }
    // The start screen of a set, played by the program with --data.
    std::string startOf(const fs::path& set, const std::string& name) {
        const fs::path shot = shots / (name + ".png");
        const test::Outcome o = test::runIn(
            scratch.path(), "'" + (prefix / "bin/gambolix").string() + "' --headless --data '" +
                                set.string() + "' --shot '" + shot.string() + "'");
        EXPECT_EQ(o.status, 0) << o.err;
        return test::slurp(shot);
    }

    const test::TempDir scratch;
    const fs::path prefix = scratch.path() / "prefix with space";
    const fs::path shots = scratch.path() / "shots";
};

TEST_P(DataFolder, PlaysTheSetItShould) {
    const DataFolderCase& c = GetParam();
    if (!c.installedSet && fs::exists(GX_INSTALLED_DATA_DIR "/chessdat.dat"))
        GTEST_SKIP() << "this machine has a set installed in " GX_INSTALLED_DATA_DIR;
    if (c.installedSet) installSet();
    const fs::path start = scratch.path() / "start";
    fs::create_directories(start);
    const std::string folder = c.folder;
    if (!folder.empty()) {
        fs::copy(GX_DATA_DIR, start, fs::copy_options::recursive);
        if (folder == "capitals") fs::rename(start / "chessdat.dat", start / "CHESSDAT.DAT");
        if (folder == "broken") fs::remove(start / "knight10.PIC");
    }
    std::string args;
    const std::string data = c.dataOption;
    if (data == "--data") args = " --data '" GX_DATA_DIR "'";
    if (data == "--data-empty") {
        fs::create_directories(scratch.path() / "empty");
        args = " --data '" + (scratch.path() / "empty").string() + "'";
    }
    const fs::path shot = shots / "played.png";
    const test::Outcome o =
        test::runIn(start, "'" + (prefix / "bin/gambolix").string() + "' --headless --shot '" +
                               shot.string() + "'" + args);
    EXPECT_EQ(o.status, c.status) << o.err;
    const std::string said = c.stderrHas;
    if (said.empty()) {
        EXPECT_EQ(o.err, "");
    } else {
        EXPECT_NE(o.err.find(said), std::string::npos) << o.err;
    }
    // The line about the installed set comes only when it is played, and as one line.
    const std::string plays = c.plays;
    const bool toldInstalled = o.err.find("playing the installed set") != std::string::npos;
    EXPECT_EQ(toldInstalled, plays == "installed") << o.err;
    if (toldInstalled) {
        EXPECT_EQ(o.err, "gambolix: no chessdat.dat in " + start.string() +
                             "; playing the installed set in " +
                             (prefix / "share/gambolix").string() +
                             " (--data DIR names another)\n");
    }
    if (plays.empty()) return;
    const std::string expected = plays == "built" ? startOf(GX_DATA_DIR, "built")
                                                  : startOf(prefix / "share/gambolix", "installed");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(test::slurp(shot) == expected) << "not the start screen of the " << plays << " set";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataFolder,
    ::testing::Values(DataFolderCase{"AFolderWithTheData", "set", "", true, 0, "built", ""},
                      DataFolderCase{"AFolderWithTheDataInCapitals", "capitals", "", true, 0,
                                     "built", ""},
                      DataFolderCase{"AFolderWithoutIt", "", "", true, 0, "installed", "playing"},
                      DataFolderCase{"AFolderWithABrokenSet", "broken", "", true, 1, "",
                                     "Datei nicht gefunden: knight10.PIC"},
                      DataFolderCase{"DataNamed", "", "--data", true, 0, "built", ""},
                      DataFolderCase{"DataNamedEmpty", "", "--data-empty", true, 1, "",
                                     "Datei nicht gefunden: chessdat.dat"},
                      DataFolderCase{"NoSetInstalled", "", "", false, 1, "",
                                     "Datei nicht gefunden: chessdat.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gx
