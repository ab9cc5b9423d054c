#pragma once

namespace vorsett {

// The two privacy permissions the program needs, asked about and asked for through one
// interface so that a command-line mode can substitute a provider of its own.
class PermissionProviding {
  public:
    virtual ~PermissionProviding() = default;

    // Evaluated at each call; nothing is cached.
    virtual bool isAccessibilityGranted() const = 0;
    // Never prompts. Any thread may ask.
    virtual bool isScreenRecordingGranted() const = 0;
    virtual void requestAccessibility() = 0;
    virtual void requestScreenRecording() = 0;
};

}  // namespace vorsett
