/*
 * Moves the window's child controls from rows recorded earlier. Capture stores each row's control,
 * its captured edges and a reference client rectangle. Apply then computes every row's edges in
 * table order, each from its captured edge and the old and new place of a reference, so a row can
 * refer only to rows before it, whose new edges already exist. Apply next collapses visible
 * controls that overlap an earlier one and finally moves the controls. All the work is done on
 * 64-bit edge arrays kept within plus or minus 2^30.
 */
#include "core/ControlLayout.h"

#include <QVariant>

#include <algorithm>
#include <utility>

namespace {

using Edges = std::array<std::int64_t, 4>;

// With every edge within 2^30, a difference of two edges stays within 2^31 and a product of two
// differences within 2^62, so the proportional step fits in 64 bits.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 30;
constexpr int kLeft = 0;
constexpr int kTop = 1;
constexpr int kRight = 2;
constexpr int kBottom = 3;

// The values of LayoutRule::kind.
constexpr int kFollow = 1;
constexpr int kProportional = 2;
constexpr int kKeepWidth = 3;
constexpr int kKeepHeight = 4;

const char* const kClipSiblingsProperty = "zkqClipSiblings";

std::int64_t Bounded(std::int64_t value) {
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

Edges ToEdges(const QRect& rect) {
    // QRect's right() and bottom() are the last pixel inside; ours lie just outside.
    return {Bounded(rect.left()), Bounded(rect.top()), Bounded(std::int64_t{rect.right()} + 1),
            Bounded(std::int64_t{rect.bottom()} + 1)};
}

// Takes the referenceEdge codes 1 to 6, not the array indices 0 to 3. Example: left 10 and right
// 21 give centre (10 + 21) / 2 = 15.
std::int64_t EdgeValue(const Edges& edges, int code) {
    switch (code) {
    case 1:
        return edges[kLeft];
    case 2:
        return edges[kTop];
    case 3:
        return edges[kRight];
    case 4:
        return edges[kBottom];
    case 5:
        return (edges[kLeft] + edges[kRight]) / 2;
    case 6:
        return (edges[kTop] + edges[kBottom]) / 2;
    default:
        return 0;
    }
}

// The width for the left and right edge, the height for the top and bottom edge.
std::int64_t Extent(const Edges& edges, int e) {
    return e == kLeft || e == kRight ? edges[kRight] - edges[kLeft] : edges[kBottom] - edges[kTop];
}

// Edges are exclusive, so rectangles that only touch (right 10 against left 10) do not intersect;
// an empty Edges{} never intersects anything.
bool Intersects(const Edges& a, const Edges& b) {
    return std::max(a[kLeft], b[kLeft]) < std::min(a[kRight], b[kRight]) &&
           std::max(a[kTop], b[kTop]) < std::min(a[kBottom], b[kBottom]);
}

// A right edge left of the left edge gives a size of 0 rather than a negative one.
int Size(std::int64_t from, std::int64_t to) {
    return static_cast<int>(std::clamp<std::int64_t>(to - from, 0, QWIDGETSIZE_MAX));
}

} // namespace

ControlLayout::ControlLayout(QWidget& window, ControlLookup lookup)
    : m_window(window), m_lookup(std::move(lookup)) {
}

void ControlLayout::SetClipSiblings(QWidget& control, bool on) {
    control.setProperty(kClipSiblingsProperty, on);
}

bool ControlLayout::ClipsSiblings(const QWidget& control) {
    return control.property(kClipSiblingsProperty).toBool();
}

// A row whose control is missing, or is not a direct child, keeps all-zero captured edges. It is
// still computed and can still serve as a reference.
void ControlLayout::Capture(std::span<const LayoutRow> table, std::optional<QRect> reference) {
    m_reference = ToEdges(reference.value_or(m_window.rect()));
    m_entries.clear();
    m_entries.reserve(table.size());
    for (const LayoutRow& row : table) {
        Entry entry{row, nullptr, {}, {}};
        // Row id 0 records the current client rectangle, not `reference`.
        if (row.id == 0) {
            entry.captured = ToEdges(m_window.rect());
        } else if (QWidget* control = m_lookup ? m_lookup(row.id) : nullptr;
                   control != nullptr && control->parentWidget() == &m_window) {
            entry.control = control;
            entry.captured = ToEdges(control->geometry());
        }
        m_entries.push_back(entry);
    }
}

void ControlLayout::Apply() {
    const Edges client = ToEdges(m_window.rect());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Edges are filled from left to bottom, so keep-width and keep-height can read the left or
        // top edge computed just before them.
        Edges computed{};
        for (int e = kLeft; e <= kBottom; ++e) {
            // Each edge is bounded, so later rows that refer to this one stay within the limit.
            computed[e] = Bounded(ComputeEdge(i, e, computed, client));
        }
        m_entries[i].computed = computed;
    }

    std::vector<bool> mayCollapse(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        mayCollapse[i] = MayCollapse(m_entries[i]);
        if (!mayCollapse[i]) {
            continue;
        }
        // A collapsed row's empty rectangle intersects nothing, so only rows that kept their
        // place collapse later ones.
        for (std::size_t j = 0; j < i; ++j) {
            if (mayCollapse[j] && Intersects(m_entries[i].computed, m_entries[j].computed)) {
                // Collapsed to 0,0,0,0. The check is against earlier rows only, so the earlier
                // control keeps its place.
                m_entries[i].computed = Edges{};
                break;
            }
        }
    }

    for (const Entry& entry : m_entries) {
        if (entry.control) {
            const Edges& r = entry.computed;
            // Bounded edges fit in int.
            entry.control->setGeometry(static_cast<int>(r[kLeft]), static_cast<int>(r[kTop]),
                                       Size(r[kLeft], r[kRight]), Size(r[kTop], r[kBottom]));
        }
    }
}

// Follow example: captured edge 100, reference edge 300 before and 340 after, giving 140.
// Proportional example: reference edge 0 before and after, own 50, extent 200 before and 400
// after, giving 0 + 400 * 50 / 200 = 100. The extent is taken along the axis of edge e, not of
// referenceEdge.
std::int64_t ControlLayout::ComputeEdge(std::size_t index, int e, const Edges& computed,
                                        const Edges& client) const {
    const Entry& entry = m_entries[index];
    const LayoutRule& rule = entry.row.rules[e];
    const std::int64_t own = entry.captured[e];
    switch (rule.kind) {
    case kFollow:
    case kProportional: {
        const std::optional<ReferencePlace> reference = Reference(index, rule.referenceId, client);
        if (!reference) {
            return own;
        }
        const std::int64_t before = EdgeValue(reference->before, rule.referenceEdge);
        const std::int64_t after = EdgeValue(reference->after, rule.referenceEdge);
        if (rule.kind == kFollow) {
            return own + after - before;
        }
        const std::int64_t extentBefore = std::max<std::int64_t>(Extent(reference->before, e), 1);
        return after + Extent(reference->after, e) * (own - before) / extentBefore;
    }
    case kKeepWidth:
        // Shifts the captured right edge by as much as the left edge moved. Example: captured 10
        // to 60 with a new left of 30 gives a right of 80.
        return e == kRight ? own + computed[kLeft] - entry.captured[kLeft] : 0;
    case kKeepHeight:
        return e == kBottom ? own + computed[kTop] - entry.captured[kTop] : 0;
    default:
        return 0;
    }
}

std::optional<ControlLayout::ReferencePlace>
ControlLayout::Reference(std::size_t index, int referenceId, const Edges& client) const {
    // Id 0 pairs the captured reference rectangle with the current client area.
    if (referenceId == 0) {
        return ReferencePlace{m_reference, client};
    }
    // Only rows before `index` are searched. With duplicate ids the first match counts.
    const auto end = m_entries.begin() + static_cast<std::ptrdiff_t>(index);
    const auto found = std::find_if(m_entries.begin(), end, [referenceId](const Entry& entry) {
        return entry.row.id == referenceId;
    });
    if (found == end) {
        return std::nullopt;
    }
    return ReferencePlace{found->captured, found->computed};
}

// Rows without a control neither collapse nor make others collapse.
bool ControlLayout::MayCollapse(const Entry& entry) const {
    return entry.control && entry.control->isVisibleTo(&m_window) && !ClipsSiblings(*entry.control);
}
