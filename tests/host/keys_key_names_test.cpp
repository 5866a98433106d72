// Key names, as scripts write keys: one for every key the window gives, that reads back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/keys/key_names.h"
#include "machine/keyboard.h"

namespace gx {
namespace {

TEST(KeyNames, EveryKeyTheWindowGivesHasANameThatReadsBack) {
    std::vector<std::string> texts = {"\r", "\x1b", "\b", "\t", " ", "a", "Z", "5", "#", "~"};
    for (int code : {72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 133, 134})
        texts.push_back(scanKey(code));
    for (int f = 59; f <= 68; ++f) texts.push_back(scanKey(f));
    // Characters beyond ASCII, of two, three and four bytes.
    texts.insert(texts.end(), {"\xc3\xa4", "\xc3\x9f", "\xe2\x82\xac", "\xf0\x9f\x98\x80"});
    std::set<std::string> names;
    for (const std::string& t : texts) {
        SCOPED_TRACE(::testing::Message() << "key text of " << t.size() << " bytes");
        const std::optional<std::string> name = nameForKeyText(t);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->find(' '), std::string::npos) << *name;
        EXPECT_TRUE(names.insert(*name).second) << *name << " names two keys";
        EXPECT_EQ(keyTextForName(*name), t) << *name;
    }
    EXPECT_EQ(nameForKeyText("\xc3\xa4"), "U+00E4");
    EXPECT_EQ(nameForKeyText("\xf0\x9f\x98\x80"), "U+1F600");
    EXPECT_EQ(keyTextForName("u+20ac"), "\xe2\x82\xac");
}

TEST(KeyNames, MalformedCharactersHaveNoName) {
    for (const char* bad : {"U+", "U+12", "U+110000", "U+D800", "U+001F", "U+12G4", "U+-041"})
        EXPECT_FALSE(keyTextForName(bad)) << bad;
    // Overlong, cut short, a surrogate, a lone continuation byte, two characters.
    for (const char* bad : {"\xc0\xa4", "\xe2\x82", "\xed\xa0\x80", "\x80", "\xc3\xa4\xc3\xa4"})
        EXPECT_FALSE(nameForKeyText(bad));
}

}  // namespace
}  // namespace gx
