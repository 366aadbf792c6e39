/*
 * Builds components in one segment of a ComponentStore from values given in code. The free helpers
 * each return a NumberSpec with only one part filled in. numeric() turns a spec into a
 * PropertyData with its constants, dictionary, display format and a single value, then hands
 * ownership of it to the store. Every creating method returns the store's handle, or -1 when the
 * store created nothing; documentation and extra flags are applied only when the handle is valid.
 */
#include "TreeBuilder.h"

namespace zkdm {

// Each pair keeps its order and puts its value in the integer slot, leaving the double at 0:
// {"False", 0}, {"True", 1} gives two Choices with i 0 and 1.
std::vector<Choice> intChoices(std::initializer_list<std::pair<const char*, std::int64_t>> pairs) {
    std::vector<Choice> out;
    for (const auto& [text, value] : pairs) {
        out.push_back(Choice{text, Number{value, 0}});
    }
    return out;
}

// Only the dictionary is set; the limits stay unset and the format stays empty.
NumberSpec withChoices(std::vector<Choice> choices) {
    NumberSpec number;
    number.dictionary = std::move(choices);
    return number;
}

// Any of the three may be nullopt, and that limit is then passed to setConstant as absent.
NumberSpec withRange(std::optional<Number> min, std::optional<Number> max,
                     std::optional<Number> step) {
    NumberSpec number;
    number.min = min;
    number.max = max;
    number.step = step;
    return number;
}

NumberSpec withFormat(std::string format) {
    NumberSpec number;
    number.format = std::move(format);
    return number;
}

// The given flags are OR-ed into whatever flags the store gave the new list.
Handle TreeBuilder::list(Handle parent, std::string name, std::string documentation,
                         std::int32_t flags) {
    Handle h = store_.createList(segment_, parent, std::move(name));
    if (h != -1) {
        store_.raw(h).documentation = std::move(documentation);
        store_.raw(h).flags |= flags;
    }
    return h;
}

Handle TreeBuilder::numeric(Handle parent, std::string name, ValueKind kind, Number value,
                            std::int32_t flags, std::string documentation, NumberSpec number) {
    // The data is filled completely before it moves into the store, because `data` is empty once
    // ownership has passed.
    auto data = std::make_unique<PropertyData>(kind);
    data->setConstant(ZK_VAL_MIN, number.min);
    data->setConstant(ZK_VAL_MAX, number.max);
    data->setConstant(ZK_VAL_STEP, number.step);
    data->setDictionary(std::move(number.dictionary));
    data->setDisplayFormat(std::move(number.format));
    // The property starts with this one value, and setNumbers also makes it the default.
    data->setNumbers({value});
    // Unlike list(), the flags go to the store at creation rather than being OR-ed in afterwards.
    Handle h = store_.createProperty(segment_, parent, std::move(name), std::move(data), flags);
    if (h != -1) {
        store_.raw(h).documentation = std::move(documentation);
    }
    return h;
}

Handle TreeBuilder::integer(Handle parent, std::string name, std::int64_t value, std::int32_t flags,
                            std::string documentation, NumberSpec number) {
    // The kind is Int32, but the value arrives as 64 bits and is stored unchanged in `i`; nothing
    // here narrows it.
    return numeric(parent, std::move(name), ValueKind::Int32, Number{value, 0}, flags,
                   std::move(documentation), std::move(number));
}

Handle TreeBuilder::integer64(Handle parent, std::string name, std::int64_t value,
                              std::int32_t flags, std::string documentation, NumberSpec number) {
    return numeric(parent, std::move(name), ValueKind::Int64, Number{value, 0}, flags,
                   std::move(documentation), std::move(number));
}

Handle TreeBuilder::real(Handle parent, std::string name, double value, std::int32_t flags,
                         std::string documentation, NumberSpec number) {
    // A double goes in `d`, and `i` stays 0.
    return numeric(parent, std::move(name), ValueKind::Double, Number{0, value}, flags,
                   std::move(documentation), std::move(number));
}

Handle TreeBuilder::pointer(Handle parent, std::string name, std::int32_t flags,
                            std::string documentation) {
    // The value is zero and no spec is given, so there are no limits, dictionary or format.
    return numeric(parent, std::move(name), ValueKind::Pointer, Number{}, flags,
                   std::move(documentation), {});
}

Handle TreeBuilder::text(Handle parent, std::string name, std::string value, std::int32_t flags,
                         std::string documentation) {
    // No NumberSpec applies to text, so the property only gets its one text, which becomes the
    // default.
    auto data = std::make_unique<PropertyData>(ValueKind::String);
    data->setTexts({std::move(value)});
    Handle h = store_.createProperty(segment_, parent, std::move(name), std::move(data), flags);
    if (h != -1) {
        store_.raw(h).documentation = std::move(documentation);
    }
    return h;
}

Handle TreeBuilder::method(Handle parent, std::string name, std::string documentation,
                           MethodAction action) {
    // The signature is the text after the first '@', or "v" when there is none: "grab@ii" gives
    // "ii". The full name, including "@ii", is still passed as the name.
    std::size_t at = name.find('@');
    std::string signature = at == std::string::npos ? "v" : name.substr(at + 1);
    Handle h = store_.createMethod(segment_, parent, std::move(name), std::move(signature),
                                   std::move(action));
    if (h != -1) {
        store_.raw(h).documentation = std::move(documentation);
    }
    return h;
}

} // namespace zkdm
