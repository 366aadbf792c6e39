// The tree of lists, properties and methods that the library publishes, with handles,
// change counters and hashed name lookup. Not thread-safe by itself: the library holds
// its lock around every use.
#pragma once

#include "Handle.h"
#include "PropertyData.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zkdm {

class ComponentStore;

// What a method call sees: its arguments (already checked against the signature) and the
// store, which the library holds locked for writing during the call.
struct MethodCall {
    ComponentStore& store;
    std::span<const std::string> arguments;
    std::int32_t result = 0;
    // Writes value 0 of a property from text as a caller's writeString would (write rights,
    // limits, the device's consent, then its reaction).
    std::function<zkResult(Handle property, std::string_view text)> writeValue;
    // Work the library runs once it has released its lock, before the call returns: what
    // must call the library again (an acquisition that publishes its results).
    std::vector<std::function<void()>> afterUnlock;
};

using MethodAction = std::function<zkResult(MethodCall&)>;

struct MethodData {
    std::string signature;
    MethodAction action;
};

struct Component {
    std::string name;
    std::string documentation;
    std::string content;
    std::int32_t type = 0;
    std::int32_t flags = 0;
    std::uint32_t changed = 1;
    std::uint32_t attributesChanged = 1;
    Handle parent = -1;
    Handle firstChild = -1;
    Handle lastChild = -1;
    Handle next = -1;
    Handle previous = -1;
    // The highest list above this component within its segment (itself when there is none)
    // and the number of levels below it: where the name index keeps the component.
    Handle top = -1;
    std::uint32_t depth = 0;
    std::uint32_t childCount = 0;
    // Components of a closed driver tree or of a removed request entry are not alive.
    bool alive = false;
    // One past the last local index of this component's subtree, while the subtree
    // occupies one contiguous index range (components are created depth-first); 0 once
    // entries were added to it later.
    std::uint32_t subtreeEnd = 0;
    std::unique_ptr<PropertyData> property;
    std::unique_ptr<MethodData> method;

    bool isList() const { return (type & ZK_CT_LIST) != 0; }
};

class ComponentStore {
public:
    // Segment 0 exists from the start and holds the root list at handle 0.
    ComponentStore();

    std::uint32_t addSegment();
    std::uint32_t segmentCount() const { return static_cast<std::uint32_t>(segments_.size()); }
    // How many more components `segment` can hold.
    std::size_t room(std::uint32_t segment) const {
        return kMaxComponentsPerSegment - segments_[segment].size();
    }

    // Handle checks: well-formed (names a segment that exists) and existing (alive).
    bool isWellFormed(Handle h) const;
    Component* find(Handle h);
    const Component* find(Handle h) const;
    // Any component ever created, alive or not; `h` must come from this store.
    Component& raw(Handle h) { return at(h); }
    const Component& raw(Handle h) const { return at(h); }

    // Creates a component as the last entry of `parent` (or unattached with parent -1)
    // in `segment`. Returns -1 when the segment is full.
    Handle createList(std::uint32_t segment, Handle parent, std::string name);
    Handle createProperty(std::uint32_t segment, Handle parent, std::string name,
                          std::unique_ptr<PropertyData> data, std::int32_t flags);
    Handle createMethod(std::uint32_t segment, Handle parent, std::string name,
                        std::string signature, MethodAction action);

    // Appends an unattached subtree to a list (it comes alive when the list is) and takes
    // it away again (the subtree stops existing, its handles stay reserved for it).
    void attach(Handle list, Handle child);
    void detach(Handle child);

    // A value changed: the component's change counter and those of every list above move.
    void touch(Handle h);
    // The component's own change counter moves, not those of the lists above: for a batch of
    // changes whose lists are touched once afterwards.
    void touchOne(Handle h);
    // Limits, dictionary or flags changed: the attribute counter moves, and the lists
    // above see a change.
    void touchAttributes(Handle h);

    // Mode 0: the shallowest component called `name` below `base` within `maxDepth`
    // levels (1 = the base's own entries), ties going to the one created first; -1 if none.
    Handle findBelow(Handle base, std::string_view name, int maxDepth) const;
    // The entry of `list` called `name`, or -1; in a tree that is not alive (yet) only with
    // `includeUnattached`.
    Handle findChild(Handle list, std::string_view name, bool includeUnattached = false) const;
    // Resolves "a/b/.." relative to `list`; -1 when a part does not exist.
    Handle resolvePath(Handle list, std::string_view path, bool includeUnattached = false) const;

    // Calls `visit` for `h` and every component below it, in tree order; components that
    // are not alive only when `includeUnattached` is set.
    void forEachBelow(Handle h, const std::function<void(Handle, Component&)>& visit,
                      bool includeUnattached = false);

private:
    struct NameKeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    struct ChildKey {
        Handle parent;
        std::string name;
    };
    struct ChildKeyView {
        Handle parent;
        std::string_view name;
    };
    struct ChildKeyHash {
        using is_transparent = void;
        std::size_t operator()(const ChildKey& k) const { return hash(k.parent, k.name); }
        std::size_t operator()(const ChildKeyView& k) const { return hash(k.parent, k.name); }
        static std::size_t hash(Handle parent, std::string_view name) {
            return std::hash<std::string_view>{}(name)*31 + static_cast<std::size_t>(parent);
        }
    };
    struct ChildKeyEqual {
        using is_transparent = void;
        template <typename A, typename B> bool operator()(const A& a, const B& b) const {
            return a.parent == b.parent && std::string_view(a.name) == std::string_view(b.name);
        }
    };

    // Handles in ascending order. A single handle, the usual case, is kept in place rather
    // than in memory of its own, so that a lookup reaches it without another cache miss.
    class SortedHandles {
    public:
        const Handle* begin() const { return many_.empty() ? &one_ : many_.data(); }
        const Handle* end() const { return begin() + size(); }
        std::size_t size() const { return many_.empty() ? (one_ == -1 ? 0 : 1) : many_.size(); }
        bool empty() const { return size() == 0; }
        void insert(Handle h);
        void erase(Handle h);

    private:
        Handle one_ = -1;
        std::vector<Handle> many_; // when there are several
    };
    // The components of one name at one depth below one top.
    struct SameNameRun {
        Handle top;
        std::uint32_t depth;
        SortedHandles handles;
        bool operator<(const SameNameRun& other) const {
            return top != other.top ? top < other.top : depth < other.depth;
        }
    };
    struct SameName {
        std::size_t count = 0;
        Handle only = -1;              // the component while it is the only one of its name
        std::vector<SameNameRun> runs; // by top, then depth
    };

    Handle create(std::uint32_t segment, Handle parent, std::string name, std::int32_t type,
                  std::int32_t flags);
    void link(Handle list, Handle child);
    void setAlive(Handle h, bool alive);
    int depthBelow(Handle base, Handle h, int maxDepth) const;
    // Files `h` in the name index under its top and depth, or takes it out.
    void addToNameIndex(Handle h);
    void removeFromNameIndex(Handle h);
    // Gives `h` and its subtree within the segment the top and depths they have below `top`.
    void moveInNameIndex(Handle h, Handle top, std::uint32_t depth);
    // The first created alive component of `run` that lies `steps` levels below `base`, or
    // -1. With `inSubtreeRange` only the index range of base's contiguous subtree is looked at.
    Handle firstBelow(Handle base, const SameNameRun& run, int steps, bool inSubtreeRange) const;
    Component& at(Handle h) { return segments_[segmentOf(h)][indexOf(h)]; }
    const Component& at(Handle h) const { return segments_[segmentOf(h)][indexOf(h)]; }

    std::vector<std::vector<Component>> segments_;
    // Every component by name, grouped by its top and depth below it, so that a search by
    // name looks at the shallowest candidates below its base only, however many components
    // share the name.
    std::unordered_map<std::string, SameName, NameKeyHash, std::equal_to<>> byName_;
    std::unordered_map<ChildKey, Handle, ChildKeyHash, ChildKeyEqual> byParentAndName_;
};

} // namespace zkdm
