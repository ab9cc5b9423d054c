#pragma once

#include <functional>
#include <string>
#include <thread>

namespace vorsett {

// The end of a session takes the X server away, and the toolkit then ends
// the process at once with status 1 from inside its event loop, so the
// program's termination steps would not run: the last switches would not be
// counted, the crash reports being saved would be lost. The toolkit warns
// just before; while one of these lives, a warning on the main thread has the
// program look at its own display connection, and when that broke, the
// termination steps run, one line says why, and the process ends with status
// 0, before anything of the process is torn down. Main thread.
class DisplayLossExit {
  public:
    // `connectionBroke` finds out whether the display connection broke;
    // `terminate` runs the termination steps; `line` is said on standard
    // error.
    DisplayLossExit(std::function<bool()> connectionBroke, std::function<void()> terminate,
                    std::string line);
    ~DisplayLossExit();
    DisplayLossExit(const DisplayLossExit&) = delete;
    DisplayLossExit& operator=(const DisplayLossExit&) = delete;

    // The toolkit warned (any thread).
    static void toolkitWarned();

    // The steps must end; after this long the process ends as it would have.
    static constexpr unsigned terminationLimitSeconds = 20;

  private:
    std::function<bool()> connectionBroke_;
    std::function<void()> terminate_;
    std::string line_;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace vorsett
