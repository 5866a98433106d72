// Script lines: each command written as the line it was read from, and the lines refused.
#include <gtest/gtest.h>

#include "host/replay/script.h"
#include "support/scripts.h"

namespace gx {
namespace {

using test::command;

TEST(SessionScript, TheLinesOfAJournalReadBackAsWritten) {
    for (const char* line : {"move 639 199", "down left", "down right", "down both", "up",
                             "key Enter", "key U+00E4", "wait 17", "gap 0", "clock 23:59:59.99",
                             "clock 00:00:00.00", "undo 123456789012", "redo"}) {
        SCOPED_TRACE(line);
        const auto written = scriptLine(command(line));
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, line);
    }
    // A clock line may leave the hundredths out.
    EXPECT_EQ(*scriptLine(command("clock 08:05:03")), "clock 08:05:03.00");
    for (const char* bad : {"clock 24:00:00", "clock 12:60:00", "clock 12:00:00.5", "clock 12:00",
                            "clock", "undo", "undo -1", "undo x", "redo 3"}) {
        std::vector<ScriptCommand> cs;
        std::string error;
        EXPECT_FALSE(parseScriptLine(bad, 7, cs, &error)) << bad;
        EXPECT_NE(error.find("script line 7"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace gx
