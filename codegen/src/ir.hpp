#pragma once

#include <tsl/ordered_map.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error.hpp"
#include "text_hash.hpp"

namespace zolva::ir {

// Insertion-ordered map keyed by name: a repeated key replaces the value and keeps the first position.
// Its entries are kept in one vector: most maps of a model are small, and a deque costs a block each.
template <typename T>
using NameMap =
    tsl::ordered_map<std::string, T, TextHash, std::equal_to<>, std::allocator<std::pair<std::string, T>>,
                     std::vector<std::pair<std::string, T>>>;

struct Primitive {
    enum Kind { Integer, Number, Boolean, String };
    Kind kind = String;

    // "integer", "number", "boolean" or "string"; any other word fails with "unknown primitive <word>".
    static Result<Primitive> parse(std::string_view word);
    friend bool operator==(Primitive, Primitive) = default;
};

struct TypeShape;

// Owns its nested shape; copies deeply so the model keeps value semantics.
class Boxed {
public:
    explicit Boxed(TypeShape shape);
    Boxed(const Boxed& other);
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other);
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed();
    const TypeShape& operator*() const { return *ptr_; }
    const TypeShape* operator->() const { return ptr_.get(); }

private:
    std::unique_ptr<TypeShape> ptr_;
};

namespace shape {
struct Primitive {
    ir::Primitive primitive;
};
struct Ref {
    std::string name;
};
struct List {
    Boxed element;
};
struct Optional {
    Boxed inner;
};
struct Enum {
    std::vector<std::string> values;
};
struct Union {
    std::vector<TypeShape> members;
};
}  // namespace shape

struct TypeShape {
    std::variant<shape::Primitive, shape::Ref, shape::List, shape::Optional, shape::Enum, shape::Union> value;
};

namespace default_value {
struct Null {
    friend bool operator==(Null, Null) = default;
};
}  // namespace default_value
using DefaultValue = std::variant<std::int64_t, double, bool, std::string, default_value::Null>;

struct StructField {
    std::string name;
    TypeShape shape;
    bool required = true;
    std::optional<DefaultValue> default_value;  // the `default` property
};

namespace body {
struct Struct {
    std::vector<StructField> fields;
};
struct List {
    TypeShape element;
};
struct Enum {
    std::vector<std::string> values;
};
struct Alias {
    TypeShape target;
};
}  // namespace body

struct NamedType {
    std::variant<body::Struct, body::List, body::Enum, body::Alias> value;
};

enum class Transport { Http, Websocket, Both };

// What a function takes: nothing, an argument of no declared type, or one of a named type. `input`
// without `has-input` takes nothing.
namespace function_input {
struct None {
    friend bool operator==(None, None) = default;
};
struct Untyped {
    friend bool operator==(Untyped, Untyped) = default;
};
struct Named {
    std::string type;
    friend bool operator==(const Named&, const Named&) = default;
};
}  // namespace function_input
using FunctionInput = std::variant<function_input::None, function_input::Untyped, function_input::Named>;

struct AffectTarget {
    std::string context;
};

struct ZolvaFunction {
    std::string name;
    std::string camel;
    FunctionInput input;
    std::string output;
    bool output_nullable = false;
    Transport transport = Transport::Http;
    std::optional<std::string> context;
    bool is_form = false;
    std::optional<std::string> form_name;
    std::optional<std::string> form_role;
    std::vector<AffectTarget> affects;
    std::vector<std::string> merge;
};

// Whether the function takes an argument at all.
inline bool takes_input(const ZolvaFunction& function) {
    return !std::holds_alternative<function_input::None>(function.input);
}
// The declared type of its argument, or null.
inline const std::string* named_input(const ZolvaFunction& function) {
    const auto* named = std::get_if<function_input::Named>(&function.input);
    return named ? &named->type : nullptr;
}

struct ContextParam {
    Primitive type;
    bool required = false;
    std::vector<std::string> shared_by;
};

struct ZolvaContext {
    std::vector<std::string> functions;
    NameMap<ContextParam> params;
};

struct ZolvaChannel {
    std::string name;
    std::string pascal_name;
    std::optional<std::string> params;
    std::optional<std::string> react_message;
    std::optional<std::string> django_message;
};

struct ZolvaIR {
    NameMap<NamedType> types;
    std::vector<ZolvaFunction> functions;
    NameMap<ZolvaContext> contexts;
    std::vector<ZolvaChannel> channels;
};

}  // namespace zolva::ir
