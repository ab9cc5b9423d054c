#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorsett {

// The resident instance's channel beside its one-instance lock: a Unix
// socket in the user's private runtime folder, on which a later start of the
// program (or its self-test) asks the running instance something. One
// request a connection: a line of text, answered with a line. Only processes
// of the same user are answered.
class InstanceChannel {
  public:
    // Show the welcome or settings window, as reopening the program does;
    // answered "ok".
    static constexpr std::string_view reopenRequest = "reopen";
    // Whether the instance's event tap runs (it holds the shortcuts);
    // answered "on" or "off".
    static constexpr std::string_view eventTapRequest = "event-tap";
    // The answer to a request the instance does not know.
    static constexpr std::string_view unknownAnswer = "unknown";
    // A request or answer longer than this is not one.
    static constexpr std::size_t longestLine = 256;

    // Listens at `path`, replacing a socket an instance that is gone left
    // there (the caller holds the lock, so no live instance uses it).
    // Nothing, and why in `whyNot`, when it cannot.
    static std::optional<InstanceChannel> listen(const std::filesystem::path& path,
                                                 std::string& whyNot);

    InstanceChannel(InstanceChannel&& other) noexcept;
    InstanceChannel& operator=(InstanceChannel&& other) noexcept;
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;
    // Stops listening and removes the socket.
    ~InstanceChannel();

    // The listening socket, to watch for connections.
    int descriptor() const { return descriptor_; }
    const std::filesystem::path& path() const { return path_; }

    // One waiting connection from a process of this user, non-blocking and
    // owned by the caller from now on; -1 when none waits. Connections of
    // other users are closed unanswered.
    int acceptConnection();

    // How one request went.
    struct Reply {
        enum class Outcome {
            // The instance answered, with `answer`.
            answered,
            // Nobody listens at the path, or the connection ended before an
            // answer came: no instance, or one only starting or quitting.
            notReached,
            // The instance took the request and gave no answer in time.
            timedOut,
            // The wait was given up (`stopDescriptor`).
            stopped,
        };
        Outcome outcome = Outcome::notReached;
        std::string answer;
    };

    // Asks the instance listening at `path` and waits at most
    // `timeoutSeconds` for the answer. The wait ends at once when
    // `stopDescriptor` (when there is one) becomes readable: a termination
    // signal came, and the start that waits is to end.
    static Reply request(const std::filesystem::path& path, std::string_view request,
                         double timeoutSeconds, int stopDescriptor = -1);
    // The answer alone; nothing when there is none.
    static std::optional<std::string> ask(const std::filesystem::path& path,
                                          std::string_view request, double timeoutSeconds);

  private:
    InstanceChannel(int descriptor, std::filesystem::path path)
        : descriptor_(descriptor), path_(std::move(path)) {}
    void close();

    int descriptor_ = -1;
    std::filesystem::path path_;
};

// A request as it arrives on one connection, a few bytes at a time.
class InstanceRequestReader {
  public:
    enum class State { incomplete, complete, invalid };

    // Adds bytes that arrived; answers whether the request is whole (a line
    // feed arrived), still coming, or no request at all (too long, or the
    // connection ended before the line did).
    State add(std::string_view bytes);
    State finish();
    // The request without its line feed, once complete.
    const std::string& request() const { return request_; }

  private:
    std::string request_;
    State state_ = State::incomplete;
};

}  // namespace vorsett
