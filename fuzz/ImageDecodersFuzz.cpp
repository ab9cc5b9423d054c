// Images from outside the program: downloaded icons (PNG, JPEG, GIF) and icon files (PNG,
// XPM, SVG). The checks on an image's size in front of the host's decoders must hold
// whatever the header claims. The first byte picks the decoder and the size asked for.
#include <unistd.h>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzCheck.h"
#include "platform/qt/QtImageDataDecoder.h"
#include "platform/qt/QtImageFileDecoder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
    static const fs::path folder = [] {
        fs::path made =
            fs::temp_directory_path() / ("vorsett-fuzz-images-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

}  // namespace

// The font configuration library keeps caches for the life of the process and never
// frees them; the leak checker asks for this function by name.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // SVG text needs fonts, and fonts a GUI application.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::string_view bytes = fuzz::text(data + 1, size - 1);
    if (choice % 4 == 0) {
        QtImageDataDecoder decoder;
        if (std::shared_ptr<const Image> image = decoder.decode(bytes)) {
            fuzz::require(image->pixelWidth() >= 1 && image->pixelHeight() >= 1 &&
                              image->pixelWidth() <= ImageDataDecoder::largestSide &&
                              image->pixelHeight() <= ImageDataDecoder::largestSide,
                          "a downloaded image beyond the largest side was decoded");
        }
        return 0;
    }
    static constexpr const char* suffixes[] = {".png", ".xpm", ".svg"};
    const int pixels = 1 + (choice >> 2) % 64;
    const fs::path file = scratch() / (std::string("icon") + suffixes[choice % 4 - 1]);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    QtImageFileDecoder decoder;
    if (std::shared_ptr<const Image> image = decoder.decode(file, pixels)) {
        fuzz::require(image->pixelWidth() >= 1 && image->pixelHeight() >= 1 &&
                          std::max(image->pixelWidth(), image->pixelHeight()) <= pixels,
                      "an icon larger than the size asked for");
    }
    return 0;
}
