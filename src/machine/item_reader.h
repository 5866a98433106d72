// Reads the comma- and line-separated items of the program's text files (the game data file and
// the bounds files), the way the original's file input read them. The bytes come a buffer at a
// time, so a file of any length is read in the room of one buffer and the longest item kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/byte_source.h"

namespace gx {

class ItemReader {
  public:
    // The longest item read, blanks around it aside: the longest string the original could
    // hold, so no file it read has a longer one. A longer item ends the program with "Index
    // außerhalb des Bereichs" rather than growing without bound.
    static constexpr size_t kMaxItemChars = 32767;

    // Reads `bytes`; `file` names the file in error reports.
    ItemReader(std::span<const uint8_t> bytes, std::string file)
        : cur_(bytes.data()), end_(bytes.data() + bytes.size()), file_(std::move(file)) {}
    // Reads what `source` hands out.
    ItemReader(ByteSource& source, std::string file) : source_(&source), file_(std::move(file)) {}

    // A number item: its leading decimal number (sign, digits, fraction), 0 when it does not
    // begin with one. Ends at a comma, a blank or a line end.
    double number(const char* routine);
    // A text item: up to a comma or a line end, trailing blanks dropped; a quoted item runs to
    // the next quote and may hold commas.
    std::string text(const char* routine);

    // Asking for an item when nothing is left ends the program with "Eingabe nach Dateiende".
    bool atEnd() { return peek() < 0; }

  private:
    void skipBlanks();
    void startItem(const char* routine);
    void takeLineEnd();
    void takeDelimiter();
    [[noreturn]] void tooLong(const char* routine) const;
    // The next byte, or -1 at the end; advance() moves past a byte that peek() gave.
    int peek() { return cur_ != end_ ? *cur_ : refill(); }
    void advance() { ++cur_; }
    int refill();

    const uint8_t* cur_ = nullptr;
    const uint8_t* end_ = nullptr;
    ByteSource* source_ = nullptr;
    std::string file_;
};

}  // namespace gx
