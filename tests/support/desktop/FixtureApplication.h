#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vorsett::test {

// One of the tests' own toolkit applications on a test desktop: a window with
// a tab bar ("<name> Tabs"), a second window without one ("<name> Second"),
// and as many more windows with tabs as asked for ("<name> Window <w>" with
// tabs "Tab <w>.<t>", w and t from 0). It reads commands from its standard
// input, one a line, and answers each with "done":
//   rename <index> <title>   add <title>   close <index>   select <index>
//   open <windows> <tabs>    hang <seconds> (its main thread stops answering)
//   publish (GTK 3 started with NO_AT_BRIDGE=1: it joins the accessibility bus now)
//   dialog <title>   (Qt) a dialog of its own, not modal
//   modal <title>    (Qt) a dialog modal for the tab window
// The tab window's first tabs are "alpha notes", "beta report", "gamma list"
// (Qt) and "north wiki", "south mail", "east chat" (GTK 3, where "south mail"
// carries the identifier "south-mail-tab"; Qt 6's bridge has no identifiers).
class FixtureApplication {
  public:
    enum class Toolkit { qt, gtk };
    struct Options {
        Toolkit toolkit = Toolkit::qt;
        std::string display;
        // The session bus the application publishes its tree through.
        std::string busAddress = "disabled:";
        int windows = 0;
        int tabs = 0;
        // On: Qt publishes its tree whether or not accessibility is enabled
        // on the bus. GTK 3 always publishes.
        bool alwaysOn = true;
        // The process group to join (0: one of its own).
        pid_t group = 0;
        // Added to the environment ("NAME=value"), such as the session's folders.
        std::vector<std::string> environment;
    };

    // Starts the application and waits until its windows are shown; nothing
    // (and the reason in `whyNot`) when it never says so.
    static std::unique_ptr<FixtureApplication> start(const Options& options, std::string& whyNot);
    ~FixtureApplication();
    FixtureApplication(const FixtureApplication&) = delete;
    FixtureApplication& operator=(const FixtureApplication&) = delete;

    pid_t pid() const { return pid_; }
    Toolkit toolkit() const { return toolkit_; }
    // "Fixture" for Qt (its windows' titles are older than the GTK one's), "GTK".
    static std::string name(Toolkit toolkit);
    std::string title(const std::string& window) const { return name(toolkit_) + " " + window; }

    // Sends one command line; with `wait`, until it has run.
    bool command(const std::string& line, bool wait = true);
    // Whether a command nobody waited for has finished; waits for it with `wait`.
    bool finishedCommand(bool wait);

    // Stops the process as `kill -STOP` does, and lets it go on.
    void stop();
    void resume();

  private:
    FixtureApplication() = default;

    Toolkit toolkit_ = Toolkit::qt;
    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
};

}  // namespace vorsett::test
