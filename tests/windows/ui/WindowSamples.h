#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorsett::test {

// One window in the state it is rendered in; `keepAlive` holds what the
// window borrows (settings, fakes).
struct WindowSample {
    std::string name;
    std::unique_ptr<QWidget> window;
    std::function<void()> show;
    std::shared_ptr<void> keepAlive;
};

// Every sample window, built afresh so they pick up the current appearance.
std::vector<WindowSample> makeWindowSamples();

// Gives `window` the palette a desktop's dark style would set; the windows
// take their appearance from their palette.
void applyDarkPalette(QWidget& window);

}  // namespace vorsett::test
