// Keeps the child controls of a window in place when the window is resized: each edge of a
// control follows, or scales with, an edge of another control or of the window's client area,
// by rules given as a table.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// How one edge of a control is placed. kind: 1 follow (keeps its distance to the reference
// edge), 2 proportional (keeps its relative place within the reference's width for the left
// and right edge, its height for the top and bottom edge; an old extent of 0 or less counts as
// 1), 3 keep width (right edge only), 4 keep height (bottom edge only); any other kind, or 3
// and 4 on another edge, puts the edge at 0. referenceId: the control whose new place counts;
// 0 is the window's client area. A reference that is neither 0 nor a control earlier in the
// table leaves the edge where it was captured. referenceEdge: 1 left, 2 top, 3 right,
// 4 bottom, 5 horizontal centre, 6 vertical centre (halves rounding toward zero); any other
// code reads as 0.
struct LayoutRule {
    int kind = 0;
    int referenceId = 0;
    int referenceEdge = 0;
};

// A control and the rules for its left, top, right and bottom edge, in that order.
struct LayoutRow {
    int id = 0;
    std::array<LayoutRule, 4> rules;
};

// Rectangles are handled as edges with the right and bottom edge just outside the control
// (x + width, y + height), in the window's client coordinates. Coordinates are held within
// +-2^30 pixels, so that no step of the computation can overflow.
//
// Controls are found through the lookup given at construction; only direct children of the
// window take part. Id 0 stands for the window's client area: a row with id 0, like a row
// whose control cannot be found, is computed but moves nothing.
//
// When an apply makes controls overlap, a control is collapsed to an empty rectangle where it
// overlaps one earlier in the table that kept its place, if both are visible (not hidden
// relative to the window, so the outcome does not depend on whether the window is on screen
// yet) and neither carries the clip-siblings marker. The marker is for controls that cope with
// siblings over them, such as the property grid: they neither give way nor make others do so.
class ControlLayout {
public:
    using ControlLookup = std::function<QWidget*(int id)>;

    ControlLayout(QWidget& window, ControlLookup lookup);

    // The clip-siblings marker (see above): a dynamic property of the widget, so it travels
    // with the control whoever lays it out.
    static void SetClipSiblings(QWidget& control, bool on);
    static bool ClipsSiblings(const QWidget& control);

    // Forgets earlier captures and records the current place of every control of `table` and
    // the reference client rectangle: `reference`, or the window's current client rectangle.
    // Apply later moves the controls as if the client area had been `reference` when their
    // places were recorded.
    void Capture(std::span<const LayoutRow> table, std::optional<QRect> reference = std::nullopt);

    // Computes the new place of every captured control for the window's current client area,
    // row by row in table order, collapses overlapping controls and moves them (z-order
    // unchanged).
    void Apply();

private:
    // Left, top, right, bottom.
    using Edges = std::array<std::int64_t, 4>;

    struct Entry {
        LayoutRow row;
        QPointer<QWidget> control;
        Edges captured;
        Edges computed;
    };

    // The captured and the new edges of a reference.
    struct ReferencePlace {
        Edges before;
        Edges after;
    };

    // Edge e of the row at `index` (0 left, 1 top, 2 right, 3 bottom); `computed` holds the
    // row's edges before e as computed in this pass.
    std::int64_t ComputeEdge(std::size_t index, int e, const Edges& computed,
                             const Edges& client) const;
    // Nullopt when the reference is neither the client area nor a row before `index`.
    std::optional<ReferencePlace> Reference(std::size_t index, int referenceId,
                                            const Edges& client) const;
    bool MayCollapse(const Entry& entry) const;

    QWidget& m_window;
    ControlLookup m_lookup;
    Edges m_reference{};
    std::vector<Entry> m_entries;
};
