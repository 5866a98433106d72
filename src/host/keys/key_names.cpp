/*
 * Translates between the names of keys and the text a key gives the program. keyTextForName and
 * nameForKeyText work in opposite directions over one table of named keys; a printable ASCII
 * character other than the space stands for itself, and a character beyond ASCII is written as U+
 * and its hexadecimal code point. utf8For encodes such a code point, and soleCodePoint decodes one
 * and uses utf8For to check its own result. What has no form gives nullopt.
 */
#include "host/keys/key_names.h"

#include <strings.h>

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "machine/keyboard.h"

namespace gx {
namespace {

struct NamedKey {
    const char* name;
    std::string text;
};

// Both lookups stop at the entry with the null name, so new keys go before it.
const NamedKey* namedKeys() {
    static const NamedKey keys[] = {
        {"Enter", "\r"},
        {"Esc", "\x1b"},
        {"Space", " "},
        {"Tab", "\t"},
        {"Backspace", "\b"},
        {"Up", scanKey(scan::kUp)},
        {"Down", scanKey(scan::kDown)},
        {"Left", scanKey(scan::kLeft)},
        {"Right", scanKey(scan::kRight)},
        {"Home", scanKey(scan::kHome)},
        {"End", scanKey(scan::kEnd)},
        {"PgUp", scanKey(scan::kPgUp)},
        {"PgDn", scanKey(scan::kPgDn)},
        {"Ins", scanKey(scan::kIns)},
        {"Del", scanKey(scan::kDel)},
        {"F1", scanKey(scan::kF1)},
        {"F2", scanKey(scan::kF1 + 1)},
        {"F3", scanKey(scan::kF1 + 2)},
        {"F4", scanKey(scan::kF1 + 3)},
        {"F5", scanKey(scan::kF1 + 4)},
        {"F6", scanKey(scan::kF1 + 5)},
        {"F7", scanKey(scan::kF1 + 6)},
        {"F8", scanKey(scan::kF1 + 7)},
        {"F9", scanKey(scan::kF1 + 8)},
        {"F10", scanKey(scan::kF1 + 9)},
        {"F11", scanKey(scan::kF11)},
        {"F12", scanKey(scan::kF12)},
        {nullptr, {}},
    };
    return keys;
}

// The code point of a text that is exactly one well-formed UTF-8 character beyond ASCII.
std::optional<char32_t> soleCodePoint(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t len = 0;
    char32_t cp = 0;
    // The lead byte gives the length and its own bits of the code point. C3 A9 starts with 3, then
    // (3 << 6) | 29 hex makes E9. ASCII and bytes that cannot lead are refused.
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        cp = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Refuses a cut-off character as well as a second one after it, and keeps the loop within the
    // text.
    if (text.size() != len) return std::nullopt;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    const std::optional<std::string> again = utf8For(cp);
    // E0 80 AF decodes to 2F, which encodes as one byte and so differs; F4 90 80 80 gives 110000
    // hex, past the last code point.
    if (!again || *again != text) return std::nullopt;
    return cp;
}

}  // namespace

// A character outside ASCII as the window's text input gives it: its UTF-8 bytes.
std::optional<std::string> utf8For(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    std::string out;
    // Each further byte carries six bits: 20AC becomes E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::optional<std::string> keyTextForName(std::string_view name) {
    // Case counts here, unlike in the names below: "a" and "A" are different texts. The space is
    // left to its name.
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return std::string(name);
    const std::string n(name);
    for (const NamedKey* k = namedKeys(); k->name; ++k)
        if (::strcasecmp(k->name, n.c_str()) == 0) return k->text;
    // Four to six digits: "U+00E9" is read, "U+E9" is not.
    if (n.size() >= 6 && n.size() <= 8 && (n[0] == 'U' || n[0] == 'u') && n[1] == '+') {
        uint32_t cp = 0;
        const auto [end, ec] = std::from_chars(n.data() + 2, n.data() + n.size(), cp, 16);
        // The whole rest must be digits: "U+00G9" stops early and is refused.
        if (ec == std::errc() && end == n.data() + n.size()) return utf8For(cp);
    }
    return std::nullopt;
}

std::optional<std::string> nameForKeyText(std::string_view text) {
    // The table goes first, as the space and control characters such as Enter have no other name.
    for (const NamedKey* k = namedKeys(); k->name; ++k)
        if (k->text == text) return std::string(k->name);
    if (text.size() == 1 && text[0] > ' ' && text[0] < 127) return std::string(text);
    if (const std::optional<char32_t> cp = soleCodePoint(text)) {
        char name[16];
        // At least four digits, and six at most for a valid code point, which is the length
        // keyTextForName accepts.
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*cp));
        return std::string(name);
    }
    return std::nullopt;
}

}  // namespace gx
