#include "host/web/web_journal.h"

extern "C" {
// A new journal in the browser's storage, in place of the game kept there, beginning with `text`;
// and more lines for it. The page says on the picture's line when its storage refuses them.
void gx_web_journal_begin(const char* text, int bundledSet);
void gx_web_journal_append(const char* text);
}

namespace gx {

void WebJournal::write(const std::string& lines) {
    text_ += lines;
    if (begun_) gx_web_journal_append(lines.c_str());
}

void WebJournal::boardChanged(int moves, const std::string& position) {
    if (!begun_) {
        begun_ = true;
        gx_web_journal_begin(text_.c_str(), bundledSet_ ? 1 : 0);
    }
    write("# board " + std::to_string(moves) + " " + position + "\n");
}

}  // namespace gx
