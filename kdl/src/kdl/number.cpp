/*
 * Turns a number token into an Integer or a Float and prints an Integer of any size in decimal.
 * parse_number strips the sign and picks the radix by prefix; a decimal body made only of digits
 * and underscores becomes an Integer, and other decimal bodies go through split_decimal to
 * std::from_chars. An Integer keeps its digits as written beside its low 64 bits, so decimal can
 * later rebuild the exact value from the digits alone.
 */
#include "kdl/number.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace kdl {
namespace detail {
namespace {

// The 99 is above every radix in use, so a test against the radix also rejects characters that are
// no digits.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Where the digits of the radix that start at i end, with underscores after the first; i when there are none.
std::size_t digits_end(std::string_view text, std::size_t i, int radix) {
    // An underscore is no digit, so a run that starts with one counts as empty: "_1" gives i back.
    if (i >= text.size() || digit_value(text[i]) >= radix) return i;
    while (i < text.size() && (digit_value(text[i]) < radix || text[i] == '_')) ++i;
    return i;
}

// The digits with the underscores left out.
std::string without_underscores(std::string_view digits) {
    std::string out;
    out.reserve(digits.size());
    for (char c : digits) {
        if (c != '_') out.push_back(c);
    }
    return out;
}

// One "0" is left for zero, so the result is never empty.
std::string_view strip_leading_zeros(std::string_view digits) {
    std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
}

// The value modulo 2^64 of digits that may hold underscores.
std::uint64_t low_bits_of(std::string_view digits, int radix) {
    // Unsigned arithmetic wraps, which is what gives the remainder modulo 2^64 for longer numbers.
    std::uint64_t low = 0;
    for (char c : digits) {
        if (c != '_')
            low = low * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit_value(c));
    }
    return low;
}

// Schoolbook conversion in base 10^9, taking as many digits at once as fit in 32 bits.
std::string radix_to_decimal(std::string_view digits, int bits_per_digit) {
    // The limbs are base 10^9 digits, least significant first. Each chunk multiplies the number so
    // far by a power of two and adds its own value: 8 hexadecimal, 10 octal or 32 binary digits at
    // a time.
    constexpr std::uint64_t kBase = 1'000'000'000;
    std::vector<std::uint32_t> limbs;
    std::size_t chunk = static_cast<std::size_t>(32 / bits_per_digit);
    for (std::size_t i = 0; i < digits.size(); i += chunk) {
        std::string_view part = digits.substr(i, chunk);
        std::uint64_t carry = low_bits_of(part, 1 << bits_per_digit);
        // Taken from the part's real size, as the last one may be shorter. The factor is at most
        // 2^32 and a limb is below 10^9, so limb * factor + carry fits in 64 bits. For 1FFFFFFFF,
        // the first 8 digits give 536870911; the last has factor 16 and carry 15, giving
        // 8589934591, stored as 589934591 and 8.
        std::uint64_t factor = std::uint64_t{1} << (part.size() * static_cast<std::size_t>(bits_per_digit));
        for (std::uint32_t& limb : limbs) {
            std::uint64_t value = limb * factor + carry;
            limb = static_cast<std::uint32_t>(value % kBase);
            carry = value / kBase;
        }
        // The carry can reach 2^32 - 1, more than one limb holds, so this may add two: 4294967295
        // becomes 294967295 and 4.
        for (; carry != 0; carry /= kBase) limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
    }
    if (limbs.empty()) return "0";
    std::string out = std::to_string(limbs.back());
    // Limbs below the top one need their leading zeros: 10^9 is stored as 0 and 1 and must print
    // as 1000000000.
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs[i]);
        out.append(9 - part.size(), '0').append(part);
    }
    return out;
}

// ~low + 1 negates in two's complement, so -1 has all 64 bits set. The digits stay a view of the
// token.
Integer make_integer(std::string_view digits, int radix, bool negative) {
    std::uint64_t low = low_bits_of(digits, radix);
    return Integer{negative ? ~low + 1 : low, digits, radix, negative};
}

std::expected<Value, std::string> parse_radix(std::string_view digits, int radix, bool negative,
                                              std::string_view name) {
    if (digits.empty() || digits_end(digits, 0, radix) != digits.size()) {
        return std::unexpected("invalid " + std::string(name) + " number");
    }
    return make_integer(digits, radix, negative);
}

// A decimal whose value is outside the double range: infinite if its magnitude is large.
double out_of_range(std::string_view integer, std::string_view fraction, std::string_view exponent,
                    bool exponent_negative) {
    // Estimates the decimal exponent, as std::from_chars reports overflow and underflow with the
    // same error. 1e400 gives 1 + 400, so infinity; 0.001e-400 gives -2 - 400, so zero.
    long long magnitude = 0;
    std::string_view whole = strip_leading_zeros(integer);
    if (whole != "0") {
        magnitude = static_cast<long long>(whole.size());
    } else {
        magnitude = -static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    }
    // Exponents of more than 12 digits are capped, which keeps std::stoll from throwing and the
    // sum from overflowing.
    long long shift = exponent.empty()       ? 0
                      : exponent.size() > 12 ? 1'000'000'000'000LL
                                             : std::stoll(std::string(exponent));
    magnitude += exponent_negative ? -shift : shift;
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

struct DecimalParts {
    std::string integer, fraction, exponent;
    bool has_fraction = false, has_exponent = false, exponent_negative = false;
};

// Digits of the radix with underscores after the first, taken into out; false if there are none.
bool take_digits(std::string_view text, std::size_t& i, std::string& out) {
    // The position moves only when digits were found, so a caller's error case sees it unchanged.
    std::size_t end = digits_end(text, i, 10);
    if (end == i) return false;
    out = without_underscores(text.substr(i, end - i));
    i = end;
    return true;
}

// Splits "1_0.5e-3" into integer "10", fraction "5" and exponent "3" with exponent_negative set.
// Digits are required before the point, after it and in the exponent, and nothing may be left
// over.
std::expected<DecimalParts, std::string> split_decimal(std::string_view body) {
    DecimalParts parts;
    std::size_t i = 0;
    if (!take_digits(body, i, parts.integer)) return std::unexpected("invalid number");
    if (i < body.size() && body[i] == '.') {
        parts.has_fraction = true;
        if (!take_digits(body, ++i, parts.fraction))
            return std::unexpected("expected digits after the point");
    }
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        parts.has_exponent = true;
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) parts.exponent_negative = body[i++] == '-';
        if (!take_digits(body, i, parts.exponent)) return std::unexpected("expected digits in the exponent");
    }
    if (i != body.size()) return std::unexpected("invalid number");
    return parts;
}

std::expected<Value, std::string> parse_float(std::string_view token, std::string_view body, bool negative,
                                              Arena& arena) {
    auto parts = split_decimal(body);
    if (!parts) return std::unexpected(parts.error());
    // Builds the normalised text: no plus sign in front, no underscores, and an exponent written
    // with E and a sign, so "+1_0e5" becomes "10E+5". std::from_chars would not accept a leading
    // plus.
    std::string text = negative ? "-" + parts->integer : parts->integer;
    if (parts->has_fraction) text += "." + parts->fraction;
    if (parts->has_exponent) text += (parts->exponent_negative ? "E-" : "E+") + parts->exponent;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Here std::from_chars has left value untouched, so it has to be set by hand, sign included.
    if (result.ec == std::errc::result_out_of_range) {
        value = out_of_range(parts->integer, parts->fraction, parts->exponent, parts->exponent_negative);
        if (negative) value = -value;
    }
    // The text is a local string, so it can be viewed only through the token, when equal, or
    // through an arena copy.
    return Float{value, text == token ? token : arena.copy(text)};
}

std::expected<Value, std::string> parse_decimal(std::string_view token, std::string_view body, bool negative,
                                                Arena& arena) {
    // With no digits, digits_end returns 0, which would equal the size of an empty body; hence the
    // first test.
    if (!body.empty() && digits_end(body, 0, 10) == body.size()) return make_integer(body, 10, negative);
    return parse_float(token, body, negative, arena);
}

}  // namespace

std::expected<Value, std::string> parse_number(std::string_view token, Arena& arena) {
    bool negative = token.starts_with('-');
    std::string_view body = token.substr(negative || token.starts_with('+') ? 1 : 0);
    // The prefixes are matched after the sign and in lower case only: "-0x1F" is hexadecimal,
    // while "0X1F" falls through to parse_decimal and fails at the X.
    if (body.starts_with("0x")) return parse_radix(body.substr(2), 16, negative, "hexadecimal");
    if (body.starts_with("0o")) return parse_radix(body.substr(2), 8, negative, "octal");
    if (body.starts_with("0b")) return parse_radix(body.substr(2), 2, negative, "binary");
    return parse_decimal(token, body, negative, arena);
}

}  // namespace detail

// Underscores go before the leading zeros, or the zeros of "0_0F" would not be stripped in full.
// The digits string must outlive the view of it. Negative zero prints as "0".
std::string decimal(const Integer& integer) {
    std::string digits = detail::without_underscores(integer.digits);
    std::string_view significant = detail::strip_leading_zeros(digits);
    int bits = integer.radix == 16 ? 4 : integer.radix == 8 ? 3 : 1;
    std::string out =
        integer.radix == 10 ? std::string(significant) : detail::radix_to_decimal(significant, bits);
    return integer.negative && out != "0" ? "-" + out : out;
}

}  // namespace kdl
