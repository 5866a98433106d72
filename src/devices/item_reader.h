// Reads the comma- and line-separated items of the program's text files (the game data file and
// the bounds files), the way the original's file input read them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gx {

class ItemReader {
  public:
    // `file` names the file in error reports.
    ItemReader(std::span<const uint8_t> bytes, std::string file)
        : b_(bytes), file_(std::move(file)) {}

    // A number item: its leading decimal number (sign, digits, fraction), 0 when it does not
    // begin with one. Ends at a comma, a blank or a line end.
    double number(const char* routine);
    // A text item: up to a comma or a line end, trailing blanks dropped; a quoted item runs to
    // the next quote and may hold commas.
    std::string text(const char* routine);

    // Asking for an item when nothing is left ends the program with "Eingabe nach Dateiende".
    bool atEnd() const { return pos_ >= b_.size(); }

  private:
    void skipBlanks();
    void startItem(const char* routine);
    bool atLineEnd() const;
    void takeLineEnd();
    bool atDelimiter() const;
    void takeDelimiter();
    int peek() const { return pos_ < b_.size() ? b_[pos_] : -1; }

    std::span<const uint8_t> b_;
    std::string file_;
    size_t pos_ = 0;
};

}  // namespace gx
