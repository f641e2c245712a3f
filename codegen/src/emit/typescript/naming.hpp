#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "config.hpp"
#include "emit/claims.hpp"
#include "error.hpp"

// How IR names become TypeScript names and literals.
namespace zolva::emit::typescript {

// ID_Start then ID_Continue, with "$" and "_" (and ZWNJ, ZWJ after the first): legal as a property name
// and an export name, and as a declared name unless reserved.
bool is_identifier_name(std::string_view name);

// Reserved words, and TypeScript's own type names (string, number, keyof, …), which no declaration may
// take.
bool is_reserved_name(std::string_view name);

// A file stem that names a module with code: not empty, and not ending in ".d", which makes a
// declaration file.
bool is_ts_module_stem(std::string_view stem);

// A member name of an interface or object literal: the name itself, or a single-quoted literal.
std::string property_name(std::string_view name);
void append_property_name(std::string& out, std::string_view name);
// Member access after an optional chain's "?": ".name", or ".['name']".
std::string property_access(std::string_view name);

// How one module names another, quoted: `file` is the other's path from the importing module's folder,
// with its own extension ("../types.ts", "./react.tsx"), written without it, with ".js", or as it is.
std::string module_specifier(std::string_view file, config::ImportExtension extension);

std::string single_quoted(std::string_view text);
void append_single_quoted(std::string& out, std::string_view text);
std::string double_quoted(std::string_view text);
// Text inside a block comment, which can never end it.
std::string comment_text(std::string_view text);

// The name under which a module declares or imports a type: with "_" appended when it is reserved or
// one of the names the module itself uses (globals, imports, helpers).
std::string local_type_name(std::string_view name, std::span<const std::string_view> module_names);
void append_local_type_name(std::string& out, std::string_view name,
                            std::span<const std::string_view> module_names);
// An import specifier for a type: "Name", or "Name as Local" when the two differ.
std::string type_import(std::string_view name, std::span<const std::string_view> module_names);

// The declared types whose names no declaration may take (string, class, …), each with the local name
// its module declares it under.
using TypeRenames = std::unordered_map<std::string_view, std::string>;

// Checks that every type a module declares can be exported under its name, and that no two take one
// local name.
Result<TypeRenames> declared_type_renames(std::span<const std::string_view> names, std::string_view module);

// The group whose provider React mounts inside the root provider.
inline constexpr std::string_view kGlobalGroup = "global";

// The names stage 1 exports for a context group, from the group's Pascal form.
struct Stage1GroupNames {
    std::string fetch;   // fetch<G>Context
    std::string data;    // <G>ContextData
    std::string params;  // <G>ContextParams
};
Stage1GroupNames stage1_group_names(std::string_view pascal);

// Every name the framework adapters use for a context group: stage 1's that they import and their own,
// formed here only.
struct AdapterGroupNames {
    std::string pascal;              // the group's Pascal form, as headings show it
    std::string fetch;               // fetch<G>Context, stage 1's fetch function
    std::string data;                // <G>ContextData
    std::string params;              // <G>ContextParams
    std::string state_hook;          // use<G>Context: React's state hook, Vue's composable
    std::string context_object;      // <G>Ctx, React's context object
    std::string provider_component;  // <G>Context, or GlobalContextProvider for the global group
    std::string store;               // create<G>Context, Svelte's store factory
};
AdapterGroupNames adapter_group_names(std::string_view group);

// The names formed from a function's camel form.
struct CallNames {
    std::string call;  // call<F>, stage 1's call function
    std::string hook;  // use<F>: a call's mutation hook, a group member's value hook
};
CallNames call_names(std::string_view camel);

// use<P>Channel, from a channel's Pascal name.
std::string channel_hook_name(std::string_view pascal_name);

// Fails when `identifier` cannot be declared, or is one of the names the module reserves for itself.
Result<void> check_identifier(std::string_view identifier, const Item& item,
                              std::span<const std::string_view> module_names = {});

}  // namespace zolva::emit::typescript
