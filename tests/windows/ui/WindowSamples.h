#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorsett::test {

// One window in one of its states; `show` brings it there and on screen, and
// `keepAlive` holds what the window borrows (settings, fakes).
struct WindowSample {
    std::string name;
    std::unique_ptr<QWidget> window;
    std::function<void()> show;
    std::shared_ptr<void> keepAlive;
};

// A name from another program's desktop entry that would be a heading and a
// local picture if it were read as markup.
inline constexpr const char* hostileApplicationName =
    "<h1>Big</h1><img src=\"/usr/share/pixmaps/debian-logo.png\" width=300>";

// Every window in every state worth looking at: each settings pane, with
// the capture-failure row, the tabs note and the message line; the welcome
// window in each of its states and on a short screen; the insights with no,
// one, a few and many switches and with a hostile application name. Built
// afresh, so they pick up the current appearance; the dark ones get
// `applyDarkPalette` before they are shown.
std::vector<WindowSample> makeWindowSamples();

// Gives `window` the palette a desktop's dark style would set; the windows
// take their appearance from their palette.
void applyDarkPalette(QWidget& window);

}  // namespace vorsett::test
