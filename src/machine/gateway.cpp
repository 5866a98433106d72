// The interrupt gateway. The two thunks are kept exactly as the original carried them, as tables
// of hex text, and decoded at start-up. Running them is not possible here: a call hands the
// interrupt number and the register words to the service, which writes the results back into
// the same words, just as the thunks stored AX, BX, CX and DX back through their four offsets.
#include "machine/gateway.h"

#include <string_view>

#include "machine/errors.h"

namespace gx {

namespace {

// The mouse thunk: entry, loading of AX..DX through BX, ES = DS, int 0x33, write-back, far return.
constexpr std::string_view kMouseHexTable[] = {
    "55,89,E5,8B,5E,0C,8B,07,50,8B,5E,0A,8B,07,50,8B",
    "5E,08,8B,0F,8B,5E,06,8B,17,5B,58,1E,07,CD,33,53",
    "8B,5E,0C,89,07,58,8B,5E,0A,89,07,8B,5E,08,89,0F",
    "8B,5E,06,89,17,5D,CA,08,00",
};

// The general thunk: the same through SI, with the interrupt number at byte 26 (0x21 as decoded).
constexpr std::string_view kGatewayHexTable[] = {
    "55,8b,ec,56,57,8b,76,0c,8b,04,8b,76,0a,8b,1c,8b,76,08,8b,0c,8b,76,06,8b",
    "14,cd,21,8b,76,0c,89,04,8b,76,0a,89,1c,8b,76,08,89,0c,8b,76,06,89,14,5f",
    "5e,5d,ca,08,00",
};

constexpr int kMouseCodeBytes = 57;
constexpr int kGatewayCodeBytes = 53;
constexpr size_t kIntNumberByte = 26;
constexpr int kMouseInterrupt = 0x33;

// Reads a table item by item: items are separated by commas within a line, and a line's end ends
// its last item. Blanks around an item are not part of it.
class HexTableReader {
  public:
    template <size_t N>
    explicit HexTableReader(const std::string_view (&lines)[N]) : first_(lines), count_(N) {}

    // The next item's value; a table that runs out reads as 0 (ours never do).
    uint8_t next() {
        while (line_ < count_ && pos_ > first_[line_].size()) {
            ++line_;
            pos_ = 0;
        }
        if (line_ >= count_) return 0;
        const std::string_view line = first_[line_];
        size_t end = line.find(',', pos_);
        if (end == std::string_view::npos) end = line.size();
        std::string_view item = line.substr(pos_, end - pos_);
        pos_ = end + 1;  // past the comma, or past the line's end
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        unsigned value = 0;
        for (char c : item) value = value * 16 + hexDigit(c);
        return static_cast<uint8_t>(value & 0xFF);
    }

  private:
    static unsigned hexDigit(char c) {
        if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
        return 0;
    }

    const std::string_view* first_ = nullptr;
    size_t count_ = 0;
    size_t line_ = 0;
    size_t pos_ = 0;
};

}  // namespace

void Gateway::buildMouseCode() {
    s_.mouseCode.assign(kMouseCodeBytes, ' ');
    HexTableReader reader(kMouseHexTable);
    for (int i = 0; i < kMouseCodeBytes; ++i)
        s_.mouseCode[static_cast<size_t>(i)] = static_cast<char>(reader.next());
}

void Gateway::buildGateway() {
    HexTableReader reader(kGatewayHexTable);
    for (int i = 0; i < kGatewayCodeBytes; ++i)
        s_.gatewayCode[static_cast<size_t>(i)] = reader.next();
}

int16_t Gateway::callInterrupt(int intNo, int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) {
    // The first word is zero until the general thunk has been decoded. The original ended with
    // status 0 here; we end with 1, since this is a failure.
    if (s_.gatewayCode[0] == 0 && s_.gatewayCode[1] == 0)
        throw ProgramStop{"Mouse error, program stopped", 1};
    s_.gatewayCode[kIntNumberByte] = static_cast<uint8_t>(intNo & 0xFF);
    service_.interrupt(s_.gatewayCode[kIntNumberByte], ax, bx, cx, dx);
    return ax;
}

void Gateway::mouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) {
    service_.interrupt(kMouseInterrupt, ax, bx, cx, dx);
}

}  // namespace gx
