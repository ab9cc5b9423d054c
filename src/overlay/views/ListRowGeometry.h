#pragma once

#include <optional>
#include <string>

#include "overlay/theme/OverlayRowGeometry.h"
#include "overlay/views/OverlayPath.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace vorsett {

// The fonts the list's rows are measured and drawn in.
struct ListRowFonts {
    static constexpr Font title() { return Font::system(15, FontWeight::semibold); }
    static constexpr Font body() { return Font::system(13); }
    static constexpr Font sectionCaption() { return Font::system(11, FontWeight::medium); }
};

// The width of `text` in `font` through the installed measurer, raised to a
// whole point.
double roundedTextWidth(const std::string& text, const Font& font);

// The column geometry of one list row at `rowFrame` (list view coordinates):
// icon column, icon square (28 pt for the highlighted row, else 24), text
// column and trailing shortcut column of `trailingWidth` (negative counts as
// none). The selection fill covers the row until the caller says otherwise.
OverlayRowGeometry listRowGeometry(const Rect& rowFrame, double indent, double trailingWidth,
                                   bool isHighlighted);

// The selection of a row: a rounded rectangle, or when the selection joins the
// sheet beside the list, a shape rounded on its left only and open on its
// right (the caller closes it to fill it).
OverlayPath rowSelectionPath(const OverlayRowGeometry& row, double cornerRadius);

// The sheet `sheetFrame` with a tab that reaches left across the gap to the
// row's selection at the right edge of `listFrame`; the plain sheet when the
// selection does not reach into the gap.
OverlayPath joinedSelectionPath(const OverlayRowGeometry& row, const Rect& sheetFrame,
                                const Rect& listFrame);

struct TrailingLabelLayout {
    std::optional<Rect> labelFrame;
    std::optional<Rect> disclosureFrame;
    // Where the texts left of the count must end.
    double textRightEdge = 0;
};

// The count label at the end of the text column, with room for a disclosure
// mark when the row can be opened.
TrailingLabelLayout trailingLabelLayout(const OverlayRowGeometry& row, const std::string& text,
                                        bool reservesDisclosure);

// The sliver of a second card that peeks 2 pt above an icon.
OverlayPath stackedCardEdgePath(const Rect& iconRect);

struct SectionHeaderLayout {
    Rect titleFrame;
    double ruleStartX = 0;
    double ruleY = 0;
    double ruleLength = 0;
    double ruleThickness = 0;

    friend bool operator==(const SectionHeaderLayout&, const SectionHeaderLayout&) = default;
};

// A section header: the title from the text column, then a one-pixel rule to
// the right edge, on a device pixel boundary.
SectionHeaderLayout sectionHeaderLayout(const std::string& title, const Rect& rect, double scale);

// Shortens a " · "-separated detail text to `width` by dropping its last parts,
// keeping four characters of the last dropped part before an ellipsis when
// that fits. Characters are grapheme clusters, so a cut never splits one.
std::string fittedDetailText(const std::string& text, const Font& font, double width);

// Where the parts of one row's texts go: the title, the context column and
// the strip of window-state symbols. The row drawing and the state tool tips
// both use it, so a tool tip sits exactly over what is drawn.
struct RowTextLayoutInput {
    Rect rowFrame;
    double indent = 0;
    double trailingWidth = 0;
    std::string countText;
    bool reservesDisclosure = false;
    double titleWidth = 0;
    double contextWidth = 0;
    bool contextIsEmpty = true;
    bool keepsContextWhole = false;
    // Comfortable rows show the context on a second line.
    bool isComfortable = false;
    double contextColumnWidth = 0;
    int stateCount = 0;
};

struct RowTextLayout {
    // The least width the context keeps on the title's line: a few letters
    // and the ellipsis.
    static constexpr double minimumContextWidth = 40;

    double textLeft = 0;
    double textRight = 0;
    double usableWidth = 0;
    double titleShare = 0;
    // The context's width; 0 when it is not shown on the title's line.
    double contextWidth = 0;
    bool isTwoLine = false;
    // The state symbols; absent without states.
    std::optional<Rect> stripFrame;
};

RowTextLayout rowTextLayout(const RowTextLayoutInput& input);

}  // namespace vorsett
