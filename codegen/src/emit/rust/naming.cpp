#include "emit/rust/naming.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <unordered_set>

#include "emit/casing.hpp"
#include "emit/code_points.hpp"
#include "emit/selection.hpp"
#include "emit/string_escape.hpp"
#include "emit/suffixed_words.hpp"
#include "utf8.hpp"

namespace zolva::emit::rust {

namespace {

// Words that can be written raw, as in `r#type`. The ones that cannot, such as `self`, are left to
// the suffix rule. The size must follow the list, since a larger one would pad the array with
// empty entries.
constexpr std::array<std::string_view, 47> kReservedWords{
    "as",     "break",  "const",   "continue", "else",   "enum", "false",  "fn",    "for",   "if",
    "impl",   "in",     "let",     "loop",     "match",  "mod",  "move",   "mut",   "pub",   "ref",
    "return", "static", "struct",  "trait",    "true",   "type", "unsafe", "use",   "where", "while",
    "async",  "await",  "dyn",     "abstract", "become", "box",  "do",     "final", "macro", "override",
    "priv",   "typeof", "unsized", "virtual",  "yield",  "try",  "union"};

using WordSet = std::unordered_set<std::string_view>;

// No keyword is shorter than two or longer than eight characters.
bool may_be_keyword(std::string_view candidate) { return candidate.size() >= 2 && candidate.size() <= 8; }

bool is_reserved_word(std::string_view word) {
    static const WordSet reserved(kReservedWords.begin(), kReservedWords.end());
    return reserved.contains(word);
}

std::string rust_keyword_escape(std::string candidate) {
    if (!may_be_keyword(candidate)) return candidate;
    // Tested before the reserved words because Rust rejects raw forms such as `r#self`. These get
    // an underscore, whereas `type` becomes `r#type`.
    if (is_suffixed_word(candidate)) return candidate + "_";
    if (is_reserved_word(candidate)) return "r#" + candidate;
    return candidate;
}

constexpr char kHex[] = "0123456789abcdef";

// TOML takes JSON's escapes, and DEL must be escaped too.
void append_toml_escape(std::string& out, char c) {
    // `char` may be signed. Without the cast a UTF-8 byte from 0x80 up could be negative, fail the
    // range test below and be escaped instead of copied.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f && c != '"' && c != '\\') {
        out += c;
        return;
    }
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
    }
}

icu::UnicodeString to_unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// ICU's decoding macros give a negative value for ill-formed bytes; such a value has no identifier
// property.
bool is_xid_start(UChar32 c) { return c >= 0 && has_identifier_property(c, UCHAR_XID_START); }
bool is_xid_continue(UChar32 c) { return c >= 0 && has_identifier_property(c, UCHAR_XID_CONTINUE); }

bool starts_rust_identifier(UChar32 c) { return c == '_' || is_xid_start(c); }

bool is_plain_identifier(std::string_view text) {
    // A lone underscore is a wildcard in Rust, not an identifier.
    if (text == "_") return false;
    return is_ascii_word(text) || is_identifier_text(text, starts_rust_identifier, is_xid_continue);
}

bool may_be_raw(std::string_view name) {
    return name != "crate" && name != "self" && name != "super" && name != "Self";
}

bool is_keyword(std::string_view word) {
    return may_be_keyword(word) && (is_suffixed_word(word) || is_reserved_word(word));
}

// Rust reads a module name in NFKC, where a stem in full-width letters may spell a keyword; letters
// outside ASCII keep their case, as `snake_case` leaves it. `union` is a keyword only where a union is
// declared.
bool is_keyword_stem(std::string_view stem) {
    auto is_stem_keyword = [](std::string_view read) { return read != "union" && is_keyword(read); };
    return is_ascii(stem) ? is_stem_keyword(stem) : is_stem_keyword(nfkc(stem));
}

// Every character that cannot continue an identifier separates words, as "-", "." and "_" do.
std::string pascal_of_identifier_pieces(std::string_view value) {
    std::string out;
    std::string piece;
    auto flush = [&] {
        out += uppercase_first(piece);
        piece.clear();
    };
    for_each_code_point(value, [&](UChar32 c, std::string_view bytes) {
        // The underscore needs its own test because Unicode lets it continue an identifier. A
        // value `foo-bar` gives the pieces `foo` and `bar`, joined as `FooBar`.
        if (c == '_' || !is_xid_continue(c))
            flush();
        else
            piece += bytes;
    });
    flush();
    return out;
}

}  // namespace

// `snake_case` lower-cases ASCII letters only. ASCII is its own NFKC.
std::string rust_snake_case(std::string_view name) {
    std::string snake = cased_nfkc(name, snake_case);
    // Ill-formed UTF-8 is returned as it is, since the conversion below would replace the bad
    // bytes with U+FFFD and hide them from later checks.
    if (is_ascii(snake) || utf8::first_invalid(snake)) return snake;
    std::string lower;
    // The root locale keeps the result the same on every machine. Lower-casing can undo the normal
    // form, so NFKC is applied again afterwards.
    to_unicode(snake).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return nfkc(lower);
}

std::string rust_pascal_case(std::string_view name) { return cased_nfkc(name, pascal_case); }

std::string rust_ident(std::string_view name) { return rust_keyword_escape(rust_snake_case(name)); }

// Pascal case can itself produce a keyword: `self` becomes `Self`, which is why the escape runs on
// the cased name.
std::string rust_type_ident(std::string_view name) { return rust_keyword_escape(rust_pascal_case(name)); }

// DEL may stand unescaped in a Rust literal.
std::string rust_string_text(std::string_view text) {
    std::string out;
    append_escaped(out, text, {.quote = '"', .escape_delete = false});
    return out;
}

// Escapes never write a brace, so the braces to double are the text's own.
std::string rust_format_text(std::string_view text) {
    std::string literal = rust_string_text(text);
    if (std::ranges::none_of(literal, [](char c) { return c == '{' || c == '}'; })) return literal;
    std::string out;
    // Each brace is written twice, so `a{b}` becomes `a{{b}}` and `format!` prints the single
    // braces again.
    for (char c : literal) {
        if (c == '{' || c == '}') out += c;
        out += c;
    }
    return out;
}

// The result includes its quotes, unlike that of `rust_string_text`.
std::string toml_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) append_toml_escape(out, c);
    out += '"';
    return out;
}

bool is_rust_identifier(std::string_view text) {
    // Accepts `r#type` but not `r#self` or `r#_`. A bare keyword is not looked for, so names have
    // to be escaped before they are checked.
    if (text.starts_with("r#")) return may_be_raw(text.substr(2)) && is_plain_identifier(text.substr(2));
    return is_plain_identifier(text);
}

std::string module_stem(std::string_view name) {
    std::string stem = snake_case(name);
    // A stem is a file name as well as a module name, so it takes an underscore rather than `r#`:
    // `type` gives `type_.rs` and `pub mod type_;`.
    if (is_keyword_stem(stem)) stem += '_';
    return stem;
}

// Rust does not load a module from a file by a non-ASCII name unless a path attribute is given,
// hence the ASCII rule.
bool is_module_stem(std::string_view stem) { return is_plain_identifier(stem) && is_ascii(stem); }

// Tries plain Pascal case first and falls back to joining the usable pieces. `!!!` has none, so at
// position 3 it becomes `_3`; `2x` would start with a digit and becomes `_2x`.
std::string enum_variant_ident(std::string_view value, std::size_t position) {
    std::string variant = rust_pascal_case(value);
    if (variant == "Self") return "Self_";
    if (is_plain_identifier(variant)) return variant;
    variant = pascal_of_identifier_pieces(nfkc(value));
    if (variant.empty()) return "_" + std::to_string(position);
    if (variant == "Self") return "Self_";
    if (!is_plain_identifier(variant)) variant.insert(0, "_");
    return variant;
}

StdNames std_names_beside(std::span<const std::string_view> declared) {
    StdNames names;
    for (std::string_view ident : declared) {
        if (ident == "Option") names.option = "std::option::Option";
        if (ident == "Vec") names.vec = "std::vec::Vec";
        if (ident == "String") names.string = "std::string::String";
        if (ident == "Box") names.box = "std::boxed::Box";
    }
    return names;
}

namespace {

std::string generic_of(std::string_view generic, std::string_view inner) {
    std::string out;
    out.reserve(generic.size() + inner.size() + 2);
    append_generic(out, generic, [&](std::string& text) { text.append(inner); });
    return out;
}

}  // namespace

std::string option_of(const StdNames& names, std::string_view inner) {
    return generic_of(names.option, inner);
}
std::string is_none_path(const StdNames& names) { return std::string(names.option) + "::is_none"; }

namespace {

// The parts one after another, in a string reserved once.
std::string concat(std::initializer_list<std::string_view> parts) {
    // The parts may be views of temporaries made in the call, which live until the full expression
    // ends; the text is copied before that.
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string out;
    out.reserve(size);
    for (std::string_view part : parts) out.append(part);
    return out;
}

}  // namespace

GroupModuleNames group_names(std::string_view group) {
    const std::string pascal = pascal_case(group);
    std::string stem = module_stem(group);
    std::string path = concat({"src/contexts/", stem, ".rs"});
    return {.stem = std::move(stem),
            .path = std::move(path),
            .data = concat({pascal, "ContextData"}),
            .params = concat({pascal, "ContextParams"}),
            .fetch = concat({"fetch_", snake_case(group), "_context"})};
}

CallNames call_names(const ir::ZolvaFunction& function) {
    const std::string_view folder = call_folder(function);
    std::string stem = module_stem(function.camel);
    std::string path = concat({"src/", folder, "/", stem, ".rs"});
    return {.folder = folder,
            .stem = std::move(stem),
            .path = std::move(path),
            .call = concat({"call_", rust_snake_case(function.name)})};
}

std::string mod_file_path(std::string_view folder) { return concat({"src/", folder, "/mod.rs"}); }

std::string model_path(std::string_view ident) { return concat({"crate::types::", ident}); }

std::string field_enum_name(std::string_view struct_ident, std::string_view field) {
    // Struct `Order` with field `status` gives `Order_Status`.
    return concat({struct_ident, "_", rust_pascal_case(field)});
}

std::string numbered_name(std::string_view base, int number) {
    return concat({base, "_", std::to_string(number)});
}

}  // namespace zolva::emit::rust
