#include "utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zolva::utf8 {

namespace {

// Length of the valid sequence at `pos`, or the length of its maximal invalid subpart as a negative
// number (-n), with `incomplete` set when the text ends inside an otherwise valid prefix.
long sequence_at(std::string_view s, std::size_t pos, bool& incomplete) {
    incomplete = false;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) return 1;
    std::size_t need;
    // These bounds apply to the second byte only. Raising lo after E0 or F0 rejects overlong
    // forms, lowering hi after ED rejects surrogates, and lowering it after F4 rejects values
    // above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // E2 82 at the end of the text stops here with k = 2 and returns -2.
        if (pos + k >= s.size()) {
            incomplete = true;
            return -static_cast<long>(k);
        }
        unsigned char c = byte(pos + k);
        unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        // The offending byte is not counted, so it is examined again as a lead: E2 28 returns -1
        // and 28 survives as "(".
        if (c < min || c > max) return -static_cast<long>(k);
    }
    return static_cast<long>(need + 1);
}

// The end of the run of plain ASCII bytes that starts at `pos`, found eight bytes at a time.
std::size_t skip_ascii(std::string_view s, std::size_t pos) {
    while (pos + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + pos, 8);
        // The mask tests the top bit of all eight bytes, so byte order does not matter; the loop
        // below then finds the exact place.
        if (word & 0x8080808080808080ULL) break;
        pos += 8;
    }
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
    return pos;
}

}  // namespace

std::optional<InvalidSequence> first_invalid(std::string_view bytes) {
    std::size_t pos = 0;
    while ((pos = skip_ascii(bytes, pos)) < bytes.size()) {
        bool incomplete = false;
        long n = sequence_at(bytes, pos, incomplete);
        if (n < 0) return InvalidSequence{pos, incomplete ? 0 : static_cast<std::size_t>(-n)};
        pos += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

std::string describe(const InvalidSequence& invalid) {
    if (invalid.length == 0)
        return "incomplete utf-8 byte sequence from index " + std::to_string(invalid.index);
    return "invalid utf-8 sequence of " + std::to_string(invalid.length) + " bytes from index " +
           std::to_string(invalid.index);
}

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t ascii_end = skip_ascii(bytes, pos);
        out.append(bytes.substr(pos, ascii_end - pos));
        if ((pos = ascii_end) == bytes.size()) break;
        bool incomplete = false;
        long n = sequence_at(bytes, pos, incomplete);
        if (n > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(n)));
            pos += static_cast<std::size_t>(n);
        } else {
            // The three bytes encode U+FFFD. n is never 0, so pos moves on in either branch.
            out.append("\xEF\xBF\xBD");
            pos += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

bool only_white_space(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // One character at a time, so that a text of any length stays within ICU's 32-bit offsets.
        const auto window = static_cast<int32_t>(std::min<std::size_t>(4, bytes.size() - pos));
        int32_t length = 0;
        UChar32 c;
        U8_NEXT(data + pos, length, window, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
        pos += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace zolva::utf8
