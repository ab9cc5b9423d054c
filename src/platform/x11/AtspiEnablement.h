#pragma once

#include <memory>
#include <optional>
#include <string>

typedef struct _GSettings GSettings;

namespace vorsett {

// The session's switch that asks applications to publish their trees on the
// accessibility bus: the bus's "IsEnabled" status. GTK 3 applications
// publish anyway; Qt, Chromium, Electron and Firefox wait for it. The bus's
// launcher keeps it in the desktop's settings ("toolkit-accessibility" of
// org.gnome.desktop.interface), so it would outlast the program.
//
// Turning it on is the user's choice; an object of this class holds it on
// and, when it goes, puts back what was there before: off again, and the
// desktop's setting as it was (unset again when the user had never set it).
class AtspiEnablement {
  public:
    // Whether applications are asked to publish their trees now; nothing
    // (and the reason in `whyNot`) when the session has no accessibility service.
    static std::optional<bool> isOn(std::string& whyNot);

    // Turns it on until the object goes; nothing (and the reason) when it
    // cannot be turned on.
    static std::unique_ptr<AtspiEnablement> turnOn(std::string& whyNot);
    ~AtspiEnablement();
    AtspiEnablement(const AtspiEnablement&) = delete;
    AtspiEnablement& operator=(const AtspiEnablement&) = delete;

  private:
    AtspiEnablement() = default;

    bool wasOn_ = false;
    // The desktop's setting, when its schema is installed, and whether the
    // user had set it (rather than leaving the default) before.
    GSettings* settings_ = nullptr;
    bool userHadSetIt_ = false;
};

}  // namespace vorsett
