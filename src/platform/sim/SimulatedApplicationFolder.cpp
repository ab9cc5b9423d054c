#include "platform/sim/SimulatedApplicationFolder.h"

#include <fstream>

namespace vorsett {
namespace {

// A desktop entry value on one line, whatever the name holds.
std::string escaped(const std::string& value) {
    std::string result;
    for (char c : value) {
        switch (c) {
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            default:
                result.push_back(c);
        }
    }
    return result;
}

bool isUsableFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.front() != '.' &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

std::vector<std::filesystem::path> writeDesktopEntries(
    const std::vector<RunningApplication>& applications, const std::filesystem::path& folder,
    std::error_code& error) {
    error.clear();
    std::vector<std::filesystem::path> written;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return written;
    }
    for (const auto& application : applications) {
        if (!application.bundleIdentifier || !application.localizedName ||
            !isUsableFileName(*application.bundleIdentifier)) {
            continue;
        }
        const auto path = folder / (*application.bundleIdentifier + ".desktop");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "[Desktop Entry]\nType=Application\nName=" << escaped(*application.localizedName)
             << "\n";
        if (application.icon) {
            file << "Icon=icon-" << application.icon->imageIdentifier << "\n";
        }
        file.close();
        if (!file) {
            error = std::make_error_code(std::errc::io_error);
            return written;
        }
        written.push_back(path);
    }
    return written;
}

}  // namespace vorsett
