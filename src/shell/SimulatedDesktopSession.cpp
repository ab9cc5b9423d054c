#include "shell/SimulatedDesktopSession.h"

#include "platform/Confinement.h"
#include "platform/KeyEvent.h"
#include "platform/Runtime.h"
#include "platform/sim/DesktopBuilder.h"
#include "shell/WindowServerSentinel.h"

namespace vorsett {

namespace {

constexpr std::uint16_t tabKeyCode = 48;
// How often a script line that set off a switch looks whether it settled.
constexpr double settleCheckInterval = 0.01;

}  // namespace

SimulatedDesktopSession::SimulatedDesktopSession(std::shared_ptr<Runtime> runtime)
    : desktop_(DesktopBuilder()
                   .app("com.example.Notes", "Notes")
                   .window(firstWindowTitle, Rect{120, 120, 900, 600})
                   .app("com.example.Terminal", "Terminal")
                   .window(secondWindowTitle, Rect{200, 160, 900, 600})
                   .app("com.example.Browser", "Browser")
                   .window(thirdWindowTitle, Rect{280, 200, 1000, 640})
                   .build(std::move(runtime))),
      installation_(desktop_->install()),
      layout_(std::make_shared<AnsiKeyboardLayout>()) {}

SimulatedDesktopSession::~SimulatedDesktopSession() = default;

std::shared_ptr<ScreenTimeSentinel> SimulatedDesktopSession::makeSentinel() {
    std::weak_ptr<SimulatedDesktop> weak = desktop_;
    auto window = std::make_shared<std::optional<WindowNumber>>();
    return std::make_shared<WindowServerSentinel>([weak, window]() -> std::optional<WindowNumber> {
        auto desktop = weak.lock();
        if (!desktop) {
            return std::nullopt;
        }
        if (!*window) {
            WindowSpec spec;
            spec.frame = Rect{0, 0, 1, 1};
            spec.layer = 101;
            spec.subrole = std::nullopt;
            spec.accessible = false;
            *window = desktop->addWindow(desktop->ownProcessIdentifier(), spec);
        }
        return *window;
    });
}

void SimulatedDesktopSession::post(KeyEvent::Type type, std::uint16_t keyCode,
                                   std::uint64_t flags) {
    KeyEvent event;
    event.type = type;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    desktop_->keyboard().post(event);
}

std::optional<std::string> SimulatedDesktopSession::handleScriptLine(const std::string& line) {
    const KeyEvent::Type flags = KeyEvent::Type::flagsChanged;
    const KeyEvent::Type down = KeyEvent::Type::keyDown;
    const KeyEvent::Type up = KeyEvent::Type::keyUp;
    // Alt is the Command key of the stored shortcuts.
    const std::uint64_t alt = ModifierFlags::command;
    if (line == "switch") {
        post(flags, 0, alt);
        post(down, tabKeyCode, alt);
        post(up, tabKeyCode, alt);
        post(flags, 0, 0);
        return std::nullopt;
    }
    if (line == "hold-tab") {
        post(flags, 0, alt);
        post(down, tabKeyCode, alt);
        post(up, tabKeyCode, alt);
        return std::nullopt;
    }
    if (line == "release") {
        post(flags, 0, 0);
        return std::nullopt;
    }
    if (line == "focused") {
        std::string title;
        if (std::optional<ProcessIdentifier> front = desktop_->frontmostProcess()) {
            if (std::optional<WindowNumber> window = desktop_->focusedWindow(*front)) {
                title = desktop_->title(*window);
            }
        }
        return "focused: " + title;
    }
    if (line == "secure-input on" || line == "secure-input off") {
        desktop_->keyboard().setSecureEventInput(line == "secure-input on");
        return std::nullopt;
    }
    if (line == "quit") {
        if (quitRequested) {
            quitRequested();
        }
        return std::nullopt;
    }
    if (line.empty()) {
        return std::nullopt;
    }
    return "unknown command: " + line;
}

void SimulatedDesktopSession::runScriptLine(const std::string& line,
                                            std::function<void(std::optional<std::string>)> done) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<std::string> reply = handleScriptLine(line);
    // The keyboard hands each event to the tap before it returns, and the
    // tap queues what the event asks of the switcher on the main queue; a
    // check queued now runs after all of it.
    const double deadline = runtime().uptime() + settleLimit;
    runtime().mainQueue()->async(
        [this, reply = std::move(reply), deadline, done = std::move(done)]() mutable {
            replyWhenSettled(std::move(reply), deadline, std::move(done));
        });
}

void SimulatedDesktopSession::replyWhenSettled(
    std::optional<std::string> reply, double deadline,
    std::function<void(std::optional<std::string>)> done) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!switchUnderWay || !switchUnderWay() || runtime().uptime() >= deadline) {
        done(std::move(reply));
        return;
    }
    runtime().mainQueue()->asyncAfter(
        settleCheckInterval,
        [this, reply = std::move(reply), deadline, done = std::move(done)]() mutable {
            replyWhenSettled(std::move(reply), deadline, std::move(done));
        });
}

}  // namespace vorsett
