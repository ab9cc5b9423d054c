#include "overlay/views/OverlayRailState.h"

namespace vorsett {

namespace {

// The separator between a window's title and its application.
constexpr const char* labelSeparator = " \u00B7 ";

std::vector<Color> presentationColors(const OverlayThemeTokens& tokens) {
    std::vector<Color> colors{tokens.primaryText, tokens.railSelectionFill, tokens.outline,
                              tokens.wash, tokens.hairline};
    if (tokens.scopeListSurface) {
        colors.push_back(*tokens.scopeListSurface);
    }
    return colors;
}

SwitchRailTargetKey effectiveKey(const OverlayRailSnapshot::Slot& slot) {
    return slot.key ? *slot.key : SwitchRailTargetKey::forTarget(slot.identity);
}

}  // namespace

std::string railButtonLabel(const SwitchTarget& target) {
    if (const ApplicationTarget* application = targetApplication(target)) {
        return application->application.name;
    }
    const WindowModel& window = *targetWindow(target);
    const std::string title = window.displayTitle();
    std::string name = window.applicationName;
    if (window.profile) {
        name += labelSeparator + window.profile->name;
    }
    return title == name ? title : title + labelSeparator + name;
}

OverlayRailTargetPresentation::OverlayRailTargetPresentation(const SwitchTarget& target)
    : identity(targetIdentity(target)), label(railButtonLabel(target)) {
    if (const ApplicationTarget* application = targetApplication(target)) {
        image = application->application.icon;
        return;
    }
    const WindowModel& window = *targetWindow(target);
    image = window.applicationIcon;
    if (window.workspaceIcon) {
        workspaceImage = window.workspaceIcon->id();
    }
    if (window.profile) {
        profileSymbol = window.profile->symbolName;
    }
}

std::vector<std::optional<OverlayRailSnapshot::Slot>> railButtonSlots(
    const std::vector<SwitchTargetIdentity>& identities, const RailKeysByIdentity& rootKeys,
    const std::optional<OverlayRailSnapshot>& snapshot) {
    std::vector<std::optional<OverlayRailSnapshot::Slot>> matched(identities.size());
    if (!snapshot) {
        return matched;
    }
    // Index by key; the first slot in row order keeps a shared key.
    std::unordered_map<SwitchRailTargetKey, std::size_t> byKey;
    for (std::size_t i = 0; i < snapshot->railSlots.size(); ++i) {
        byKey.try_emplace(effectiveKey(snapshot->railSlots[i]), i);
    }
    for (std::size_t i = 0; i < identities.size(); ++i) {
        auto key = rootKeys.find(identities[i]);
        auto found = byKey.find(
            key != rootKeys.end() ? key->second : SwitchRailTargetKey::forTarget(identities[i]));
        if (found != byKey.end()) {
            matched[i] = snapshot->railSlots[found->second];
        }
    }
    return matched;
}

std::optional<std::int64_t> railCurrentIndex(
    const std::vector<SwitchTarget>& targets,
    const std::optional<SwitchTargetIdentity>& currentTargetIdentity,
    const std::optional<std::string>& currentBundleIdentifier) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const bool matches = currentTargetIdentity
                                 ? targetIdentity(targets[i]) == *currentTargetIdentity
                             : currentBundleIdentifier
                                 ? targetBundleIdentifier(targets[i]) == currentBundleIdentifier
                                 : false;
        if (matches) {
            return static_cast<std::int64_t>(i);
        }
    }
    return std::nullopt;
}

bool OverlayRailState::equalsStored(const OverlayRailInput& input,
                                    const std::vector<OverlayRailTargetPresentation>& presentation,
                                    const std::vector<Color>& colors, bool joins) const {
    return presentation == presentation_ && colors == presentationColors_ &&
           presentationWashOpacity_ && *presentationWashOpacity_ == input.tokens.washOpacity &&
           input.increaseContrast == increaseContrast_ &&
           input.currentBundleIdentifier == currentBundleIdentifier_ &&
           input.currentTargetIdentity == currentTargetIdentity_ && input.snapshot == snapshot_ &&
           input.rootKeys == rootKeys_ && input.isDark == isDark_ && joins == joinsList_ &&
           (input.tokens.targetMark == OverlayThemeTokens::TargetMark::filledSelection) ==
               usesFilledTarget_;
}

bool OverlayRailState::apply(const OverlayRailInput& input) {
    std::vector<SwitchTargetIdentity> identities;
    std::vector<OverlayRailTargetPresentation> presentation;
    identities.reserve(input.targets.size());
    presentation.reserve(input.targets.size());
    for (const SwitchTarget& target : input.targets) {
        presentation.emplace_back(target);
        identities.push_back(presentation.back().identity);
    }
    std::vector<Color> colors = presentationColors(input.tokens);
    const bool joins = input.joinsList && input.tokens.scopeListSurface.has_value();
    if (equalsStored(input, presentation, colors, joins)) {
        return false;
    }

    if (!input.snapshot) {
        snapshot_.reset();
        appliesInitialScrollOffset_ = false;
    } else if (!snapshot_ || *snapshot_ != *input.snapshot) {
        snapshot_ = input.snapshot;
        appliesInitialScrollOffset_ = true;
    }
    presentation_ = std::move(presentation);
    presentationColors_ = std::move(colors);
    presentationWashOpacity_ = input.tokens.washOpacity;

    if (identities != targetIdentities_ ||
        input.currentBundleIdentifier != currentBundleIdentifier_ ||
        input.currentTargetIdentity != currentTargetIdentity_) {
        keepsCurrentTargetVisible_ = true;
    }
    targetIdentities_ = std::move(identities);
    rootKeys_ = input.rootKeys;
    buttonSlots_ = railButtonSlots(targetIdentities_, rootKeys_, snapshot_);

    currentBundleIdentifier_ = input.currentBundleIdentifier;
    currentTargetIdentity_ = input.currentTargetIdentity;
    tokens_ = input.tokens;
    increaseContrast_ = input.increaseContrast;
    isDark_ = input.isDark;
    joinsList_ = joins;
    usesFilledTarget_ = input.tokens.targetMark == OverlayThemeTokens::TargetMark::filledSelection;
    currentIndex_ =
        railCurrentIndex(input.targets, currentTargetIdentity_, currentBundleIdentifier_);
    return true;
}

void OverlayRailState::reset() {
    targetIdentities_.clear();
    buttonSlots_.clear();
    presentation_.clear();
    presentationColors_.clear();
    rootKeys_.clear();
    presentationWashOpacity_.reset();
    snapshot_.reset();
    currentIndex_.reset();
    currentTargetIdentity_.reset();
    currentBundleIdentifier_.reset();
    tokens_.reset();
    appliesInitialScrollOffset_ = false;
    joinsList_ = false;
}

bool OverlayRailState::isButtonHidden(std::size_t index) const {
    return snapshot_.has_value() && index < buttonSlots_.size() && !buttonSlots_[index];
}

}  // namespace vorsett
