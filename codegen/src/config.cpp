/*
 * Turns a TOML document into a Config, or into an error that shows the offending line with a caret
 * under the place. parse_config parses the text and hands the root table to read_config, which
 * walks the known keys through a Fields object; nested tables get a reader and a Fields of their
 * own. Failures travel upwards as a Rejection, a message with a source position, and become text
 * at the end, where the document is at hand to quote from. The first rejection ends the decoding,
 * so a document with several mistakes reports one at a time.
 */
#include "config.hpp"

#include <toml++/toml.h>

#include <sstream>
#include <utility>

namespace zolva::config {

// The output folder of a document that leaves out "output"; builtin_default_config replaces it.
std::string default_output() { return "src/api"; }

std::vector<std::string> default_targets() { return {"react"}; }

// Differs from parsing an empty document: that keeps the member defaults, "src/api" and "react",
// while this clears the targets and writes to ".". The other fields keep their defaults in both.
Config builtin_default_config() {
    Config config;
    config.output.assign(1, '.');  // assigning the literal makes GCC 12 at -O3 warn of an overlapping copy
    config.targets.clear();
    return config;
}

namespace {

// A decoding failure and the place in the text it concerns.
struct Rejection {
    // A copy of the position, not a pointer to the node; describe_rejection uses its line and
    // column to find and mark the text.
    toml::source_position at;
    std::string message;
};

// The result of every reader below: the decoded value or the one Rejection that stopped it.
template <typename T>
using Decoded = std::expected<T, Rejection>;

std::string value_text(const toml::node& node) {
    std::ostringstream out;
    node.visit([&out](const auto& value) {
        // Arrays and tables write nothing here; describe_found names those by kind and does not
        // ask for their text.
        if constexpr (toml::is_value<decltype(value)>) out << value;
    });
    return out.str();
}

std::string describe_found(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string:
            return "string " + quote(node.as_string()->get());
        case toml::node_type::integer:
            return "integer `" + value_text(node) + "`";
        case toml::node_type::floating_point:
            return "floating point `" + value_text(node) + "`";
        case toml::node_type::boolean:
            return "boolean `" + value_text(node) + "`";
        case toml::node_type::date:
            return "date `" + value_text(node) + "`";
        case toml::node_type::time:
            return "time `" + value_text(node) + "`";
        case toml::node_type::date_time:
            return "datetime `" + value_text(node) + "`";
        case toml::node_type::array:
            return "sequence";
        case toml::node_type::table:
            return "map";
        case toml::node_type::none:
            break;
    }
    // A parsed node has one of the types above. Getting here is undefined behaviour, so a further
    // node type would need a case of its own.
    std::unreachable();
}

// Points at the start of the value, not of its key. For `prune = 1` the message is "invalid type:
// integer `1`, expected a boolean".
Rejection invalid_type(const toml::node& node, std::string_view expected) {
    return {node.source().begin,
            "invalid type: " + describe_found(node) + ", expected " + std::string(expected)};
}

Decoded<std::string> read_string(const toml::node& node) {
    if (const auto* text = node.as_string()) return text->get();
    return std::unexpected(invalid_type(node, "a string"));
}

Decoded<bool> read_bool(const toml::node& node) {
    if (const auto* flag = node.as_boolean()) return flag->get();
    return std::unexpected(invalid_type(node, "a boolean"));
}

Decoded<std::chrono::seconds> read_seconds(const toml::node& node) {
    constexpr std::string_view kExpected = "a positive whole number of seconds";
    const auto* number = node.as_integer();
    if (!number) return std::unexpected(invalid_type(node, kExpected));
    // Zero and negative numbers have the right type but not a usable value, hence "invalid value";
    // 2.5 is already refused above as an invalid type.
    if (number->get() <= 0)
        return std::unexpected(Rejection{node.source().begin, "invalid value: " + describe_found(node) +
                                                                  ", expected " + std::string(kExpected)});
    return std::chrono::seconds(number->get());
}

// Matches the two spellings exactly, with the dot. ImportExtension::None has no spelling: it is
// what remains when the key is absent.
Decoded<ImportExtension> read_import_extension(const toml::node& node) {
    constexpr std::string_view kExpected = "\".js\" or \".ts\"";
    const auto* text = node.as_string();
    if (!text) return std::unexpected(invalid_type(node, kExpected));
    if (text->get() == ".js") return ImportExtension::Js;
    if (text->get() == ".ts") return ImportExtension::Ts;
    return std::unexpected(Rejection{node.source().begin, "invalid value: " + describe_found(node) +
                                                              ", expected " + std::string(kExpected)});
}

Decoded<std::vector<std::string>> read_string_list(const toml::node& node) {
    const auto* array = node.as_array();
    if (!array) return std::unexpected(invalid_type(node, "a sequence"));
    std::vector<std::string> items;
    for (const toml::node& element : *array) {
        auto item = read_string(element);
        // One bad element refuses the whole list, and its own position is kept: ["a", 3] is
        // reported at the 3, not at the bracket.
        if (!item) return std::unexpected(item.error());
        items.push_back(std::move(*item));
    }
    return items;
}

// Values must be strings, so `PORT = 80` is refused while `PORT = "80"` is read. Keys cannot
// collide, since TOML forbids duplicates within a table.
Decoded<std::map<std::string, std::string>> read_string_table(const toml::node& node) {
    const auto* table = node.as_table();
    if (!table) return std::unexpected(invalid_type(node, "a map"));
    std::map<std::string, std::string> entries;
    for (const auto& [key, value] : *table) {
        auto text = read_string(value);
        if (!text) return std::unexpected(text.error());
        entries.emplace(std::string(key.str()), std::move(*text));
    }
    return entries;
}

// Reads the named fields of one table in turn; after the first rejection the rest are not looked at.
class Fields {
public:
    // Keeps a reference, so the table must outlive this object; the readers here build it as a
    // local over a table that parse_config's root owns.
    explicit Fields(const toml::table& table) : table_(table) {}

    template <typename T, typename Read>
    void read(std::string_view key, T& out, Read read_value) {
        const toml::node* node = table_.get(key);
        // An absent key is no error: `out` keeps the default it was constructed with. A key that
        // no call asks for is passed over silently.
        if (rejection_ || !node) return;
        auto value = read_value(*node);
        // `out` changes only on success and is replaced whole, not merged: `targets = []` leaves
        // no targets rather than the default one.
        if (value)
            out = std::move(*value);
        else
            rejection_ = std::move(value.error());
    }

    // A missing required field is reported at the table's header.
    void require(std::string_view key) {
        if (!rejection_ && !table_.get(key))
            rejection_ = Rejection{table_.source().begin, "missing field `" + std::string(key) + "`"};
    }

    template <typename T>
    Decoded<T> result(T value) {
        // Moves the rejection out, so this is the last call on the object; a partly filled `value`
        // is dropped.
        if (rejection_) return std::unexpected(std::move(*rejection_));
        return value;
    }

private:
    const toml::table& table_;
    // Once set it stays set, which turns the later read and require calls into no-ops.
    std::optional<Rejection> rejection_;
};

// The keys that both backend sources have, read after each one's own.
template <typename Source>
void read_backend_keys(Fields& fields, Source& source) {
    // Both source structs must name these members alike, because the template assigns to them
    // directly.
    fields.read("python", source.python, read_string);
    fields.read("command", source.command, read_string_list);
    fields.read("env", source.env, read_string_table);
    fields.read("timeout", source.timeout, read_seconds);
}

Decoded<FastapiSource> read_fastapi(const toml::node& node) {
    const auto* table = node.as_table();
    if (!table) return std::unexpected(invalid_type(node, "struct FastapiSource"));
    FastapiSource source;
    Fields fields(*table);
    fields.read("module", source.module, read_string);
    fields.read("cwd", source.cwd, read_string);
    read_backend_keys(fields, source);
    // Checked after the reads, so a malformed value is reported before a missing module: with
    // `timeout = 0` and no module, the message concerns the timeout.
    fields.require("module");
    return fields.result(std::move(source));
}

Decoded<DjangoSource> read_django(const toml::node& node) {
    const auto* table = node.as_table();
    if (!table) return std::unexpected(invalid_type(node, "struct DjangoSource"));
    DjangoSource source;
    Fields fields(*table);
    fields.read("manage_path", source.manage_path, read_string);
    read_backend_keys(fields, source);
    fields.require("manage_path");
    return fields.result(std::move(source));
}

// Neither backend is required and both may be present; choosing between them is left to the
// caller.
Decoded<SourceConfig> read_source(const toml::node& node) {
    const auto* table = node.as_table();
    if (!table) return std::unexpected(invalid_type(node, "struct SourceConfig"));
    SourceConfig source;
    Fields fields(*table);
    fields.read("fastapi", source.fastapi, read_fastapi);
    fields.read("django", source.django, read_django);
    return fields.result(std::move(source));
}

Decoded<RustKernelSpec> read_path_form(const toml::table& table) {
    kernel::Path form;
    Fields fields(table);
    fields.read("path", form.path, read_string);
    fields.require("path");
    // The type is given explicitly so that the form converts to the variant that the three form
    // readers share.
    return fields.result<RustKernelSpec>(std::move(form));
}

// Tag, rev and branch are independent here: several may be set at once, or none.
Decoded<RustKernelSpec> read_git_form(const toml::table& table) {
    kernel::Git form;
    Fields fields(table);
    fields.read("git", form.git, read_string);
    fields.read("tag", form.tag, read_string);
    fields.read("rev", form.rev, read_string);
    fields.read("branch", form.branch, read_string);
    fields.require("git");
    return fields.result<RustKernelSpec>(std::move(form));
}

Decoded<RustKernelSpec> read_version_form(const toml::table& table) {
    kernel::Version form;
    Fields fields(table);
    fields.read("version", form.version, read_string);
    fields.require("version");
    return fields.result<RustKernelSpec>(std::move(form));
}

// The first form that fits wins; the reasons the others did not fit are not reported.
Decoded<RustKernelSpec> read_rust_kernel(const toml::node& node) {
    using FormReader = Decoded<RustKernelSpec> (*)(const toml::table&);
    if (const auto* table = node.as_table()) {
        // The order decides when forms overlap: a table with both "path" and "git" becomes a Path.
        // A malformed "path" does not end the search, so `{path = 1, git = "u"}` becomes a Git.
        for (FormReader read_form : {read_path_form, read_git_form, read_version_form})
            if (auto form = read_form(*table)) return form;
    }
    return std::unexpected(
        Rejection{node.source().begin, "data did not match any variant of untagged enum RustKernelSpec"});
}

// With several mistakes, the order of these calls, not the order in the document, picks the one
// reported.
Decoded<Config> read_config(const toml::table& root) {
    Config config;
    Fields fields(root);
    fields.read("project_id", config.project_id, read_string);
    fields.read("output", config.output, read_string);
    fields.read("targets", config.targets, read_string_list);
    fields.read("source", config.source, read_source);
    fields.read("rust_kernel", config.rust_kernel, read_rust_kernel);
    fields.read("rust_crate_name", config.rust_crate_name, read_string);
    fields.read("python_output", config.python_output, read_string);
    fields.read("rust_output", config.rust_output, read_string);
    fields.read("prune", config.prune, read_bool);
    fields.read("watch", config.watch, read_string_list);
    fields.read("watch_ignore", config.watch_ignore, read_string_list);
    fields.read("import_extension", config.import_extension, read_import_extension);
    return fields.result(std::move(config));
}

// Lines count from 1: for number 3, two lines are cut off the front. A number past the end gives
// an empty view, and the last line needs no newline.
std::string_view line_of(std::string_view text, std::size_t number) {
    for (std::size_t current = 1; current < number; ++current) {
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + 1);
    }
    text = text.substr(0, text.find('\n'));
    // Drops the carriage return of a CRLF ending, which would otherwise end up in the message.
    if (text.ends_with('\r')) text.remove_suffix(1);
    return text;
}

// Blanks as wide as the line up to the column (columns count characters); tabs are kept so that
// the caret lines up with the text above it.
std::string caret_indent(std::string_view line, std::size_t column) {
    std::string indent;
    std::size_t characters = 0;
    for (char byte : line) {
        if (characters + 1 >= column) break;
        // UTF-8 continuation bytes add no width: in "é = 1", column 3 gives two blanks although
        // "=" is the fourth byte.
        if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80) continue;
        indent += byte == '\t' ? '\t' : ' ';
        ++characters;
    }
    // The column may lie past the end of the line, as when a value is missing; blanks fill the
    // gap. The test also keeps the unsigned subtraction from wrapping.
    if (characters + 1 < column) indent.append(column - 1 - characters, ' ');
    return indent;
}

Error describe_rejection(std::string_view text, const toml::source_position& at, std::string_view message) {
    const std::string line = std::to_string(at.line);
    const std::string gutter(line.size(), ' ');
    std::string out = "TOML parse error at line " + line + ", column " + std::to_string(at.column) + "\n";
    out += gutter + " |\n";
    out += line + " | " + std::string(line_of(text, at.line)) + "\n";
    out += gutter + " | " + caret_indent(line_of(text, at.line), at.column) + "^\n";
    out += message;
    return make_error(std::move(out));
}

}  // namespace

Result<Config> parse_config(std::string_view toml_text) {
    toml::table root;
    try {
        root = toml::parse(toml_text);
    } catch (const toml::parse_error& error) {
        // The parser reports by exception; it is caught here and takes the same form as a decoding
        // failure, so callers handle one kind of error.
        return std::unexpected(describe_rejection(toml_text, error.source().begin, error.description()));
    }
    auto config = read_config(root);
    if (!config)
        return std::unexpected(describe_rejection(toml_text, config.error().at, config.error().message));
    return std::move(*config);
}

}  // namespace zolva::config
