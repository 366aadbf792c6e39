/*
 * Holds the components of a tree in per-segment vectors addressed by handles that combine a
 * segment and an index. Three views are kept in step: parent and sibling links, a map from parent
 * and name for path steps, and a per-name index grouped by top and depth for searches below a
 * component. detach does not remove a component; it unlinks a subtree and marks it dead, and
 * lookups filter on the alive flag and parent. Each component also records where its index range
 * ends while its subtree fills one contiguous block of its segment, which findBelow uses to narrow
 * its scan.
 */
#include "ComponentStore.h"

#include <algorithm>
#include <climits>

namespace zkdm {
namespace {

void bump(std::uint32_t& counter) {
    // Counters never read 0, so a caller's "0 = never seen" always differs.
    if (++counter == 0) {
        counter = 1;
    }
}

} // namespace

ComponentStore::ComponentStore() {
    segments_.emplace_back();
    Handle root = create(0, -1, "Root", ZK_CT_LIST, ZK_CF_READ);
    // create leaves the alive flag of a parentless component untouched, so the root is made alive
    // here; components created below it inherit the flag.
    at(root).alive = true;
}

std::uint32_t ComponentStore::addSegment() {
    segments_.emplace_back();
    return static_cast<std::uint32_t>(segments_.size() - 1);
}

bool ComponentStore::isWellFormed(Handle h) const {
    // Only the sign and the segment are checked; the index may still lie past the segment's end.
    return h >= 0 && segmentOf(h) < segments_.size();
}

Component* ComponentStore::find(Handle h) {
    if (h < 0 || segmentOf(h) >= segments_.size()) {
        return nullptr;
    }
    auto& segment = segments_[segmentOf(h)];
    if (indexOf(h) >= segment.size()) {
        return nullptr;
    }
    Component& c = segment[indexOf(h)];
    return c.alive ? &c : nullptr;
}

const Component* ComponentStore::find(Handle h) const {
    return const_cast<ComponentStore*>(this)->find(h);
}

Handle ComponentStore::create(std::uint32_t segment, Handle parent, std::string name,
                              std::int32_t type, std::int32_t flags) {
    auto& components = segments_[segment];
    // A full segment yields -1 and nothing is added; the index is the vector position, so handles
    // within a segment grow in creation order.
    if (components.size() >= kMaxComponentsPerSegment) {
        return -1;
    }
    auto index = static_cast<std::uint32_t>(components.size());
    Handle h = makeHandle(segment, index);
    Component& c = components.emplace_back();
    c.name = name;
    c.type = type;
    c.flags = flags | ZK_CF_READ;
    // A new component's range covers only itself, indices [index, index+1); a parent in another
    // segment makes it the top of its own run at depth 0.
    c.subtreeEnd = index + 1;
    const bool inSegment = parent != -1 && segmentOf(parent) == segment;
    c.top = inSegment ? at(parent).top : h;
    c.depth = inSegment ? at(parent).depth + 1 : 0;
    addToNameIndex(h);
    if (parent != -1) {
        // The top and depth set above already match what link computes, so link does not move the
        // new entry in the name index; it may extend the ancestors' ranges.
        link(parent, h);
        at(h).alive = at(parent).alive;
    }
    return h;
}

Handle ComponentStore::createList(std::uint32_t segment, Handle parent, std::string name) {
    return create(segment, parent, std::move(name), ZK_CT_LIST, 0);
}

Handle ComponentStore::createProperty(std::uint32_t segment, Handle parent, std::string name,
                                      std::unique_ptr<PropertyData> data, std::int32_t flags) {
    // The type word is read before ownership moves; when create fails, `data` is destroyed with
    // its unique_ptr.
    Handle h = create(segment, parent, std::move(name), data->typeWord(), flags);
    if (h != -1) {
        at(h).property = std::move(data);
    }
    return h;
}

Handle ComponentStore::createMethod(std::uint32_t segment, Handle parent, std::string name,
                                    std::string signature, MethodAction action) {
    Handle h = create(segment, parent, std::move(name), ZK_CT_METHOD, 0);
    if (h != -1) {
        at(h).method =
            std::make_unique<MethodData>(MethodData{std::move(signature), std::move(action)});
    }
    return h;
}

void ComponentStore::link(Handle list, Handle child) {
    Component& l = at(list);
    Component& c = at(child);
    c.parent = list;
    c.next = -1;
    c.previous = l.lastChild;
    if (l.lastChild != -1) {
        at(l.lastChild).next = child;
    } else {
        l.firstChild = child;
    }
    l.lastChild = child;
    ++l.childCount;
    // A later child of the same name takes over the map entry; entries of detached children stay,
    // and findChild's parent check filters them out.
    byParentAndName_.insert_or_assign(ChildKey{list, c.name}, child);
    const bool inSegment = segmentOf(list) == segmentOf(child);
    const Handle top = inSegment ? l.top : child;
    const std::uint32_t depth = inSegment ? l.depth + 1 : 0;
    if (c.top != top || c.depth != depth) {
        moveInNameIndex(child, top, depth);
    }

    // An ancestor's range grows only when the child's range starts exactly at its end, in the same
    // segment; otherwise it becomes 0, meaning not contiguous. Example: a list at index 4 ending
    // at 5 gains a child at index 5 ending at 6 and now ends at 6; a child at index 9 sets it to
    // 0.
    std::uint32_t childEnd = c.subtreeEnd;
    for (Handle a = list; a != -1; a = at(a).parent) {
        Component& ancestor = at(a);
        bool follows = segmentOf(a) == segmentOf(child) && childEnd != 0 &&
                       ancestor.subtreeEnd == indexOf(child);
        ancestor.subtreeEnd = follows ? childEnd : 0;
    }
}

void ComponentStore::setAlive(Handle h, bool alive) {
    std::vector<Handle> pending{h};
    while (!pending.empty()) {
        Handle current = pending.back();
        pending.pop_back();
        Component& c = at(current);
        c.alive = alive;
        for (Handle child = c.firstChild; child != -1; child = at(child).next) {
            pending.push_back(child);
        }
    }
}

void ComponentStore::attach(Handle list, Handle child) {
    link(list, child);
    // The subtree takes the list's alive state, and the change counters of the list and all lists
    // above it move.
    setAlive(child, at(list).alive);
    touch(list);
}

void ComponentStore::detach(Handle child) {
    Component& c = at(child);
    if (c.parent == -1) {
        return;
    }
    Handle list = c.parent;
    Component& l = at(list);
    if (c.previous != -1) {
        at(c.previous).next = c.next;
    } else {
        l.firstChild = c.next;
    }
    if (c.next != -1) {
        at(c.next).previous = c.previous;
    } else {
        l.lastChild = c.previous;
    }
    --l.childCount;
    c.parent = -1;
    c.next = -1;
    c.previous = -1;
    // The subtree is marked dead but stays in the name map and the name index, where the alive and
    // parent checks hide it.
    setAlive(child, false);
    touch(list);
}

void ComponentStore::touch(Handle h) {
    for (Handle a = h; a != -1; a = at(a).parent) {
        bump(at(a).changed);
    }
}

void ComponentStore::touchOne(Handle h) {
    bump(at(h).changed);
}

// The component's own change counter stays put; only its attribute counter and the change counters
// of its ancestors move.
void ComponentStore::touchAttributes(Handle h) {
    bump(at(h).attributesChanged);
    for (Handle a = at(h).parent; a != -1; a = at(a).parent) {
        bump(at(a).changed);
    }
}

// Counts parent steps from h up to base and gives up after maxDepth; h equal to base gives -1, not
// 0. Example: a grandchild of base gives 2 when maxDepth is at least 2, and -1 when it is 1.
int ComponentStore::depthBelow(Handle base, Handle h, int maxDepth) const {
    int depth = 0;
    for (Handle current = h; current != -1 && depth < maxDepth;) {
        current = at(current).parent;
        ++depth;
        if (current == base) {
            return depth;
        }
    }
    return -1;
}

void ComponentStore::SortedHandles::insert(Handle h) {
    // A set of one handle lives in one_, and two or more live in the sorted many_.
    if (empty()) {
        one_ = h;
        return;
    }
    if (many_.empty()) {
        many_ = {std::min(one_, h), std::max(one_, h)};
        one_ = -1;
        return;
    }
    // Components are mostly created in handle order: the new one goes last.
    many_.insert(std::upper_bound(many_.begin(), many_.end(), h), h);
}

void ComponentStore::SortedHandles::erase(Handle h) {
    if (many_.empty()) {
        one_ = -1;
        return;
    }
    many_.erase(std::lower_bound(many_.begin(), many_.end(), h));
    // Dropping back to one handle moves it into one_, the form that insert and erase expect for a
    // single handle.
    if (many_.size() == 1) {
        one_ = many_.front();
        many_.clear();
    }
}

void ComponentStore::addToNameIndex(Handle h) {
    const Component& c = at(h);
    SameName& sameName = byName_[c.name];
    // `only` names the single component of this name while the count is 1, letting findBelow skip
    // the runs; a second one clears it.
    sameName.only = ++sameName.count == 1 ? h : -1;
    const SameNameRun key{c.top, c.depth, {}};
    auto run = std::lower_bound(sameName.runs.begin(), sameName.runs.end(), key);
    // A new (top, depth) pair gets a run inserted at its sorted place; otherwise h joins the
    // existing run.
    if (run == sameName.runs.end() || key < *run) {
        run = sameName.runs.insert(run, key);
    }
    run->handles.insert(h);
}

void ComponentStore::removeFromNameIndex(Handle h) {
    const Component& c = at(h);
    SameName& sameName = byName_.find(c.name)->second;
    auto run = std::lower_bound(sameName.runs.begin(), sameName.runs.end(),
                                SameNameRun{c.top, c.depth, {}});
    run->handles.erase(h);
    if (run->handles.empty()) {
        sameName.runs.erase(run);
    }
    --sameName.count;
    // When one component of this name remains, it is the first handle of the only remaining run.
    sameName.only = sameName.count == 1 ? *sameName.runs.front().handles.begin() : -1;
}

void ComponentStore::moveInNameIndex(Handle h, Handle top, std::uint32_t depth) {
    // Re-keys h and its same-segment descendants: each level below gets the new top and one more
    // depth.
    std::vector<std::pair<Handle, std::uint32_t>> pending{{h, depth}};
    while (!pending.empty()) {
        const auto [current, currentDepth] = pending.back();
        pending.pop_back();
        removeFromNameIndex(current);
        Component& c = at(current);
        c.top = top;
        c.depth = currentDepth;
        addToNameIndex(current);
        for (Handle child = c.firstChild; child != -1; child = at(child).next) {
            // Entries of another segment head their own subtree.
            if (segmentOf(child) == segmentOf(current)) {
                pending.emplace_back(child, currentDepth + 1);
            }
        }
    }
}

Handle ComponentStore::firstBelow(Handle base, const SameNameRun& run, int steps,
                                  bool inSubtreeRange) const {
    auto first = run.handles.begin();
    auto last = run.handles.end();
    if (inSubtreeRange) {
        // Narrowing to handles after base and before its range end relies on a contiguous subtree;
        // the handles are sorted, so the first alive match at the exact depth is the lowest
        // handle.
        first = std::lower_bound(first, last, base + 1);
        last = std::lower_bound(first, last, makeHandle(segmentOf(base), at(base).subtreeEnd));
    }
    for (auto c = first; c != last; ++c) {
        if (at(*c).alive && depthBelow(base, *c, steps) == steps) {
            return *c;
        }
    }
    return -1;
}

Handle ComponentStore::findBelow(Handle base, std::string_view name, int maxDepth) const {
    auto it = byName_.find(name);
    if (it == byName_.end()) {
        return -1;
    }
    // A maxDepth below 1 still searches the direct children.
    const int limit = std::max(maxDepth, 1);
    if (const Handle only = it->second.only; only != -1) {
        return at(only).alive && depthBelow(base, only, limit) > 0 ? only : -1;
    }
    const Component& b = at(base);
    Handle best = -1;
    std::int64_t bestDepth = INT_MAX;
    // The runs of one top come together, shallowest first; past a top's first match (or
    // once a top lies out of reach) its deeper runs are skipped.
    Handle top = -1;
    bool skipTop = false;
    std::int64_t topDepth = 0; // how far below the base the top lies; negative above it
    for (const SameNameRun& run : it->second.runs) {
        if (run.top != top) {
            top = run.top;
            skipTop = false;
            if (top == b.top) {
                // Depths in base's own top are counted from that top, so subtracting base's depth
                // gives the distance below base. Example: base at depth 2 and a run at depth 5
                // give 3; runs at depth 2 or less give depth < 1 and are passed over without
                // ending the top.
                topDepth = -static_cast<std::int64_t>(b.depth);
            } else if (segmentOf(base) != 0 && segmentOf(top) != segmentOf(base)) {
                // Only the library's own lists hold entries of other segments.
                skipTop = true;
            } else {
                // depthBelow gives -1 for a top that is not within reach below base, and a dead
                // top hides all of its runs.
                topDepth = depthBelow(base, top, limit);
                skipTop = topDepth <= 0 || !at(top).alive;
            }
        }
        const std::int64_t depth = static_cast<std::int64_t>(run.depth) + topDepth;
        if (skipTop || depth < 1) {
            continue;
        }
        // The later runs of this top are deeper still, so none of them can meet the limit or beat
        // the best match.
        if (depth > limit || depth > bestDepth) {
            skipTop = true;
            continue;
        }
        // A base inside the top's subtree narrows the search to its own subtree's range.
        const Handle found =
            firstBelow(base, run, static_cast<int>(depth), top == b.top && b.subtreeEnd != 0);
        if (found != -1) {
            // Deeper runs were already skipped, so depth is at most bestDepth here; the result is
            // the shallowest match, with ties going to the lowest handle.
            if (depth < bestDepth || found < best) {
                best = found;
                bestDepth = depth;
            }
            skipTop = true;
        }
    }
    return best;
}

Handle ComponentStore::findChild(Handle list, std::string_view name, bool includeUnattached) const {
    auto it = byParentAndName_.find(ChildKeyView{list, name});
    if (it == byParentAndName_.end()) {
        return -1;
    }
    const Component& c = at(it->second);
    // The parent check rejects stale map entries of detached or relinked children.
    return (c.alive || includeUnattached) && c.parent == list ? it->second : -1;
}

Handle ComponentStore::resolvePath(Handle list, std::string_view path,
                                   bool includeUnattached) const {
    Handle current = list;
    while (!path.empty() && current != -1) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty and "." parts stay in place, and ".." from a parentless component gives -1 and
        // ends the walk; an empty path returns `list`. Example: "a//b/../c" resolves to c below a.
        if (part.empty() || part == ".") {
            continue;
        }
        current = part == ".." ? at(current).parent : findChild(current, part, includeUnattached);
    }
    return current;
}

void ComponentStore::forEachBelow(Handle h, const std::function<void(Handle, Component&)>& visit,
                                  bool includeUnattached) {
    std::vector<Handle> pending{h};
    while (!pending.empty()) {
        Handle current = pending.back();
        pending.pop_back();
        Component& c = at(current);
        if (!c.alive && !includeUnattached) {
            continue;
        }
        visit(current, c);
        // Children are pushed last to first so that they are visited in list order; a dead
        // component is skipped with its whole subtree unless includeUnattached.
        for (Handle child = at(current).lastChild; child != -1; child = at(child).previous) {
            pending.push_back(child);
        }
    }
}

} // namespace zkdm
