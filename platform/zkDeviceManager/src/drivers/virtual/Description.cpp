/*
 * Turns the XML text of a device description into a DeviceDescription, checking it as it goes.
 * parseDescription lets pugixml build a document, and a Reader then walks from the <device> root
 * through <entry> and <driver> into nested lists, methods, properties and rules, filling
 * ComponentDescriptions. Every fault is thrown as a DescriptionError carrying the source line,
 * which parseDescription catches and turns into a "source:line: message" text with a null result.
 * Malformed XML is reported the same way from pugixml's offset. The Reader also keeps running
 * totals of values and text, so that one whole description stays within fixed limits.
 */
#include "Description.h"

#include "DescriptionCheck.h"
#include "StandardLists.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace zkdm {
namespace {

// Lists are read, built and searched recursively: a hostile nesting must not exhaust the
// stack.
constexpr int kMaxListDepth = 64;
// The most text one string property may hold, over all its values once repeated and padded.
constexpr std::size_t kMaxStringBytes = 16u << 20;

// One Reader serves one document: its line table, list depth and running totals all belong to that
// text, and the totals would carry over into any further call.
class Reader {
public:
    // Stores the offset of each line break in ascending order, so lineOf can binary-search instead
    // of scanning.
    explicit Reader(std::string_view xml) {
        for (std::size_t i = xml.find('\n'); i != std::string_view::npos;
             i = xml.find('\n', i + 1)) {
            lineEnds_.push_back(i);
        }
    }

    // Every component records its line, so this must not walk the text.
    int lineOf(const pugi::xml_node& node) const {
        auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(node.offset_debug(), 0));
        return 1 + static_cast<int>(std::lower_bound(lineEnds_.begin(), lineEnds_.end(), offset) -
                                    lineEnds_.begin());
    }
    // Every check of the Reader ends here; the exception unwinds the whole read up to
    // parseDescription.
    [[noreturn]] void fail(const pugi::xml_node& node, std::string what) const {
        throw DescriptionError{lineOf(node), std::move(what)};
    }

    // Only rejects attributes outside known; a missing attribute is never an error here.
    void checkAttributes(const pugi::xml_node& node,
                         std::initializer_list<std::string_view> known) const {
        for (const pugi::xml_attribute& a : node.attributes()) {
            if (std::find(known.begin(), known.end(), std::string_view(a.name())) == known.end()) {
                fail(node,
                     "unknown attribute '" + std::string(a.name()) + "' of <" + node.name() + ">");
            }
        }
    }

    // An absent attribute returns fallback without any range check; a present one must parse as an
    // integer within min and max inclusive, or the parse fails.
    std::int32_t intAttribute(const pugi::xml_node& node, const char* name, std::int32_t fallback,
                              std::int64_t min, std::int64_t max) const {
        pugi::xml_attribute a = node.attribute(name);
        if (!a) {
            return fallback;
        }
        std::int64_t value = 0;
        if (!parseInteger(a.value(), value) || value < min || value > max) {
            fail(node, std::string("attribute ") + name + "=\"" + a.value() +
                           "\" must be an integer from " + std::to_string(min) + " to " +
                           std::to_string(max));
        }
        return static_cast<std::int32_t>(value);
    }

    std::unique_ptr<DeviceDescription> device(const pugi::xml_node& root,
                                              const std::string& source) {
        // pugixml names a missing element "", so an empty root is reported as <device> needed, not
        // <>.
        if (std::string_view(root.name()) != "device") {
            fail(root, "the root element must be <device>, not <" + std::string(root.name()) + ">");
        }
        checkAttributes(root,
                        {"serial", "product", "family", "deviceClass", "deviceId", "deviceVersion",
                         "firmwareVersion", "state", "requestCount", "maxRequestCount"});
        auto d = std::make_unique<DeviceDescription>();
        d->source = source;
        d->serial = root.attribute("serial").value();
        d->product = root.attribute("product").value();
        // The serial is 1 to 128 bytes long and holds no byte below 0x20 and no DEL.
        if (d->serial.empty() || d->serial.size() > 128) {
            fail(root, "<device> needs a serial of 1 to 128 characters");
        }
        if (std::any_of(d->serial.begin(), d->serial.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
            fail(root, "the serial holds a control character");
        }
        if (d->product.empty()) {
            fail(root, "<device> needs a product");
        }
        // An absent family falls back to the product; an absent deviceVersion keeps whatever
        // DeviceDescription holds by default.
        d->family = root.attribute("family") ? root.attribute("family").value() : d->product;
        if (root.attribute("deviceVersion")) {
            d->deviceVersion = root.attribute("deviceVersion").value();
        }
        d->deviceClass = intAttribute(root, "deviceClass", 1, 0, 3);
        d->deviceId = intAttribute(root, "deviceId", 0, 0, 250);
        d->firmwareVersion = intAttribute(root, "firmwareVersion", 1, 0, INT32_MAX);
        d->state = intAttribute(root, "state", 1, 0, 1);
        d->maxRequestCount = intAttribute(root, "maxRequestCount", 128, 1, 256);
        // requestCount is read after maxRequestCount because its upper bound is that value; for
        // example, maxRequestCount="4" with requestCount="6" fails.
        d->requestCount = intAttribute(root, "requestCount", 8, 1, d->maxRequestCount);
        d->entryExtras.name = "entry";
        d->driver.name = "driver";

        bool seenEntry = false;
        bool seenDriver = false;
        for (const pugi::xml_node& child : root.children()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            std::string_view name = child.name();
            // Only the first <entry> and the first <driver> are read; a second one falls through
            // to the final else and fails as unexpected.
            if (name == "entry" && !seenEntry) {
                seenEntry = true;
                checkAttributes(child, {"omit"});
                // Omitted members are space-separated words, each of which must name a standard
                // entry member.
                d->omittedEntryMembers = words(child.attribute("omit").value());
                for (const std::string& omitted : d->omittedEntryMembers) {
                    if (!standard::isEntryMember(omitted)) {
                        fail(child, "'" + omitted + "' is not a standard entry member");
                    }
                }
                listChildren(child, d->entryExtras);
                // An extra may carry a standard member's name only if that member is omitted, so
                // it replaces the member rather than duplicating it.
                for (const ComponentDescription& extra : d->entryExtras.children) {
                    const bool standard = standard::isEntryMember(extra.name);
                    bool omitted =
                        std::find(d->omittedEntryMembers.begin(), d->omittedEntryMembers.end(),
                                  extra.name) != d->omittedEntryMembers.end();
                    if (standard && !omitted) {
                        throw DescriptionError{extra.line,
                                               "'" + extra.name + "' is a standard entry member"};
                    }
                }
            } else if (name == "driver" && !seenDriver) {
                seenDriver = true;
                checkAttributes(child, {});
                listChildren(child, d->driver);
                // The top level of <driver> may not use the names of lists the library generates
                // itself, and a System component there must be a list.
                for (const ComponentDescription& top : d->driver.children) {
                    if (std::find(standard::kGeneratedDriverLists.begin(),
                                  standard::kGeneratedDriverLists.end(),
                                  top.name) != standard::kGeneratedDriverLists.end()) {
                        throw DescriptionError{top.line,
                                               "'" + top.name + "' is made by the library"};
                    }
                    if (top.name == standard::kSystem &&
                        top.kind != ComponentDescription::Kind::List) {
                        throw DescriptionError{top.line, "'System' must be a list"};
                    }
                }
            } else {
                fail(child, "unexpected <" + std::string(name) + "> in <device>");
            }
        }
        // References are checked only after both trees are complete, so they may point to
        // components read later in the text.
        checkReferences(d->entryExtras);
        checkReferences(d->driver);
        return d;
    }

private:
    // Splits only on spaces, not on tabs or line breaks, and drops empty runs; for example, "  a
    // b " gives "a" and "b".
    static std::vector<std::string> words(std::string_view text) {
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && text[i] == ' ') {
                ++i;
            }
            std::size_t start = i;
            while (i < text.size() && text[i] != ' ') {
                ++i;
            }
            if (i > start) {
                out.emplace_back(text.substr(start, i - start));
            }
        }
        return out;
    }

    // Rules are gathered apart from components and take no part in the name check; component names
    // must be unique within one list, and non-blank text between elements is rejected.
    void listChildren(const pugi::xml_node& node, ComponentDescription& list) {
        std::set<std::string> names;
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() == pugi::node_pcdata && !words(child.value()).empty()) {
                fail(child, "unexpected text in <" + std::string(node.name()) + ">");
            }
            if (child.type() != pugi::node_element) {
                continue;
            }
            if (std::string_view(child.name()) == "rule") {
                list.rules.push_back(rule(child));
                continue;
            }
            ComponentDescription c = component(child);
            if (!names.insert(c.name).second) {
                fail(child, "the name '" + c.name + "' is used twice in one list");
            }
            list.children.push_back(std::move(c));
        }
    }

    // Expressions are kept unparsed and in the fixed order min, max, step, value, writable,
    // visible, whatever order the attributes have in the XML; a rule needs a target and at least
    // one of them.
    RuleDescription rule(const pugi::xml_node& node) const {
        checkAttributes(node, {"target", "min", "max", "step", "value", "writable", "visible"});
        RuleDescription r;
        r.line = lineOf(node);
        r.target = node.attribute("target").value();
        if (r.target.empty()) {
            fail(node, "<rule> needs a target");
        }
        const std::pair<const char*, RuleAttribute> attributes[] = {
            {"min", RuleAttribute::Min},           {"max", RuleAttribute::Max},
            {"step", RuleAttribute::Step},         {"value", RuleAttribute::Value},
            {"writable", RuleAttribute::Writable}, {"visible", RuleAttribute::Visible}};
        for (const auto& [name, attribute] : attributes) {
            if (pugi::xml_attribute a = node.attribute(name)) {
                r.expressions.emplace_back(attribute, a.value());
            }
        }
        if (r.expressions.empty()) {
            fail(node, "<rule> sets nothing");
        }
        return r;
    }

    // Each word adds its ZK_CF bit; a repeated word changes nothing, and an unknown one fails the
    // parse.
    std::int32_t flags(const pugi::xml_node& node) const {
        std::int32_t f = 0;
        for (const std::string& word : words(node.attribute("flags").value())) {
            if (word == "writable") {
                f |= ZK_CF_WRITE;
            } else if (word == "hidden") {
                f |= ZK_CF_HIDDEN;
            } else if (word == "vector") {
                f |= ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST;
            } else if (word == "fixed") {
                f |= ZK_CF_FIXED_SIZE;
            } else {
                fail(node, "unknown flag '" + word + "'");
            }
        }
        return f;
    }

    ComponentDescription component(const pugi::xml_node& node) {
        std::string_view element = node.name();
        ComponentDescription c;
        c.line = lineOf(node);
        c.name = node.attribute("name").value();
        c.documentation = node.attribute("doc").value();
        // "." and ".." are refused along with '/', and an empty name fails as well.
        if (c.name.empty() || c.name.find('/') != std::string::npos || c.name == "." ||
            c.name == "..") {
            fail(node, "<" + std::string(element) + "> needs a name without '/'");
        }
        // Flags are read before the element kind is known, so a bad flag is reported even on an
        // unknown element.
        c.flags = flags(node);
        if (element == "list") {
            checkAttributes(node, {"name", "doc", "flags", "content"});
            c.kind = ComponentDescription::Kind::List;
            c.content = node.attribute("content").value();
            // The depth is raised before recursing and lowered after it returns; a throw skips the
            // decrement, but it also ends the parse.
            if (++listDepth_ > kMaxListDepth) {
                fail(node, "lists nested more than " + std::to_string(kMaxListDepth) + " deep");
            }
            listChildren(node, c);
            --listDepth_;
        } else if (element == "method") {
            method(node, c);
        } else if (element == "int" || element == "int64" || element == "double" ||
                   element == "string" || element == "pointer") {
            property(node, c);
        } else {
            fail(node, "unknown element <" + std::string(element) + ">");
        }
        return c;
    }

    void method(const pugi::xml_node& node, ComponentDescription& c) const {
        checkAttributes(node, {"name", "doc", "flags", "signature", "action", "result", "targets",
                               "target", "code"});
        c.kind = ComponentDescription::Kind::Method;
        std::size_t at = c.name.find('@');
        // An explicit signature wins; otherwise it is the text after the first '@' in the name, so
        // a method named "Add@iii" gets "iii", meaning it returns i and takes two i parameters.
        c.signature = node.attribute("signature")
                          ? node.attribute("signature").value()
                          : (at == std::string::npos ? std::string() : c.name.substr(at + 1));
        if (c.signature.empty() || (c.signature[0] != 'v' && c.signature[0] != 'i') ||
            c.signature.find_first_not_of("ifsp", 1) != std::string::npos) {
            fail(node, "method '" + c.name +
                           "' has no valid signature (return type v or i, then i, f, s or p)");
        }
        c.action = node.attribute("action") ? node.attribute("action").value() : "none";
        // The first signature letter is the return type, so the parameter count is the length
        // minus one.
        std::size_t parameters = c.signature.size() - 1;
        if (c.action == "none") {
            // The action "none" returns the result code, 0 by default; the action "sum" needs no
            // attribute at all.
            c.code = intAttribute(node, "result", 0, INT32_MIN, INT32_MAX);
        } else if (c.action == "sum") {
        } else if (c.action == "assign") {
            c.targets = words(node.attribute("targets").value());
            // For example, signature "vii" needs exactly two space-separated targets.
            if (c.targets.size() != parameters) {
                fail(node, "method '" + c.name + "' needs one target per parameter");
            }
        } else if (c.action == "restore") {
            c.targets = {node.attribute("target").value()};
            if (c.targets[0].empty()) {
                fail(node, "method '" + c.name + "' needs a target");
            }
        } else if (c.action == "fail") {
            // The fallback of 0 lies outside the allowed range but is returned unchecked when code
            // is absent; the next test turns it into the "needs a negative code" message.
            c.code = intAttribute(node, "code", 0, INT32_MIN, -1);
            if (c.code == 0) {
                fail(node, "method '" + c.name + "' needs a negative code");
            }
        } else {
            fail(node, "unknown action '" + c.action + "'");
        }
    }

    std::optional<Number> numberAttribute(const pugi::xml_node& node, const char* name,
                                          ValueKind kind) const {
        pugi::xml_attribute a = node.attribute(name);
        if (!a) {
            return std::nullopt;
        }
        Number n;
        // Doubles are parsed into d and every other kind into i, so an Int64 or Pointer attribute
        // accepts the full 64-bit range, while Int32 is narrowed below.
        bool ok =
            kind == ValueKind::Double ? parseDouble(a.value(), n.d) : parseInteger(a.value(), n.i);
        if (!ok || (kind == ValueKind::Int32 && (n.i < INT32_MIN || n.i > INT32_MAX))) {
            fail(node,
                 std::string("attribute ") + name + "=\"" + a.value() + "\" is not a valid number");
        }
        return n;
    }

    // Adds a property's values and text to the description's totals, before they are made.
    void spend(const pugi::xml_node& node, std::size_t values, std::size_t textBytes) {
        values_ += values;
        textBytes_ += textBytes;
        // The totals run over the whole description and are checked before any values are built,
        // so a huge count fails before it allocates anything.
        if (values_ > kMaxDeviceValues || textBytes_ > kMaxDeviceTextBytes) {
            fail(node, "the description would hold more than " + std::to_string(kMaxDeviceValues) +
                           " values or " + std::to_string(kMaxDeviceTextBytes) +
                           " bytes of text in all");
        }
    }

    void property(const pugi::xml_node& node, ComponentDescription& c) {
        std::string_view element = node.name();
        ValueKind kind = element == "int"      ? ValueKind::Int32
                         : element == "int64"  ? ValueKind::Int64
                         : element == "double" ? ValueKind::Double
                         : element == "string" ? ValueKind::String
                                               : ValueKind::Pointer;
        c.kind = ComponentDescription::Kind::Property;
        auto data = std::make_shared<PropertyData>(kind);
        // -1 means no count was given; a given count lies between 0 and 65536.
        std::int32_t count = intAttribute(node, "count", -1, 0, 65536);
        if (kind == ValueKind::String) {
            checkAttributes(node, {"name", "doc", "flags", "value", "count", "repeat"});
            std::vector<std::string> values;
            if (node.attribute("value")) {
                values.emplace_back(node.attribute("value").value());
            }
            std::string text;
            for (const pugi::xml_node& child : node.children()) {
                if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                    text += child.value();
                } else if (child.type() == pugi::node_element &&
                           std::string_view(child.name()) == "value") {
                    values.emplace_back(child.text().get());
                } else if (child.type() == pugi::node_element) {
                    fail(child, "unexpected <" + std::string(child.name()) + "> in <string>");
                }
            }
            if (!text.empty()) {
                values.push_back(text);
            }
            // Several <value> children may list several values, but a value attribute or plain
            // text must be the only value. For example, value="a" together with <value>b</value>
            // fails.
            if (values.size() > 1 && (node.attribute("value") || !text.empty())) {
                fail(node, "string '" + c.name + "' gives its value in more than one way");
            }
            std::int32_t repeat = intAttribute(node, "repeat", 1, 1, 100000);
            std::size_t bytes = 0;
            for (const std::string& v : values) {
                bytes += v.size();
            }
            // Values missing below count are filled with copies of the last value. For example,
            // values {"ab"}, count 3 and repeat 2 give 2 + 2×2 = 6 bytes, checked against 16 MiB /
            // 2, and spend is charged 3 values and 12 bytes.
            const std::size_t padding = count > 0 && static_cast<std::size_t>(count) > values.size()
                                            ? static_cast<std::size_t>(count) - values.size()
                                            : 0;
            if (!values.empty()) {
                bytes += padding * values.back().size();
            }
            // Dividing the limit by repeat, rather than multiplying bytes by it, keeps the check
            // itself from overflowing.
            if (bytes > kMaxStringBytes / static_cast<std::size_t>(repeat)) {
                fail(node, "string '" + c.name + "' would hold more than " +
                               std::to_string(kMaxStringBytes) + " bytes");
            }
            spend(node,
                  count >= 0 ? static_cast<std::size_t>(count)
                             : std::max<std::size_t>(values.size(), 1),
                  bytes * static_cast<std::size_t>(repeat));
            // Each value is repeated before padding, so the padded copies carry the repeated text.
            for (std::string& v : values) {
                std::string once = v;
                for (std::int32_t i = 1; i < repeat; ++i) {
                    v += once;
                }
            }
            // With no value given, a single empty string is used so that pad has a last value to
            // copy; with count 0 the list stays empty.
            if (values.empty() && count != 0) {
                values.emplace_back();
            }
            pad(node, values, count);
            data->setTexts(std::move(values));
        } else {
            checkAttributes(
                node, {"name", "doc", "flags", "value", "count", "min", "max", "step", "format"});
            // The limits are set before the value is written, so the written value is checked
            // against them.
            data->setConstant(ZK_VAL_MAX, numberAttribute(node, "max", kind));
            data->setConstant(ZK_VAL_MIN, numberAttribute(node, "min", kind));
            data->setConstant(ZK_VAL_STEP, numberAttribute(node, "step", kind));
            std::vector<Choice> choices;
            std::set<std::string> choiceTexts;
            std::set<std::pair<std::int64_t, double>> choiceValues;
            for (const pugi::xml_node& child : node.children()) {
                if (child.type() == pugi::node_pcdata && !words(child.value()).empty()) {
                    fail(child, "unexpected text in <" + std::string(element) + ">");
                }
                if (child.type() != pugi::node_element) {
                    continue;
                }
                // Only <choice> children are allowed, and pointers take none.
                if (std::string_view(child.name()) != "choice" || kind == ValueKind::Pointer) {
                    fail(child, "unexpected <" + std::string(child.name()) + "> in <" +
                                    std::string(element) + ">");
                }
                checkAttributes(child, {"text", "value"});
                auto value = numberAttribute(child, "value", kind);
                std::string text = child.attribute("text").value();
                if (!value || text.empty()) {
                    fail(child, "<choice> needs a text and a value");
                }
                // A value saved by its text must load as the same value.
                if (!choiceTexts.insert(text).second) {
                    fail(child, "the choice text '" + text + "' of '" + c.name + "' is used twice");
                }
                // Choice values are compared as (i, d) pairs, so two choices may share neither
                // their text nor their number.
                if (!choiceValues.emplace(value->i, value->d).second) {
                    fail(child,
                         "the choice value of '" + text + "' in '" + c.name + "' is used twice");
                }
                choices.push_back(Choice{text, *value});
            }
            data->setDictionary(std::move(choices));
            if (pugi::xml_attribute format = node.attribute("format")) {
                UserFormat checked;
                if (UserFormat::parse(format.value(), kind, checked) != ZK_OK) {
                    fail(node, "format '" + std::string(format.value()) + "' does not fit a " +
                                   std::string(element));
                }
                data->setDisplayFormat(format.value());
            }
            // With no value attribute and a count other than 0, the value is the first choice's
            // text, else the minimum, else "0"; for example, min="5" with no choices writes "5".
            std::string valueText = node.attribute("value").value();
            if (!node.attribute("value") && count != 0) {
                valueText = !data->dictionary().empty() ? data->dictionary().front().text
                            : data->constant(ZK_VAL_MIN)
                                ? (kind == ValueKind::Double
                                       ? formatDouble(data->constant(ZK_VAL_MIN)->d)
                                       : std::to_string(data->constant(ZK_VAL_MIN)->i))
                                : "0";
            }
            if (!valueText.empty() || count != 0) {
                // The value goes through the property's own write, and its result code picks the
                // message.
                zkResult r = data->write(valueText, 0, false);
                if (r != ZK_OK) {
                    const char* why = r == PH_VALUE_TOO_LARGE   ? "is above the maximum"
                                      : r == PH_VALUE_TOO_SMALL ? "is below the minimum"
                                                                : "is not a valid value";
                    fail(node, "value \"" + valueText + "\" of '" + c.name + "' " + why);
                }
            }
            // Charged count values when given, otherwise as many as the write left.
            spend(node, count >= 0 ? static_cast<std::size_t>(count) : data->count(), 0);
            std::vector<Number> values;
            // The written values are read back, padded to count and stored again as the numbers.
            for (std::size_t i = 0; i < data->count(); ++i) {
                Number n;
                data->number(static_cast<std::int32_t>(i), n);
                values.push_back(n);
            }
            pad(node, values, count);
            data->setNumbers(std::move(values));
        }
        data->commitAsDefault();
        c.property = std::move(data);
    }

    // A negative count leaves values as read. Padding copies the last value, so values must hold
    // at least one whenever it is shorter than count.
    template <typename T>
    void pad(const pugi::xml_node& node, std::vector<T>& values, std::int32_t count) const {
        if (count < 0) {
            return;
        }
        auto wanted = static_cast<std::size_t>(count);
        if (values.size() > wanted) {
            fail(node, "more values than count=\"" + std::to_string(count) + "\"");
        }
        while (values.size() < wanted) {
            values.push_back(values.back());
        }
    }

    std::vector<std::size_t> lineEnds_; // offsets of the line breaks
    int listDepth_ = 0;
    // Values and bytes of text of the properties read so far.
    std::size_t values_ = 0;
    std::size_t textBytes_ = 0;
};

} // namespace

// Returns the description, or null with error set to "source:line: message".
std::unique_ptr<DeviceDescription> parseDescription(std::string_view xml, const std::string& source,
                                                    std::string& error) {
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    Reader reader(xml);
    if (!parsed) {
        // pugixml's offset is clamped into the text before newlines are counted; the Reader's line
        // table is not used on this path.
        std::size_t offset = std::min(
            static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)), xml.size());
        int line = 1 + static_cast<int>(std::count(
                           xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        error = source + ":" + std::to_string(line) + ": malformed XML: " + parsed.description();
        return nullptr;
    }
    try {
        // An empty result from document_element fails inside device as a root that is not
        // <device>.
        return reader.device(document.document_element(), source);
    } catch (const DescriptionError& e) {
        error = source + ":" + std::to_string(e.line) + ": " + e.what;
        return nullptr;
    }
}

} // namespace zkdm
