// Creates components in one segment of the store: the lists and properties a library or a
// driver generates in code.
#pragma once

#include "ComponentStore.h"

#include <optional>
#include <string>
#include <vector>

namespace zkdm {

// The optional parts of a numeric property. Fields left empty or unset come through numeric() as
// an empty dictionary, absent limits and an empty display format.
struct NumberSpec {
    std::vector<Choice> dictionary;
    std::optional<Number> min;
    std::optional<Number> max;
    std::optional<Number> step;
    std::string format;
};

// Keeps a reference to the store, so the store must outlive the builder. Every component it
// creates goes into segment_, and each call returns the new handle or -1.
class TreeBuilder {
public:
    TreeBuilder(ComponentStore& store, std::uint32_t segment) : store_(store), segment_(segment) {}

    std::uint32_t segment() const { return segment_; }

    Handle list(Handle parent, std::string name, std::string documentation = {},
                std::int32_t flags = 0);
    // Makes an Int32 property even though the value parameter is 64-bit.
    Handle integer(Handle parent, std::string name, std::int64_t value, std::int32_t flags,
                   std::string documentation, NumberSpec number = {});
    Handle integer64(Handle parent, std::string name, std::int64_t value, std::int32_t flags,
                     std::string documentation, NumberSpec number = {});
    Handle real(Handle parent, std::string name, double value, std::int32_t flags,
                std::string documentation, NumberSpec number = {});
    Handle text(Handle parent, std::string name, std::string value, std::int32_t flags,
                std::string documentation);
    Handle pointer(Handle parent, std::string name, std::int32_t flags, std::string documentation);
    // The part of `name` after '@' becomes the signature.
    Handle method(Handle parent, std::string name, std::string documentation, MethodAction action);

private:
    Handle numeric(Handle parent, std::string name, ValueKind kind, Number value,
                   std::int32_t flags, std::string documentation, NumberSpec number);

    ComponentStore& store_;
    std::uint32_t segment_;
};

// Each helper fills one part of a spec; to combine several, set more fields on the returned spec.
NumberSpec withChoices(std::vector<Choice> choices);
NumberSpec withRange(std::optional<Number> min, std::optional<Number> max,
                     std::optional<Number> step = std::nullopt);
NumberSpec withFormat(std::string format);

// Dictionaries from (text, value) pairs.
std::vector<Choice> intChoices(std::initializer_list<std::pair<const char*, std::int64_t>> pairs);

} // namespace zkdm
