// gambolix-help-text: the window's help (host/overlay/help_overlay.h) as HTML, which the page's
// build puts into index.html, so that the page shows the window's own lines as text a screen
// reader can read and a search engine can index, before any of the program has loaded. Run
// with node at build time; writes the fragment to standard output.
//
// The window's page is a grid of lines: labelled lines and the lines that carry on from them (at
// the text's column, no label) and paragraphs of lines at column 1; the page puts a heading above
// them. Here a label and the lines that follow it become a term and its
// description, one line each; a paragraph's lines run together.
#include <iostream>
#include <string>

#include "host/overlay/help_overlay.h"

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

int main() {
    const std::vector<gx::HelpLine>& lines = gx::helpLines();
    std::string html;
    bool inList = false, inTerm = false, inParagraph = false;
    auto closeParagraph = [&] {
        if (inParagraph) html += "</p>\n";
        inParagraph = false;
    };
    auto closeList = [&] {
        if (inTerm) html += "</dd>\n";
        if (inList) html += "</dl>\n";
        inTerm = inList = false;
    };
    // The dialog opens with its title focused, at its top (its first button is Close, at the
    // end): Tab reaches Close, Esc puts it away.
    html += "<h2 id=\"help-title\" tabindex=\"-1\" autofocus>Gambolix: how to play</h2>\n";
    for (const gx::HelpLine& line : lines) {
        // The page has its own Mute and leaves F12 and F9 to F11 to the browser.
        if (line.windowOnly) continue;
        if (!line.label.empty()) {
            closeParagraph();
            if (!inList) html += "<dl class=\"help-lines\">\n";
            if (inTerm) html += "</dd>\n";
            inList = inTerm = true;
            html += "<dt>" + escaped(line.label) + "</dt><dd>" + escaped(line.text);
            continue;
        }
        if (inTerm && line.column > 1) {
            html += "<br>" + escaped(line.text);
            continue;
        }
        closeList();
        html += inParagraph ? " " : "<p>";
        html += escaped(line.text);
        inParagraph = true;
    }
    closeParagraph();
    closeList();
    std::cout << html;
    return std::cout ? 0 : 1;
}
