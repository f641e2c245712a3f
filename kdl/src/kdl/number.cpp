#include "kdl/number.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace kdl::detail {
namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Digits of the radix with underscores after the first; false if the first is not a digit.
bool take_digits(std::string_view text, std::size_t& i, int radix, std::string& out) {
    if (i >= text.size() || digit_value(text[i]) >= radix) return false;
    while (i < text.size() && (digit_value(text[i]) < radix || text[i] == '_')) {
        if (text[i] != '_') out.push_back(text[i]);
        ++i;
    }
    return true;
}

std::string_view strip_leading_zeros(std::string_view digits) {
    std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
}

std::uint64_t low_bits_of(std::string_view digits, int radix) {
    std::uint64_t low = 0;
    for (char c : digits)
        low = low * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit_value(c));
    return low;
}

// Schoolbook conversion in base 10^9, taking as many digits at once as fit in 32 bits.
std::string radix_to_decimal(std::string_view digits, int bits_per_digit) {
    constexpr std::uint64_t kBase = 1'000'000'000;
    std::vector<std::uint32_t> limbs;
    std::size_t chunk = static_cast<std::size_t>(32 / bits_per_digit);
    for (std::size_t i = 0; i < digits.size(); i += chunk) {
        std::string_view part = digits.substr(i, chunk);
        std::uint64_t carry = low_bits_of(part, 1 << bits_per_digit);
        std::uint64_t factor = std::uint64_t{1} << (part.size() * static_cast<std::size_t>(bits_per_digit));
        for (std::uint32_t& limb : limbs) {
            std::uint64_t value = limb * factor + carry;
            limb = static_cast<std::uint32_t>(value % kBase);
            carry = value / kBase;
        }
        for (; carry != 0; carry /= kBase) limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
    }
    std::string out = limbs.empty() ? "0" : std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs[i]);
        out.append(9 - part.size(), '0').append(part);
    }
    return out;
}

Integer make_integer(std::string decimal, std::uint64_t low_bits, bool negative) {
    if (negative && decimal != "0") {
        decimal.insert(decimal.begin(), '-');
        low_bits = ~low_bits + 1;
    }
    return Integer{std::move(decimal), low_bits};
}

std::expected<Value, std::string> parse_radix(std::string_view body, int radix, bool negative,
                                              std::string_view name) {
    std::string digits;
    std::size_t i = 0;
    if (!take_digits(body, i, radix, digits) || i != body.size()) {
        return std::unexpected("invalid " + std::string(name) + " number");
    }
    std::string_view significant = strip_leading_zeros(digits);
    int bits = radix == 16 ? 4 : radix == 8 ? 3 : 1;
    std::uint64_t low = low_bits_of(significant, radix);
    bool fits = significant.size() * static_cast<std::size_t>(bits) <= 64;
    return make_integer(fits ? std::to_string(low) : radix_to_decimal(significant, bits), low, negative);
}

// A decimal whose value is outside the double range: infinite if its magnitude is large.
double out_of_range(std::string_view integer, std::string_view fraction, std::string_view exponent,
                    bool exponent_negative) {
    long long magnitude = 0;
    std::string_view whole = strip_leading_zeros(integer);
    if (whole != "0") {
        magnitude = static_cast<long long>(whole.size());
    } else {
        magnitude = -static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    }
    long long shift = exponent.size() > 12 ? 1'000'000'000'000LL : std::stoll("0" + std::string(exponent));
    magnitude += exponent_negative ? -shift : shift;
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

struct DecimalParts {
    std::string integer, fraction, exponent;
    bool has_fraction = false, has_exponent = false, exponent_negative = false;
};

std::expected<DecimalParts, std::string> split_decimal(std::string_view body) {
    DecimalParts parts;
    std::size_t i = 0;
    if (!take_digits(body, i, 10, parts.integer)) return std::unexpected("invalid number");
    if (i < body.size() && body[i] == '.') {
        parts.has_fraction = true;
        if (!take_digits(body, ++i, 10, parts.fraction))
            return std::unexpected("expected digits after the point");
    }
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        parts.has_exponent = true;
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) parts.exponent_negative = body[i++] == '-';
        if (!take_digits(body, i, 10, parts.exponent))
            return std::unexpected("expected digits in the exponent");
    }
    if (i != body.size()) return std::unexpected("invalid number");
    return parts;
}

std::expected<Value, std::string> parse_decimal(std::string_view body, bool negative) {
    auto parts = split_decimal(body);
    if (!parts) return std::unexpected(parts.error());
    if (!parts->has_fraction && !parts->has_exponent) {
        std::string_view digits = strip_leading_zeros(parts->integer);
        return make_integer(std::string(digits), low_bits_of(digits, 10), negative);
    }
    std::string text = negative ? "-" + parts->integer : parts->integer;
    if (parts->has_fraction) text += "." + parts->fraction;
    if (parts->has_exponent) text += (parts->exponent_negative ? "E-" : "E+") + parts->exponent;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        value = out_of_range(parts->integer, parts->fraction, parts->exponent, parts->exponent_negative);
        if (negative) value = -value;
    }
    return Float{value, std::move(text)};
}

}  // namespace

std::expected<Value, std::string> parse_number(std::string_view token) {
    bool negative = token.starts_with('-');
    std::string_view body = token.substr(negative || token.starts_with('+') ? 1 : 0);
    if (body.starts_with("0x")) return parse_radix(body.substr(2), 16, negative, "hexadecimal");
    if (body.starts_with("0o")) return parse_radix(body.substr(2), 8, negative, "octal");
    if (body.starts_with("0b")) return parse_radix(body.substr(2), 2, negative, "binary");
    return parse_decimal(body, negative);
}

}  // namespace kdl::detail
