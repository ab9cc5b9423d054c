#include "modes/MockupJsonFailure.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/BoundedJson.h"

namespace vorsett {

namespace {

// Follows where in the document the reader is, to name the place of a
// failure.
class JsonFailureFinder final : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return enter(false); }
    bool key(string_t& key) override {
        frames_.back().key = key;
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(true); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string& token,
                     const nlohmann::detail::exception& error) override {
        // 406: a number the reader cannot hold.
        if (error.id == 406) {
            message_ = where() + "the number " + token + " is out of range";
        } else {
            const std::string what = error.what();
            const std::size_t tag = what.find("] ");
            message_ = "the data is not valid JSON: " +
                       (tag == std::string::npos ? what : what.substr(tag + 2));
        }
        return false;
    }

    std::string message() const {
        return message_.empty() ? "the data is not valid JSON" : message_;
    }

  private:
    struct Frame {
        bool isArray = false;
        std::size_t index = 0;
        std::string key;
    };

    bool value() {
        if (!frames_.empty() && frames_.back().isArray) {
            ++frames_.back().index;
        }
        return true;
    }
    bool enter(bool isArray) {
        if (frames_.size() >= static_cast<std::size_t>(maximumJsonDepth)) {
            message_ = "the data nests deeper than " + std::to_string(maximumJsonDepth) + " levels";
            return false;
        }
        frames_.push_back(Frame{isArray, 0, {}});
        return true;
    }
    bool leave() {
        frames_.pop_back();
        return value();
    }
    // Where the value being read stands, as "windows[1].activeTab: ".
    std::string where() const {
        std::string path;
        for (const Frame& frame : frames_) {
            path += frame.isArray ? "[" + std::to_string(frame.index) + "]"
                                  : (path.empty() ? "" : ".") + frame.key;
        }
        return path.empty() ? path : path + ": ";
    }

    std::vector<Frame> frames_;
    std::string message_;
};

}  // namespace

std::string describeJsonFailure(std::string_view text) {
    JsonFailureFinder finder;
    nlohmann::json::sax_parse(text, &finder);
    return finder.message();
}

}  // namespace vorsett
