#include "devices/item_reader.h"

#include <cmath>

#include "devices/errors.h"

namespace gx {
namespace {

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void ItemReader::skipBlanks() {
    while (isBlank(peek())) ++pos_;
}

void ItemReader::startItem(const char* routine) {
    skipBlanks();
    if (atEnd()) throw FatalError(kInputPastEnd, file_, routine);
}

// A line end is CR LF, LF alone (files edited on Linux) or CR alone.
bool ItemReader::atLineEnd() const {
    return peek() == '\r' || peek() == '\n';
}

void ItemReader::takeLineEnd() {
    if (peek() == '\r') ++pos_;
    if (peek() == '\n') ++pos_;
}

bool ItemReader::atDelimiter() const {
    return peek() == ',' || atLineEnd();
}

void ItemReader::takeDelimiter() {
    if (peek() == ',')
        ++pos_;
    else if (atLineEnd())
        takeLineEnd();
}

double ItemReader::number(const char* routine) {
    startItem(routine);
    const size_t start = pos_;
    while (!atEnd() && !atDelimiter() && !isBlank(peek())) ++pos_;
    const std::span<const uint8_t> item = b_.subspan(start, pos_ - start);

    // The leading decimal number of the item.
    size_t i = 0;
    bool negative = false;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
    double value = 0;
    bool any = false;
    for (; i < item.size() && isDigit(item[i]); ++i, any = true)
        value = value * 10 + (item[i] - '0');
    if (i < item.size() && item[i] == '.') {
        double scale = 0.1;
        for (++i; i < item.size() && isDigit(item[i]); ++i, scale /= 10, any = true)
            value += (item[i] - '0') * scale;
    }
    if (!any || !std::isfinite(value)) value = 0;

    // A number ended by blanks takes the comma or line end that follows them as its own.
    skipBlanks();
    takeDelimiter();
    return negative ? -value : value;
}

std::string ItemReader::text(const char* routine) {
    startItem(routine);
    std::string value;
    if (peek() == '"') {
        ++pos_;
        while (!atEnd() && peek() != '"') value.push_back(static_cast<char>(b_[pos_++]));
        if (!atEnd()) ++pos_;
        // Whatever stands between the closing quote and the delimiter is not part of the item.
        while (!atEnd() && !atDelimiter()) ++pos_;
    } else {
        while (!atEnd() && !atDelimiter()) value.push_back(static_cast<char>(b_[pos_++]));
        while (!value.empty() && isBlank(value.back())) value.pop_back();
    }
    takeDelimiter();
    return value;
}

}  // namespace gx
