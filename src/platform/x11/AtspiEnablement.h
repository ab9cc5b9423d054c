#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

    // What there was before it was first turned on.
    struct Before {
        bool wasOn = false;
        bool userHadSetIt = false;  // the desktop's setting
    };

    // Turns it on until the object goes; nothing (and the reason) when it
    // cannot be turned on. `before` is read when unknown and then kept: an
    // attempt whose request went unanswered may have turned it on all the
    // same, so the next attempt must not take that for the user's.
    static std::unique_ptr<AtspiEnablement> turnOn(std::string& whyNot,
                                                   std::optional<Before>& before);
    // What puts `before` back when it goes, after attempts that may have
    // turned it on.
    static std::unique_ptr<AtspiEnablement> undoing(const Before& before);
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

// Keeps the switch on while the user asks for it, from a thread of its own:
// the accessibility service is another process, which a busy session can
// keep from answering for seconds, and whoever asks never waits for it. An
// attempt that fails (no answer in time, a refusal, the service not there
// yet) is made again after a pause that grows from `firstPause` to
// `longestPause`, until it succeeds or the user no longer asks. What was
// turned on is put back when the user stops asking, and when the object goes
// (which waits for that, each call to the service bounded).
class AtspiEnablementHolder {
  public:
    static constexpr double firstPause = 0.5;
    static constexpr double longestPause = 15.0;

    // `failed` is told, on the holder's thread, why the first attempt after
    // each success or change of mind failed.
    explicit AtspiEnablementHolder(std::function<void(const std::string&)> failed = {});
    ~AtspiEnablementHolder();
    AtspiEnablementHolder(const AtspiEnablementHolder&) = delete;
    AtspiEnablementHolder& operator=(const AtspiEnablementHolder&) = delete;

    void ask(bool on);
    // Whether it is held on now. Any thread.
    bool isHeld() const;

  private:
    void run();

    const std::function<void(const std::string&)> failed_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;                     // guarded
    bool ending_ = false;                    // guarded
    std::unique_ptr<AtspiEnablement> held_;  // guarded; changed on the thread only
    std::thread thread_;
};

}  // namespace vorsett
