#include "overlay/views/ui/SystemAppearanceFollower.h"

#include <optional>

#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/Runtime.h"
#include "platform/qt/QtSystemAppearance.h"

namespace vorsett {

namespace {

// The view or ancestor whose palette sets the window colour; a child's
// palette does not record what it inherited, so the chain is walked.
const QWidget* forcingAncestor(const QWidget& view) {
    for (const QWidget* widget = &view; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->palette().isBrushSet(QPalette::Active, QPalette::Window)) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

AppearanceName effectiveAppearance(const QWidget& view) {
    if (const QWidget* forcing = forcingAncestor(view)) {
        return QtSystemAppearance::appearanceOfPalette(forcing->palette());
    }
    if (Installed<SystemAppearance>::isInstalled()) {
        return Installed<SystemAppearance>::get().currentAppearance();
    }
    return QtSystemAppearance::appearanceOfPalette(view.palette());
}

OverlayAppearanceEnvironment effectiveEnvironment(const QWidget& view) {
    if (Installed<SystemAppearance>::isInstalled()) {
        return OverlayAppearanceEnvironment::forAppearance(effectiveAppearance(view));
    }
    OverlayAppearanceEnvironment environment;
    environment.isDark = QtSystemAppearance::paletteIsDark(view.palette());
    return environment;
}

struct SystemAppearanceFollower::State {
    // What a change notice may change for a view.
    struct AppearanceSignature {
        AppearanceName appearance;
        AccessibilityDisplayOptions options;
        SystemColors colors;

        static AppearanceSignature of(const SystemAppearance& system) {
            return {system.currentAppearance(), system.displayOptions(), system.currentColors()};
        }
        friend bool operator==(const AppearanceSignature&, const AppearanceSignature&) = default;
    };

    QPointer<QWidget> view;
    std::function<void()> changed;
    // Read and written on the view's thread only.
    std::optional<AppearanceSignature> last;

    void handle(const SystemAppearance& system) {
        VORSETT_ASSERT_MAIN_QUEUE();
        if (view.isNull()) {
            return;
        }
        const AppearanceSignature now = AppearanceSignature::of(system);
        if (last == now) {
            return;
        }
        last = now;
        if (changed) {
            changed();
        }
    }
};

SystemAppearanceFollower::SystemAppearanceFollower(QWidget* view, std::function<void()> changed)
    : system_(Installed<SystemAppearance>::shared()), state_(std::make_shared<State>()) {
    state_->view = view;
    state_->changed = std::move(changed);
    if (!system_) {
        return;
    }
    state_->last = State::AppearanceSignature::of(*system_);
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<SystemAppearance> weakSystem = system_;
    token_ = system_->addChangeObserver([weakState, weakSystem](AppearanceChange) {
        auto deliver = [weakState, weakSystem] {
            const std::shared_ptr<State> held = weakState.lock();
            const std::shared_ptr<SystemAppearance> system = weakSystem.lock();
            if (held && system) {
                held->handle(*system);
            }
        };
        const std::shared_ptr<SerialQueue> main = runtime().mainQueue();
        if (main->isCurrent()) {
            deliver();
        } else {
            main->async(std::function<void()>(deliver));
        }
    });
}

SystemAppearanceFollower::~SystemAppearanceFollower() {
    if (system_ && token_ != 0) {
        system_->removeChangeObserver(token_);
    }
}

}  // namespace vorsett
