#pragma once

#include <cstdint>
#include <optional>

#include "overlay/theme/ResolvedOverlayGeometry.h"
#include "platform/Geometry.h"
#include "settings/Density.h"
#include "settings/OverlayGeometry.h"

namespace vorsett {

// Reshaping the overlay panel with the pointer: resizing by an edge or a
// corner, moving width across the divider, and moving the panel up or down.
// Translations are in screen points with y upward: the pointer's current
// position minus its position when the drag began.
struct OverlayDrag {
    // The panel edges a resize drags; a corner is one horizontal and one
    // vertical edge together.
    struct Edges {
        std::int64_t rawValue = 0;

        static constexpr std::int64_t leftBit = 1;
        static constexpr std::int64_t rightBit = 2;
        static constexpr std::int64_t topBit = 4;
        static constexpr std::int64_t bottomBit = 8;

        static constexpr Edges left() { return Edges{leftBit}; }
        static constexpr Edges right() { return Edges{rightBit}; }
        static constexpr Edges top() { return Edges{topBit}; }
        static constexpr Edges bottom() { return Edges{bottomBit}; }

        constexpr bool contains(Edges other) const {
            return (rawValue & other.rawValue) == other.rawValue;
        }
        constexpr bool isEmpty() const { return rawValue == 0; }
        constexpr bool hasHorizontalEdge() const { return (rawValue & (leftBit | rightBit)) != 0; }
        constexpr bool hasVerticalEdge() const { return (rawValue & (topBit | bottomBit)) != 0; }

        friend constexpr Edges operator|(Edges a, Edges b) {
            return Edges{a.rawValue | b.rawValue};
        }
        friend constexpr Edges operator&(Edges a, Edges b) {
            return Edges{a.rawValue & b.rawValue};
        }
        friend bool operator==(const Edges&, const Edges&) = default;
    };

    // What is dragged.
    struct Kind {
        enum class Case { resize, divider, move };

        Case kase = Case::move;
        // Meaningful for `resize` only.
        Edges edges;

        static constexpr Kind resize(Edges edges) { return Kind{Case::resize, edges}; }
        static constexpr Kind divider() { return Kind{Case::divider, Edges{}}; }
        static constexpr Kind move() { return Kind{Case::move, Edges{}}; }

        // Edges take part only for resizes.
        friend bool operator==(const Kind& a, const Kind& b) {
            return a.kase == b.kase && (a.kase != Case::resize || a.edges == b.edges);
        }
    };

    // One drag from its start: turns each translation into the geometry the
    // drag asks for.
    struct Session {
        Kind kind;
        Density density = Density::compact;
        bool showsPreview = false;
        // The geometry as laid out when the drag began (resolved and fitted).
        ResolvedOverlayGeometry fittedGeometry;
        // The stored geometry when the drag began.
        OverlayGeometry storedGeometry;
        // The visible frame of the panel's screen, in screen coordinates.
        Rect visibleFrame;

        // The stored geometry the drag so far asks for. Members the drag does
        // not touch are copied from `storedGeometry`.
        OverlayGeometry geometry(Size translation) const;

        // While an edge drag changes the height, the height of the rows area,
        // following the pointer exactly; nothing for every other drag.
        std::optional<double> liveRowsHeight(Size translation) const;

        // The largest row count the session's screen allows.
        std::int64_t maximumRowCount() const;

      private:
        OverlayGeometry dividerGeometry(Size translation) const;
        OverlayGeometry resizeGeometry(Size translation) const;
        OverlayGeometry moveGeometry(Size translation) const;
        std::optional<double> resizedRowsHeight(Size translation) const;
    };
};

}  // namespace vorsett
