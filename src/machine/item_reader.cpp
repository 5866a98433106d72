#include "machine/item_reader.h"

#include <cmath>

#include "machine/errors.h"

namespace gx {
namespace {

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
// A line end is CR LF, LF alone (files edited on Linux) or CR alone.
bool isLineEnd(int c) {
    return c == '\r' || c == '\n';
}
bool isDelimiter(int c) {
    return c == ',' || isLineEnd(c);
}

}  // namespace

int ItemReader::refill() {
    if (!source_) return -1;
    const std::span<const uint8_t> got = source_->next();
    if (got.empty()) {
        source_ = nullptr;  // the end stays the end
        return -1;
    }
    cur_ = got.data();
    end_ = got.data() + got.size();
    return *cur_;
}

void ItemReader::tooLong(const char* routine) const {
    throw FatalError(kSubscriptOutOfRange, file_, routine);
}

void ItemReader::skipBlanks() {
    while (isBlank(peek())) advance();
}

void ItemReader::startItem(const char* routine) {
    skipBlanks();
    if (atEnd()) throw FatalError(kInputPastEnd, file_, routine);
}

void ItemReader::takeLineEnd() {
    if (peek() == '\r') advance();
    if (peek() == '\n') advance();
}

void ItemReader::takeDelimiter() {
    if (peek() == ',')
        advance();
    else if (isLineEnd(peek()))
        takeLineEnd();
}

double ItemReader::number(const char* routine) {
    startItem(routine);
    // The item runs to a comma, a blank, a line end or the end of the file; its characters are
    // counted against the limit as they are taken.
    size_t length = 0;
    auto take = [&] {
        advance();
        if (++length > kMaxItemChars) tooLong(routine);
    };

    // The leading decimal number of the item.
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
        negative = peek() == '-';
        take();
    }
    double value = 0;
    bool any = false;
    for (int c; isDigit(c = peek()); take(), any = true) value = value * 10 + (c - '0');
    if (peek() == '.') {
        take();
        double scale = 0.1;
        for (int c; isDigit(c = peek()); take(), scale /= 10, any = true)
            value += (c - '0') * scale;
    }
    // The rest of the item.
    for (int c; (c = peek()) >= 0 && !isDelimiter(c) && !isBlank(c);) take();
    if (!any || !std::isfinite(value)) value = 0;

    // A number ended by blanks takes the comma or line end that follows them as its own.
    skipBlanks();
    takeDelimiter();
    return negative ? -value : value;
}

std::string ItemReader::text(const char* routine) {
    startItem(routine);
    std::string value;
    // Characters of the item so far, quotes included. Blanks that may be the ones before its
    // delimiter (which are not part of it) may run on past the limit; they are not kept there,
    // and anything else that follows them makes the item too long.
    size_t length = 0;
    auto count = [&] {
        if (++length > kMaxItemChars) tooLong(routine);
    };
    auto countUnlessTrailing = [&](int c) {
        if (++length <= kMaxItemChars) return true;
        if (!isBlank(c)) tooLong(routine);
        return false;
    };
    if (peek() == '"') {
        count();
        advance();
        for (int c; (c = peek()) >= 0 && c != '"'; advance()) {
            count();
            value.push_back(static_cast<char>(c));
        }
        if (!atEnd()) {
            count();
            advance();
        }
        // Whatever stands between the closing quote and the delimiter is not part of the value.
        for (int c; (c = peek()) >= 0 && !isDelimiter(c); advance()) countUnlessTrailing(c);
    } else {
        for (int c; (c = peek()) >= 0 && !isDelimiter(c); advance())
            if (countUnlessTrailing(c)) value.push_back(static_cast<char>(c));
        while (!value.empty() && isBlank(value.back())) value.pop_back();
    }
    takeDelimiter();
    return value;
}

}  // namespace gx
