#pragma once

#include <QPalette>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "platform/Geometry.h"
#include "platform/SystemAppearance.h"

class QScreen;

namespace vorsett {

class PanelMaterialView;

// The window of one overlay panel: a frameless panel that floats above other
// windows on every virtual desktop and shows without activating the program.
// On X11 no window manager manages it (it is override-redirect), so it is in
// no taskbar, pager or window list, and it takes the keyboard focus itself
// when asked to become the key window, because the primary panel needs the
// keyboard for its search field. A titled panel is an ordinary managed
// window. Its size is only ever changed by the program: the user cannot
// resize it.
//
// Its content is a `PanelMaterialView` (the rounded, translucent backdrop);
// the views of the overlay are stacked inside it.
//
// Being ordered in and being mapped differ: a panel ordered in at alpha 0
// (placed ahead of time so that showing it later is quick) keeps its window
// unmapped, because without a compositor a fully transparent window would
// still be drawn and would take the clicks meant for the windows beneath.
// The Qt palette that carries the system's colours to widgets that draw with
// the palette (the search field, menus).
QPalette paletteOfSystemColors(const SystemColors& colors);

class SwitcherPanel : public QWidget {
  public:
    // The window's style, as bits. The resizable bit never takes effect.
    struct StyleMask {
        static constexpr std::uint64_t borderless = 0;
        static constexpr std::uint64_t titled = 1 << 0;
        static constexpr std::uint64_t closable = 1 << 1;
        static constexpr std::uint64_t miniaturizable = 1 << 2;
        static constexpr std::uint64_t resizable = 1 << 3;
        static constexpr std::uint64_t nonactivatingPanel = 1 << 7;

        std::uint64_t bits = borderless;

        bool contains(std::uint64_t bit) const { return (bits & bit) != 0; }
        friend bool operator==(const StyleMask&, const StyleMask&) = default;
    };

    // A hidden panel whose content is `contentSize` large, at the origin.
    SwitcherPanel(Size contentSize, StyleMask style);
    ~SwitcherPanel() override;

    // Always true, although the panel does not activate the program when shown.
    bool canBecomeKeyWindow() const { return true; }

    StyleMask styleMask() const { return style_; }
    // Takes every bit of `style` except `resizable`.
    void setStyleMask(StyleMask style);

    PanelMaterialView* materialView() const { return material_; }

    // The window level it was given; only "above ordinary windows" reaches
    // the window system.
    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }

    // The frame in global screen coordinates, y upward.
    Rect frame() const;
    // Moves and resizes the panel; with `display` it draws at once.
    void setFrame(const Rect& frame, bool display);

    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores);

    // Puts the panel above other windows without activating the program.
    void orderFrontRegardless();
    void orderOut();
    bool isOrderedIn() const { return orderedIn_; }

    void makeKeyWindow();
    bool isKeyWindow() const;

    // A forced appearance, or none to follow the application's.
    void setAppearance(std::optional<AppearanceName> appearance);
    std::optional<AppearanceName> appearance() const { return appearance_; }

    // The screen holding the largest part of the panel; none when the panel
    // lies on no screen.
    QScreen* screenHoldingMost() const;

    // Whether the window system shows the window now.
    bool isExposed() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void applyWindowFlags();
    bool bypassesWindowManager() const;
    void applyMapping();
    void layoutMaterial();

    StyleMask style_;
    PanelMaterialView* material_;
    int level_ = 0;
    double alpha_ = 1;
    bool ignoresMouseEvents_ = false;
    bool orderedIn_ = false;
    std::optional<AppearanceName> appearance_;
};

}  // namespace vorsett
