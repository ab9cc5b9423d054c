#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/views/OverlayRailSnapshot.h"
#include "platform/Color.h"
#include "platform/RunningApplication.h"
#include "switching/SwitchModel.h"

namespace vorsett {

using RailKeysByIdentity = std::unordered_map<SwitchTargetIdentity, SwitchRailTargetKey>;

// What one rail button shows, for change detection. Images count by their
// identifiers, never by their pixels: a new image with the same pixels is a
// change.
struct OverlayRailTargetPresentation {
    SwitchTargetIdentity identity;
    std::optional<IconHandle> image;
    std::string label;
    std::optional<std::uint64_t> workspaceImage;
    std::optional<std::string> profileSymbol;

    explicit OverlayRailTargetPresentation(const SwitchTarget& target);

    friend bool operator==(const OverlayRailTargetPresentation&,
                           const OverlayRailTargetPresentation&) = default;
};

// The text that names a rail button: an application's name; a window's
// title, followed by its application (and profile) unless the title already
// is exactly that.
std::string railButtonLabel(const SwitchTarget& target);

// Everything one rail update is given by the list view. It refers to the
// caller's values, which must outlive the call it is passed to.
struct OverlayRailInput {
    const std::vector<SwitchTarget>& targets;
    const std::optional<std::string>& currentBundleIdentifier;
    const OverlayThemeTokens& tokens;
    bool increaseContrast = false;
    const std::optional<SwitchTargetIdentity>& currentTargetIdentity;
    const std::optional<OverlayRailSnapshot>& snapshot;
    const RailKeysByIdentity& rootKeys;
    bool isDark = false;
    // The list asks to be joined to the current button (the tokens must also
    // have a surface colour for the list).
    bool joinsList = false;
};

// The rail's remembered inputs and what it derived from them: which slot
// each button takes, which button is current, and what the next layout must
// scroll. The view keeps one and rebuilds its buttons only when `apply`
// reports a change.
class OverlayRailState {
  public:
    // Takes the inputs of an update. Returns false, changing nothing, when
    // everything the rail shows is as it was.
    bool apply(const OverlayRailInput& input);
    // Forgets the targets, scope, tokens and snapshot, so that the next
    // update rebuilds. The appearance flags and a pending request to keep the
    // current button visible stay.
    void reset();

    const std::vector<SwitchTargetIdentity>& targetIdentities() const { return targetIdentities_; }
    const std::vector<OverlayRailTargetPresentation>& presentation() const { return presentation_; }
    // The snapshot slot of each button; none when the button has no slot.
    const std::vector<std::optional<OverlayRailSnapshot::Slot>>& buttonSlots() const {
        return buttonSlots_;
    }
    const std::optional<OverlayRailSnapshot>& snapshot() const { return snapshot_; }
    const RailKeysByIdentity& rootKeys() const { return rootKeys_; }
    const std::optional<std::int64_t>& currentIndex() const { return currentIndex_; }
    const std::optional<std::string>& currentBundleIdentifier() const {
        return currentBundleIdentifier_;
    }
    const std::optional<SwitchTargetIdentity>& currentTargetIdentity() const {
        return currentTargetIdentity_;
    }
    const std::optional<OverlayThemeTokens>& tokens() const { return tokens_; }
    bool increaseContrast() const { return increaseContrast_; }
    bool isDark() const { return isDark_; }
    bool usesFilledTarget() const { return usesFilledTarget_; }
    // The current button is joined to the list by a tab.
    bool joinsList() const { return joinsList_; }

    // A button is hidden when a snapshot is stored and it has no slot there.
    bool isButtonHidden(std::size_t index) const;
    bool isCurrent(std::size_t index) const {
        return currentIndex_ && *currentIndex_ == static_cast<std::int64_t>(index);
    }

    // ---- Scrolling the next layout does ------------------------------------------
    bool keepsCurrentTargetVisible() const { return keepsCurrentTargetVisible_; }
    bool appliesInitialScrollOffset() const { return appliesInitialScrollOffset_; }
    void didApplyInitialScrollOffset() { appliesInitialScrollOffset_ = false; }
    // Every layout ends the request to keep the current button visible,
    // whichever scrolling rule applied.
    void didLayout() { keepsCurrentTargetVisible_ = false; }

  private:
    bool equalsStored(const OverlayRailInput& input,
                      const std::vector<OverlayRailTargetPresentation>& presentation,
                      const std::vector<Color>& colors, bool joins) const;

    std::vector<SwitchTargetIdentity> targetIdentities_;
    std::optional<std::string> currentBundleIdentifier_;
    std::optional<SwitchTargetIdentity> currentTargetIdentity_;
    std::optional<std::int64_t> currentIndex_;
    std::optional<OverlayThemeTokens> tokens_;
    bool increaseContrast_ = false;
    bool isDark_ = false;
    bool usesFilledTarget_ = false;
    bool joinsList_ = false;
    bool keepsCurrentTargetVisible_ = false;
    std::optional<OverlayRailSnapshot> snapshot_;
    bool appliesInitialScrollOffset_ = false;
    std::vector<std::optional<OverlayRailSnapshot::Slot>> buttonSlots_;
    RailKeysByIdentity rootKeys_;
    std::vector<OverlayRailTargetPresentation> presentation_;
    std::vector<Color> presentationColors_;
    std::optional<double> presentationWashOpacity_;
};

// The slot of each target: looked up by the key the root keys give its
// identity (else the identity's own key), among the snapshot's slots indexed
// by their key (else their identity's). When two slots share a key the first
// in row order wins.
std::vector<std::optional<OverlayRailSnapshot::Slot>> railButtonSlots(
    const std::vector<SwitchTargetIdentity>& identities, const RailKeysByIdentity& rootKeys,
    const std::optional<OverlayRailSnapshot>& snapshot);

// The current button: the first target with the scope's identity when one is
// given (none when it is not among the targets), else the first target of
// the scope's application, else none.
std::optional<std::int64_t> railCurrentIndex(
    const std::vector<SwitchTarget>& targets,
    const std::optional<SwitchTargetIdentity>& currentTargetIdentity,
    const std::optional<std::string>& currentBundleIdentifier);

}  // namespace vorsett
