// The getters of the C interface: each reads under the read lock and changes nothing.
#include "Library.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace zkdm {
namespace {

using ReadLock = std::shared_lock<std::shared_mutex>;

// Copies text with its terminating NUL into the caller's buffer. When buffer is null or *size is
// too small, it only sets *size to the bytes needed and returns PH_INPUT_BUFFER_TOO_SMALL, so the
// caller can allocate and call again. For example, "abc" needs 4 bytes: with *size 3 the caller
// gets back 4. On success *size is left unchanged. size itself must not be null; each caller
// checks it first.
zkResult copyOut(const std::string& text, char* buffer, std::size_t* size) {
    std::size_t needed = text.size() + 1;
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return PH_INPUT_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.c_str(), needed);
    return ZK_OK;
}

} // namespace

// Takes no lock, so callers must already hold mutex_. h is rewritten to the store handle, and
// callers that pass their own handle variable go on with that stored value. Every path sets error:
// DEV_LIBRARY_NOT_INITIALISED before any store exists, PH_COMPONENT_ID_INVALID when the handle
// names nothing, and ZK_OK otherwise.
const Component* Library::component(Handle& h, zkResult& error) const {
    if (!store_) {
        error = DEV_LIBRARY_NOT_INITIALISED;
        return nullptr;
    }
    h = devices_->storeHandle(h);
    const Component* c = store_->find(h);
    error = c == nullptr ? PH_COMPONENT_ID_INVALID : ZK_OK;
    return c;
}

// A component without property data gives PH_NOT_A_PROPERTY. A failed lookup keeps the error that
// component set, and both cases return null.
const PropertyData* Library::property(Handle h, zkResult& error) const {
    const Component* c = component(h, error);
    if (c != nullptr && !c->property) {
        error = PH_NOT_A_PROPERTY;
        return nullptr;
    }
    return c == nullptr ? nullptr : c->property.get();
}

// Shared frame for the component getters. A null out pointer is refused before the lock is taken.
// The lock is then held across the lookup and the read callback. The callback receives the store
// handle that component wrote back into h, not the caller's handle. Whatever the callback returns
// is the call's result.
template <typename Out, typename Read>
zkResult Library::readComponent(Handle h, Out* out, Read read) const {
    if (out == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    zkResult r;
    const Component* c = component(h, r);
    return c == nullptr ? r : read(h, *c, *out);
}

// Same frame as readComponent, but it resolves property data, so a plain component is answered
// with PH_NOT_A_PROPERTY before read runs.
template <typename Out, typename Read>
zkResult Library::readProperty(Handle h, Out* out, Read read) const {
    if (out == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    zkResult r;
    const PropertyData* p = property(h, r);
    return p == nullptr ? r : read(*p, *out);
}

// The mode is validated before locking. Construction mode only asks whether the stored handle is
// well formed. Existence mode requires that a component is actually found.
zkResult Library::checkHandle(Handle h, std::int32_t mode) const {
    if (mode != ZK_CHECK_CONSTRUCTION && mode != ZK_CHECK_EXISTENCE) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    if (!store_) {
        return DEV_LIBRARY_NOT_INITIALISED;
    }
    const Handle stored = devices_->storeHandle(h);
    bool ok = mode == ZK_CHECK_CONSTRUCTION ? store_->isWellFormed(stored)
                                            : store_->find(stored) != nullptr;
    return ok ? ZK_OK : PH_COMPONENT_ID_INVALID;
}

zkResult Library::type(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [](Handle, const Component& c, std::int32_t& value) -> zkResult {
        value = c.type;
        return ZK_OK;
    });
}

zkResult Library::flags(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [](Handle, const Component& c, std::int32_t& value) -> zkResult {
        value = c.flags;
        return ZK_OK;
    });
}

// The stored counter is converted to int32_t for the C interface.
zkResult Library::changedCounter(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [](Handle, const Component& c, std::int32_t& value) -> zkResult {
        value = static_cast<std::int32_t>(c.changed);
        return ZK_OK;
    });
}

zkResult Library::attributesChangedCounter(Handle h, std::int32_t* out) const {
    return readComponent(h, out, [](Handle, const Component& c, std::int32_t& value) -> zkResult {
        value = static_cast<std::int32_t>(c.attributesChanged);
        return ZK_OK;
    });
}

// *text is cleared before anything else, so every later error leaves it null. index is used only
// for ZK_SP_VALUE. The chosen text is copied into a local string while the lock is held, because
// the component may change once the lock is released.
zkResult Library::stringParameter(Handle h, std::int32_t kind, char** text, zkStringCopyFn copy,
                                  std::int32_t argument, std::int32_t index) const {
    if (text == nullptr || copy == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *text = nullptr;
    // Only argument 0 is accepted, for every kind.
    if (argument != 0) {
        return PH_UNSUPPORTED_PARAMETER;
    }
    std::string value;
    {
        ReadLock lock(mutex_);
        zkResult r;
        const Component* c = component(h, r);
        if (c == nullptr) {
            return r;
        }
        // Kinds that need a list, a property or a method answer PH_NOT_A_LIST, PH_NOT_A_PROPERTY
        // or PH_NOT_A_METHOD when the component lacks that part. Unknown kinds answer
        // PH_UNSUPPORTED_PARAMETER.
        switch (kind) {
        case ZK_SP_NAME:
            value = c->name;
            break;
        case ZK_SP_DOC:
            value = c->documentation;
            break;
        case ZK_SP_LIST_CONTENT:
            if (!c->isList()) {
                return PH_NOT_A_LIST;
            }
            value = c->content;
            break;
        case ZK_SP_VALUE:
            if (!c->property) {
                return PH_NOT_A_PROPERTY;
            }
            if (zkResult e = c->property->text(index, value); e != ZK_OK) {
                return e;
            }
            break;
        case ZK_SP_FORMAT:
            if (!c->property) {
                return PH_NOT_A_PROPERTY;
            }
            value = c->property->displayFormat();
            break;
        case ZK_SP_METHOD_SIGNATURE:
            if (!c->method) {
                return PH_NOT_A_METHOD;
            }
            value = c->method->signature;
            break;
        default:
            return PH_UNSUPPORTED_PARAMETER;
        }
    }
    // The caller's copy function runs without the lock: it may call the library again.
    *text = copy(value.c_str(), value.size() + 1);
    // The copy function is given the length including the NUL. A null result from it is reported
    // as DEV_OUT_OF_MEMORY.
    return *text == nullptr ? DEV_OUT_OF_MEMORY : ZK_OK;
}

// *found is preset to -1, so each error return after the pointer check leaves -1. component
// rewrites base to its store handle, and both search modes start from that stored handle. The base
// must be a list. ZK_SEARCH_BELOW returns ZK_OK whatever findBelow answers and maps its result to
// a public handle.
zkResult Library::findComponent(Handle base, const char* name, Handle* found, std::int32_t mode,
                                std::int32_t maxDepth) const {
    if (found == nullptr || name == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    *found = -1;
    ReadLock lock(mutex_);
    zkResult r;
    const Component* b = component(base, r);
    if (b == nullptr) {
        return r;
    }
    if (!b->isList()) {
        return PH_NOT_A_LIST;
    }
    if (mode == ZK_SEARCH_BELOW) {
        *found = devices_->publicHandle(store_->findBelow(base, name, maxDepth));
        return ZK_OK;
    }
    if (mode != ZK_SEARCH_BIND_LIST) {
        return PH_UNSUPPORTED_PARAMETER;
    }
    // A path of sub-list names, each an entry of the one before.
    std::string_view path = name;
    Handle current = base;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        current = store_->findChild(current, part);
        // Every part must exist and must itself be a list, or the walk stops with that error.
        if (current == -1) {
            return PH_COMPONENT_NOT_FOUND;
        }
        if (!store_->raw(current).isList()) {
            return PH_NOT_A_LIST;
        }
    }
    *found = devices_->publicHandle(current);
    return ZK_OK;
}

// An empty list answers the end-of-list marker of the list's segment, taken from the stored
// handle, rather than -1.
zkResult Library::firstChild(Handle list, Handle* child) const {
    return readComponent(list, child,
                         [this](Handle h, const Component& c, Handle& first) -> zkResult {
                             if (!c.isList()) {
                                 return PH_NOT_A_LIST;
                             }
                             first = c.firstChild != -1 ? devices_->publicHandle(c.firstChild)
                                                        : endOfList(segmentOf(h));
                             return ZK_OK;
                         });
}

// Any component can be asked, not only a list entry. The last sibling answers the end-of-list
// marker of its segment.
zkResult Library::nextSibling(Handle h, Handle* next) const {
    return readComponent(
        h, next, [this](Handle stored, const Component& c, Handle& sibling) -> zkResult {
            sibling = c.next != -1 ? devices_->publicHandle(c.next) : endOfList(segmentOf(stored));
            return ZK_OK;
        });
}

zkResult Library::listSize(Handle list, std::uint32_t* size) const {
    return readComponent(list, size,
                         [](Handle, const Component& c, std::uint32_t& count) -> zkResult {
                             if (!c.isList()) {
                                 return PH_NOT_A_LIST;
                             }
                             count = c.childCount;
                             return ZK_OK;
                         });
}

// Answers 1 only when every component the walk from the stored handle visits is either not a
// property or reports isDefault. Once one property is not default, the && skips the remaining
// isDefault calls, but the walk still runs to the end.
zkResult Library::isDefault(Handle h, std::int32_t* out) const {
    return readComponent(h, out,
                         [this](Handle stored, const Component&, std::int32_t& value) -> zkResult {
                             bool all = true;
                             store_->forEachBelow(stored, [&](Handle, Component& c) {
                                 all = all && (!c.property || c.property->isDefault());
                             });
                             value = all ? 1 : 0;
                             return ZK_OK;
                         });
}

// The value count is narrowed to int32_t for the C interface.
zkResult Library::valueCount(Handle h, std::int32_t* count) const {
    return readProperty(h, count, [](const PropertyData& p, std::int32_t& value) -> zkResult {
        value = static_cast<std::int32_t>(p.count());
        return ZK_OK;
    });
}

zkResult Library::dictionarySize(Handle h, std::int32_t* count) const {
    return readProperty(h, count, [](const PropertyData& p, std::int32_t& value) -> zkResult {
        value = static_cast<std::int32_t>(p.dictionary().size());
        return ZK_OK;
    });
}

// A null defined is refused before the range check, so it answers PH_INVALID_INPUT_PARAMETER even
// when which is also out of range. Both checks run before the lock is taken.
zkResult Library::isConstantDefined(Handle h, std::int32_t which, std::int32_t* defined) const {
    if (defined == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    if (which < ZK_VAL_STEP || which > ZK_VAL_MAX) {
        return PH_VALUE_INDEX_OUT_OF_BOUNDS;
    }
    return readProperty(h, defined,
                        [which](const PropertyData& p, std::int32_t& value) -> zkResult {
                            value = p.constant(which).has_value() ? 1 : 0;
                            return ZK_OK;
                        });
}

zkResult Library::readInt(Handle h, std::int32_t* value, std::int32_t index) const {
    return readProperty(h, value, [index](const PropertyData& p, std::int32_t& out) {
        return p.readInt(index, out);
    });
}

zkResult Library::readDouble(Handle h, double* value, std::int32_t index) const {
    return readProperty(
        h, value, [index](const PropertyData& p, double& out) { return p.readDouble(index, out); });
}

// The size pointer is what readProperty null-checks, so buffer may be null to query the length. A
// non-empty format is parsed against the property's kind, and a parse error returns before any
// text is made.
zkResult Library::readString(Handle h, char* buffer, std::size_t* size, const char* format,
                             std::int32_t index) const {
    return readProperty(h, size, [&](const PropertyData& p, std::size_t& needed) -> zkResult {
        std::string text;
        zkResult r;
        if (format != nullptr && *format != '\0') {
            UserFormat checked;
            if (zkResult e = UserFormat::parse(format, p.kind(), checked); e != ZK_OK) {
                return e;
            }
            r = p.formattedText(index, checked, text);
        } else {
            r = p.text(index, text);
        }
        return r != ZK_OK ? r : copyOut(text, buffer, &needed);
    });
}

// The whole joined text is rebuilt on each call, including the second call made after a too-small
// answer.
zkResult Library::readStringArray(Handle h, char* buffer, std::size_t* size, const char* format,
                                  const char* delimiter, std::int32_t first, std::int32_t last,
                                  std::int32_t mode) const {
    if (size == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    // Only mode 0 is accepted.
    if (mode != 0) {
        return PH_UNSUPPORTED_PARAMETER;
    }
    ReadLock lock(mutex_);
    zkResult r;
    const PropertyData* p = property(h, r);
    if (p == nullptr) {
        return r;
    }
    // The count is widened to int64_t, so that count - 1 is -1 for an empty property and the
    // comparisons with int32 bounds cannot overflow.
    auto count = static_cast<std::int64_t>(p->count());
    // first may equal count only when it is 0. That lets an empty property answer an empty string
    // instead of an error. last may run past the end and is clamped below. For example, with count
    // 3, first 1 and last 10, end becomes 2 and values 1 and 2 are joined.
    if (first < 0 || last < first || (first >= count && first != 0)) {
        return PH_VALUE_INDEX_OUT_OF_BOUNDS;
    }
    UserFormat checked;
    bool formatted = format != nullptr && *format != '\0';
    if (formatted) {
        if (zkResult e = UserFormat::parse(format, p->kind(), checked); e != ZK_OK) {
            return e;
        }
    }
    // A null or empty delimiter joins the values with a single space.
    std::string_view separator = delimiter != nullptr && *delimiter != '\0' ? delimiter : " ";
    std::string all;
    std::string one;
    std::int64_t end = std::min<std::int64_t>(last, count - 1);
    for (std::int64_t i = first; i <= end; ++i) {
        auto index = static_cast<std::int32_t>(i);
        zkResult e = formatted ? p->formattedText(index, checked, one) : p->text(index, one);
        if (e != ZK_OK) {
            return e;
        }
        if (i > first) {
            all += separator;
        }
        all += one;
    }
    return copyOut(all, buffer, size);
}

// A count of 0 passes the first check but still ends in an error below. An empty dictionary
// answers PH_TRANSLATION_TABLE_NOT_DEFINED, and a non-empty one answers PH_SIZE_MISMATCH.
template <typename T>
zkResult Library::dictionary(Handle h, char** texts, std::size_t bufferSize, T* values,
                             std::int32_t count) const {
    if (count < 0 || (count > 0 && (texts == nullptr || values == nullptr))) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    ReadLock lock(mutex_);
    zkResult r;
    const PropertyData* p = property(h, r);
    if (p == nullptr) {
        return r;
    }
    // Double output needs a Double property. Both integer widths accept an Int32 or an Int64
    // property.
    bool typeFits = std::is_same_v<T, double>
                        ? p->kind() == ValueKind::Double
                        : p->kind() == ValueKind::Int32 || p->kind() == ValueKind::Int64;
    if (!typeFits) {
        return PH_INVALID_VALUE_TYPE;
    }
    const std::vector<Choice>& choices = p->dictionary();
    if (choices.empty()) {
        return PH_TRANSLATION_TABLE_NOT_DEFINED;
    }
    if (static_cast<std::size_t>(count) != choices.size()) {
        return PH_SIZE_MISMATCH;
    }
    // Every entry is checked before any is written, so on error the caller's texts and values stay
    // untouched. Each text needs bufferSize bytes including its NUL: "On" needs 3. For int32_t
    // output, every value must also fit the 32-bit range.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (texts[i] == nullptr) {
            return PH_INVALID_INPUT_PARAMETER;
        }
        if (choices[i].text.size() + 1 > bufferSize) {
            return PH_INPUT_BUFFER_TOO_SMALL;
        }
        if constexpr (std::is_same_v<T, std::int32_t>) {
            if (choices[i].value.i < INT32_MIN || choices[i].value.i > INT32_MAX) {
                return PH_INVALID_VALUE_TYPE;
            }
        }
    }
    for (std::size_t i = 0; i < choices.size(); ++i) {
        std::memcpy(texts[i], choices[i].text.c_str(), choices[i].text.size() + 1);
        if constexpr (std::is_same_v<T, double>) {
            values[i] = choices[i].value.d;
        } else {
            values[i] = static_cast<T>(choices[i].value.i);
        }
    }
    return ZK_OK;
}

// The template is defined in this file, so these explicit instantiations are what other
// translation units link against.
template zkResult Library::dictionary<std::int32_t>(Handle, char**, std::size_t, std::int32_t*,
                                                    std::int32_t) const;
template zkResult Library::dictionary<std::int64_t>(Handle, char**, std::size_t, std::int64_t*,
                                                    std::int32_t) const;
template zkResult Library::dictionary<double>(Handle, char**, std::size_t, double*,
                                              std::int32_t) const;

} // namespace zkdm
