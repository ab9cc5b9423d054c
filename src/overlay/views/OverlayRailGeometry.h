#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "overlay/views/OverlayPath.h"
#include "overlay/views/OverlayRailSnapshot.h"
#include "platform/Color.h"
#include "platform/Geometry.h"

// Where the rail puts its buttons, how it scrolls, and the cues and the tab
// it draws. Frames are in the rail's flipped document coordinates unless a
// function says otherwise.
namespace vorsett::rail {

// The spacing of buttons without a snapshot: 44 pt apart from y = 8.
inline constexpr double fallbackSlotHeight = 44;
inline constexpr double fallbackTopInset = 8;
// The icon column of the rail spans x 16 to 48.
inline constexpr double iconColumnX = 16;
inline constexpr double iconColumnWidth = 32;
inline constexpr double currentIconSide = 28;
inline constexpr double defaultIconSide = 24;
// The part of the visible rail, at top and bottom, in which the current
// button counts as out of sight.
inline constexpr double visibilityMargin = 44;

// The side of a button's icon: its slot's icon width, else 28 for the
// current button and 24 for the others.
double iconSide(const std::optional<OverlayRailSnapshot::Slot>& slot, bool isCurrent);

struct ButtonFrames {
    Rect rowFrame;
    Rect iconFrame;
    Rect buttonFrame;

    friend bool operator==(const ButtonFrames&, const ButtonFrames&) = default;
};

// A button spans its row vertically and sits centred on its icon, 16 pt
// narrower than the rail.
ButtonFrames buttonFrames(const std::optional<OverlayRailSnapshot::Slot>& slot, std::int64_t index,
                          bool isCurrent, double railWidth);

// The height of the rail's content: the snapshot's, else the fallback
// slots' with 8 pt above and below.
double contentHeight(const std::optional<OverlayRailSnapshot>& snapshot, std::size_t buttonCount);

// ---- Scrolling ----------------------------------------------------------------------

struct ScrollInput {
    bool appliesInitialScrollOffset = false;
    // The stored snapshot's initial offset; none without a snapshot.
    std::optional<double> snapshotOffset;
    bool keepsCurrentTargetVisible = false;
    bool sizeChanged = false;
    std::optional<std::int64_t> currentIndex;
    std::size_t buttonCount = 0;
    // The current button's frame, when there is one.
    Rect currentButtonFrame;
    // The visible part of the document.
    Rect visibleRect;
    double railHeight = 0;
    double contentHeight = 0;
};

struct ScrollDecision {
    // Where the top of the visible part moves; none to stay.
    std::optional<double> offset;
    // The snapshot's initial offset was applied.
    bool appliedInitialOffset = false;

    friend bool operator==(const ScrollDecision&, const ScrollDecision&) = default;
};

// The first rule that applies: a new snapshot scrolls to its initial offset
// once; a stored snapshot never scrolls; otherwise, when the scope changed
// or the rail was resized, a current button outside the visible part shrunk
// by 44 pt at each end is centred, within the content.
ScrollDecision scrollDecision(const ScrollInput& input);

// The offset after a wheel or trackpad movement of `delta` points (positive
// moves the content down, showing what lies above), kept within the content.
double scrolledOffset(double offset, double delta, double railHeight, double contentHeight);

// ---- Overflow cues ------------------------------------------------------------------

struct CueButton {
    Rect frame;
    bool isHidden = false;
};

struct Cue {
    Rect frame;
    bool isVisible = false;

    friend bool operator==(const Cue&, const Cue&) = default;
};

struct OverflowCues {
    Cue top;
    Cue bottom;

    friend bool operator==(const OverflowCues&, const OverflowCues&) = default;
};

// The cues at the edges of the visible part `visible` of a document
// `documentHeight` tall, in the rail's own coordinates. A cue is as tall as
// the part of the first button cut by its edge (1 pt when none is), and
// shows only while content lies beyond that edge. Both leave the divider's
// column free.
OverflowCues overflowCues(const std::vector<CueButton>& buttons, const Rect& visible,
                          double railWidth, double railHeight, double documentHeight);

// ---- The tab --------------------------------------------------------------------------

// The tab that joins the current button to the list, in the rail's own
// coordinates: from the button's left edge to the rail's right edge. None
// unless the rail joins the list and has a current button that shows.
std::optional<Rect> tabFrame(bool joinsList, std::optional<std::int64_t> currentIndex,
                             const std::vector<CueButton>& buttons, double scrollOffset,
                             const Rect& railBounds);

// The tab's outline: rounded on the left and open to the right, with the
// rail's right edge bending into it above and below when it lies inside the
// rail.
OverlayPath railTabPath(const Rect& tabFrame, const Rect& bounds);

// ---- Inside a button ------------------------------------------------------------------

// The badge side for an icon side: 0.62 of it, to the nearest whole number.
double badgeSide(double iconSide);

struct ButtonParts {
    Rect ghostFrame;
    Rect markFrame;
    Rect badgeFrame;
    double badgeCornerRadius = 0;
    // The badge image within the badge.
    Rect badgeImageFrame;
    double badgeImageCornerRadius = 0;

    friend bool operator==(const ButtonParts&, const ButtonParts&) = default;
};

// The parts of a button around its icon (in the button's coordinates): the
// ghost card peeking 2 pt above the icon, the 38 pt mark centred on it and
// the badge overhanging its lower right corner by 3 pt.
ButtonParts buttonParts(const Rect& iconFrame, bool workspaceBadge);

// The ghost card's colour: too dark a colour is lifted in the dark
// appearance, then made translucent.
Color ghostColor(const Color& base, bool isDark, bool increaseContrast);

}  // namespace vorsett::rail
