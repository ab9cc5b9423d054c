#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "integrations/DiscordServerList.h"
#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace vorsett {

// Where the server buttons of a Discord window are on screen, in points with the origin at
// the top left of the main display.
struct DiscordServerIconSnapshot {
    WindowIdentity hostIdentity;
    Rect windowFrame;
    std::map<uint64_t, Rect> controlFrames;

    friend bool operator==(const DiscordServerIconSnapshot&,
                           const DiscordServerIconSnapshot&) = default;

    // Locates the buttons of the list's servers in the window, within a short time budget;
    // absent when the sidebar changed, the window moved, or no button can carry an icon.
    static std::optional<DiscordServerIconSnapshot> read(const WindowModel& window,
                                                         const DiscordServerList& serverList);
};

// The pixel rectangle of a server button in a screenshot of its window, and whether the
// button can carry an icon at all: a square-ish control of 16 to 64 points inside the window,
// in an image of at most twice the window's size with equal scales on both axes.
std::optional<Rect> iconCropRect(const Rect& controlFrame, const Rect& windowFrame,
                                 double imageWidth, double imageHeight);

// Whether two rectangles are within one point of each other in origin and size.
bool iconFramesNearlyEqual(const Rect& first, const Rect& second);

// The frame of an element from its position and size, unless the deadline has passed.
std::optional<Rect> controlFrame(const AXElement& element, double deadline);

// Takes one screenshot of the window; the completion runs exactly once, on any thread.
void captureDiscordWindow(const WindowIdentity& identity, const Rect& frame,
                          std::function<bool()> canContinue,
                          std::function<void(std::shared_ptr<const Image>)> completion);

}  // namespace vorsett
