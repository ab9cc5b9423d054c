#include <mutex>

#include "control/ShortcutInterceptor.h"
#include "control/SystemHotKeySuspension.h"
#include "modes/benchmark/SyntheticBenchmarkState.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/KeyEvent.h"
#include "platform/PrivateFunctions.h"
#include "platform/Runtime.h"
#include "settings/AppSettings.h"
#include "settings/KeyboardShortcut.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

constexpr double catalogStaleStep = 360;
constexpr double cyclePause = 0.001;
constexpr double settleBeforeClose = 0.3;
constexpr double typingHeadStart = 0.02;
// Between two repetitions of the background typing, so that on a single
// queue runtime the main queue still gets its turn to raise the stop flag.
constexpr double backgroundTypingSpacing = 0.0001;

// The catalog's clock, which the measurement moves past the catalog's list
// lifetime to force a rescan.
class CatalogClock {
  public:
    explicit CatalogClock(double now) : now_(now) {}
    double now() {
        std::lock_guard guard(lock_);
        return now_;
    }
    void advance(double seconds) {
        std::lock_guard guard(lock_);
        now_ += seconds;
    }

  private:
    std::mutex lock_;
    double now_;
};

// The seven events of the keyboard measurement.
struct KeyboardEvents {
    KeyEvent typingDown;
    KeyEvent typingUp;
    KeyEvent shortcut;
    KeyEvent shortcutUp;
    KeyEvent escape;
    KeyEvent escapeUp;
    KeyEvent modifiersUp;

    explicit KeyboardEvents(const KeyboardShortcut& forward) {
        auto event = [](KeyEvent::Type type, std::int64_t keyCode, std::uint64_t flags) {
            KeyEvent value;
            value.type = type;
            value.keyCode = static_cast<std::uint16_t>(keyCode);
            value.modifierFlags = flags;
            return value;
        };
        typingDown = event(KeyEvent::Type::keyDown, 0, 0);
        typingDown.characters = typingDown.charactersIgnoringModifiers = "a";
        typingUp = event(KeyEvent::Type::keyUp, 0, 0);
        typingUp.characters = typingUp.charactersIgnoringModifiers = "a";
        shortcut = event(KeyEvent::Type::keyDown, forward.keyCode, forward.modifierRawValue);
        shortcutUp = event(KeyEvent::Type::keyUp, forward.keyCode, forward.modifierRawValue);
        escape = event(KeyEvent::Type::keyDown, 53, forward.modifierRawValue);
        escapeUp = event(KeyEvent::Type::keyUp, 53, forward.modifierRawValue);
        modifiersUp = event(KeyEvent::Type::flagsChanged, 55, 0);
    }
};

constexpr std::uint32_t keyDownType = 10;
constexpr std::uint32_t keyUpType = 11;
constexpr std::uint32_t flagsChangedType = 12;

double timedHandling(ShortcutInterceptor& interceptor, std::uint32_t type, const KeyEvent& event) {
    const double start = sampleClock();
    interceptor.handleTapEvent(type, event);
    return millisecondsOf(sampleClock() - start);
}

// The background typing that runs while the shortcut settings change.
struct BackgroundTyping : std::enable_shared_from_this<BackgroundTyping> {
    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<ShortcutInterceptor> interceptor;
    std::shared_ptr<KeyboardEvents> events;
    std::mutex lock;
    bool stop = false;
    std::vector<double> samples;
    std::function<void(std::vector<double>)> done;

    bool stopRequested() {
        std::lock_guard guard(lock);
        return stop;
    }
    void repeat() {
        if (stopRequested()) {
            // The interceptor owns the panel controller and through it the
            // overlay's widgets; once the main queue has the samples it may let
            // go of its own references at any time, so this worker must not be
            // the last owner.
            runtime().mainQueue()->async([done = std::move(done), samples = std::move(samples),
                                          interceptor = std::move(interceptor)] { done(samples); });
            return;
        }
        samples.push_back(timedHandling(*interceptor, keyDownType, events->typingDown));
        interceptor->handleTapEvent(keyUpType, events->typingUp);
        auto self = shared_from_this();
        queue->asyncAfter(backgroundTypingSpacing, [self] { self->repeat(); });
    }
};

}  // namespace

// ---- Application catalog -----------------------------------------------------------

namespace {

// Issues the catalog requests one after another, each timed until its
// completion has arrived on the main queue.
struct CatalogRun : std::enable_shared_from_this<CatalogRun> {
    std::shared_ptr<ApplicationCatalog> catalog;
    std::shared_ptr<CatalogClock> clock;
    SyntheticBenchmarkFormat::ApplicationCatalogSearch result;
    std::vector<double> refresh;
    std::vector<double> query;
    std::vector<double> burst;
    std::int64_t delivered = 0;
    std::function<void(SyntheticBenchmarkFormat::ApplicationCatalogSearch)> then;

    void timedRequest(const std::string& text, std::function<void(double)> next) {
        const double start = sampleClock();
        catalog->requestApplications(text, 5, [start, next](std::vector<InstalledApplication>) {
            next(millisecondsOf(sampleClock() - start));
        });
    }
    void warmUp() {
        auto self = shared_from_this();
        timedRequest("safari", [self](double) { self->refreshStep(); });
    }
    void refreshStep() {
        auto self = shared_from_this();
        if (refresh.size() == 10) {
            queryStep();
            return;
        }
        clock->advance(catalogStaleStep);
        timedRequest("safari", [self](double sample) {
            self->refresh.push_back(sample);
            self->refreshStep();
        });
    }
    void queryStep() {
        auto self = shared_from_this();
        if (query.size() == 110) {
            burstStep();
            return;
        }
        timedRequest(query.size() % 2 == 0 ? "safari" : "terminal", [self](double sample) {
            self->query.push_back(sample);
            self->queryStep();
        });
    }
    void burstStep() {
        auto self = shared_from_this();
        if (burst.size() == 40) {
            result.refreshAndQuery = makeTiming(refresh);
            result.query = makeTiming(droppingFirst(query, 10));
            result.burstLastResult = makeTiming(droppingFirst(burst, 10));
            result.burstDeliveredResults = delivered / 40;
            then(result);
            return;
        }
        const std::string word = "safari";
        for (std::size_t length = 1; length < word.size(); ++length) {
            catalog->requestApplications(
                word.substr(0, length), 5,
                [self](std::vector<InstalledApplication>) { ++self->delivered; });
        }
        const double start = sampleClock();
        catalog->requestApplications(word, 5, [self, start](std::vector<InstalledApplication>) {
            ++self->delivered;
            self->burst.push_back(millisecondsOf(sampleClock() - start));
            self->burstStep();
        });
    }
};

}  // namespace

void SyntheticBenchmark::measureApplicationCatalog(
    std::function<void(ApplicationCatalogSearch)> then) {
    VORSETT_ASSERT_MAIN_QUEUE();
    auto run = std::make_shared<CatalogRun>();
    run->clock = std::make_shared<CatalogClock>(runtime().continuousTime());
    std::shared_ptr<CatalogClock> clock = run->clock;
    run->catalog = std::make_shared<ApplicationCatalog>(
        runtime().makeQueue("app.quorvell.Vorsett.application-catalog", QualityOfService::utility),
        dependencies_.applicationRoots, [clock] { return clock->now(); });
    run->then = std::move(then);
    run->warmUp();
}

// ---- Keyboard ----------------------------------------------------------------------

void SyntheticBenchmark::measureKeyboard(std::function<void(Keyboard)> then) {
    VORSETT_ASSERT_MAIN_QUEUE();
    seed(makeSeedWindows());
    std::shared_ptr<SwitcherPanelController> controller = makeHarness();
    auto settings = std::make_shared<AppSettings>(dependencies_.defaults);
    settings->setSearchShortcut(
        KeyboardShortcut(40, ModifierFlags::shift | ModifierFlags::command, "K"));
    settings->setGroupToggleKey(KeyboardShortcut(50, 0, "`"));
    const PrivateFunctionTable functions = Installed<PrivateFunctions>::get().resolve();
    auto suspension =
        SystemHotKeySuspension::overPrivateFunctions(functions, dependencies_.standardDefaults);
    suspension->restoreSuspendedHotKeys();
    std::shared_ptr<ShortcutInterceptor> interceptor = ShortcutInterceptor::make({
        controller,
        settings,
        nullptr,
        nullptr,
        [](std::int64_t) { return std::optional<std::string>(); },
        suspension,
        dependencies_.secureInputEnabled,
        dependencies_.screenIsLocked,
    });
    interceptor->reloadShortcuts();
    auto events = std::make_shared<KeyboardEvents>(settings->forwardShortcut());
    std::shared_ptr<SerialQueue> worker = runtime().makeQueue(
        "app.quorvell.Vorsett.benchmark-keyboard", QualityOfService::userInteractive);
    auto keyboard = std::make_shared<Keyboard>();
    std::weak_ptr<SyntheticBenchmark> weak = weak_from_this();

    // The two timed loops run off the main queue, which stays free for the
    // actions the interceptor sends it.
    worker->async([=] {
        std::vector<double> typing;
        typing.reserve(110);
        for (int i = 0; i < 110; ++i) {
            typing.push_back(timedHandling(*interceptor, keyDownType, events->typingDown));
            timedHandling(*interceptor, keyUpType, events->typingUp);
        }
        std::vector<double> open;
        std::vector<double> repeat;
        std::vector<double> cancel;
        for (int cycle = 0; cycle < 110; ++cycle) {
            for (int press = 0; press < 4; ++press) {
                const double sample = timedHandling(*interceptor, keyDownType, events->shortcut);
                if (cycle >= 10) {
                    (press == 0 ? open : repeat).push_back(sample);
                }
                interceptor->handleTapEvent(keyUpType, events->shortcutUp);
                runtime().sleep(cyclePause);
            }
            const double sample = timedHandling(*interceptor, keyDownType, events->escape);
            if (cycle >= 10) {
                cancel.push_back(sample);
            }
            interceptor->handleTapEvent(keyUpType, events->escapeUp);
            runtime().sleep(cyclePause);
            interceptor->handleTapEvent(flagsChangedType, events->modifiersUp);
            runtime().sleep(cyclePause);
        }
        keyboard->unrelatedTyping = makeTiming(droppingFirst(typing, 10));
        keyboard->sessionOpen = makeTiming(std::move(open));
        keyboard->shortcutRepeat = makeTiming(std::move(repeat));
        keyboard->cancellation = makeTiming(std::move(cancel));

        runtime().mainQueue()->asyncAfter(settleBeforeClose, [=] {
            closeOverlay(*controller);
            auto background = std::make_shared<BackgroundTyping>();
            background->queue = worker;
            background->interceptor = interceptor;
            background->events = events;
            background->done = [=](std::vector<double> samples) {
                keyboard->unrelatedTypingDuringSettingsChanges = makeTiming(std::move(samples));
                if (weak.lock()) {
                    then(*keyboard);
                }
            };
            worker->async([background] { background->repeat(); });
            runtime().mainQueue()->asyncAfter(typingHeadStart, [=] {
                std::vector<double> reloads;
                reloads.reserve(110);
                for (int i = 0; i < 110; ++i) {
                    const double start = sampleClock();
                    interceptor->reloadShortcuts();
                    reloads.push_back(millisecondsOf(sampleClock() - start));
                }
                keyboard->settingsChange = makeTiming(droppingFirst(reloads, 10));
                std::lock_guard guard(background->lock);
                background->stop = true;
            });
        });
    });
}

void SyntheticBenchmark::finish() {
    VORSETT_ASSERT_MAIN_QUEUE();
    state_->result.warmOverlay = makeTiming(state_->warmOverlaySamples);
    state_->result.selection = makeTiming(state_->selectionSamples);
    state_->firstHarness.reset();
    std::function<void(Result)> completion = std::move(state_->completion);
    completion(std::move(state_->result));
}

}  // namespace vorsett
